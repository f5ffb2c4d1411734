// The grid control over a QTableView: the texts in a small model of its own, the fixed row and
// column as the view's headers.
#include "runtime/forms/controls/grid.h"

#include "runtime/core/runtime_error.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace rt {

namespace {

// A number in the form the programs write them: "12", "-0.5", ".5", "1.79769313486232E+308" (the
// largest, rounded beyond what a double holds).
bool LooksLikeNumber(const QString& text) {
  static const QRegularExpression kNumber(QStringLiteral("^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$"));
  return kNumber.match(text).hasMatch();
}

// The room a cell's text has: the style's text rectangle less the margins it keeps on either side.
int TextRoom(const QStyleOptionViewItem& option) {
  const QWidget* widget = option.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  return style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget).width() - 2 * margin;
}

// A number's text as decimal digits: its sign, its significant digits (no zero first or last)
// and the power of ten of the first: "-20.50" is {true, "205", 1}, "0.07" {false, "7", -2}, "1E+09"
// {false, "1", 9}; zero has no digits.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The decimal form of a text LooksLikeNumber takes, or nothing when its exponent is beyond an int.
std::optional<Decimal> DecimalOf(const QString& text) {
  Decimal decimal;
  qsizetype at = 0;
  if (text[at] == u'-' || text[at] == u'+') decimal.negative = text[at++] == u'-';
  std::string all;
  int beforePoint = -1;
  for (; at < text.size() && text[at] != u'e' && text[at] != u'E'; ++at) {
    if (text[at] == u'.')
      beforePoint = static_cast<int>(all.size());
    else
      all += static_cast<char>(text[at].unicode());
  }
  if (beforePoint < 0) beforePoint = static_cast<int>(all.size());
  int power = 0;
  if (at < text.size()) {
    bool ok = false;
    power = text.mid(at + 1).toInt(&ok);
    if (!ok || power > 100000 || power < -100000) return std::nullopt;
  }
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) return decimal;
  const std::size_t last = all.find_last_not_of('0');
  decimal.digits = all.substr(first, last - first + 1);
  decimal.exponent = beforePoint - 1 - static_cast<int>(first) + power;
  return decimal;
}

// The first `count` significant digits of `decimal`, rounded half away from zero at the next one,
// with the power of ten of the first (one more where 9.99 became 10.0).
std::pair<std::string, int> Rounded(const Decimal& decimal, int count) {
  const auto size = static_cast<std::size_t>(count);
  std::string digits = decimal.digits.substr(0, size);
  digits.resize(size, '0');
  int exponent = decimal.exponent;
  if (decimal.digits.size() > size && decimal.digits[size] >= '5') {
    int i = count - 1;
    for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    }
  }
  return {digits, exponent};
}

// A form of a number that shows `significant` of its digits.
struct NumberForm {
  QString text;
  int significant = 0;
};

// `decimal` rounded to `decimals` places after the point: "-20.33333" for 5. Nothing where not
// one significant digit would be left (0.004 to two places), as that would read as zero.
std::optional<NumberForm> FixedForm(const Decimal& decimal, int decimals) {
  const int count = decimal.exponent + 1 + decimals;
  std::string digits;
  int exponent = 0;
  if (count > 0) {
    std::tie(digits, exponent) = Rounded(decimal, count);
  } else if (count == 0 && decimal.digits[0] >= '5') {
    digits = "1";  // 0.006 to two places is 0.01
    exponent = -decimals;
  } else {
    return std::nullopt;
  }
  std::string text = decimal.negative ? "-" : "";
  if (exponent >= 0) {
    digits.resize(static_cast<std::size_t>(exponent + 1 + decimals), '0');
    text.append(digits, 0, static_cast<std::size_t>(exponent + 1));
    if (decimals > 0) text += '.' + digits.substr(static_cast<std::size_t>(exponent + 1));
  } else {
    text += "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
  }
  return NumberForm{QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), std::max(count, 1)};
}

// `decimal` in exponent form with `decimals` places after the point, zeros kept, so that it reads
// as rounded: "1.00000E+09" for 1000000004 and 5, the exponent written as the programs write it.
NumberForm ExponentForm(const Decimal& decimal, int decimals) {
  const auto [digits, exponent] = Rounded(decimal, decimals + 1);
  std::string text = decimal.negative ? "-" : "";
  text += digits[0];
  if (decimals > 0) text += '.' + digits.substr(1);
  text += exponent < 0 ? "E-" : "E+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return {QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), decimals + 1};
}

// The number of `text` rounded to as many significant digits as fit in `room`, or an empty text.
// The plain form is kept while it shows at least as many digits as the exponent form would.
QString RoundedToFit(const QString& text, const QFontMetrics& metrics, int room) {
  const std::optional<Decimal> decimal = DecimalOf(text);
  if (!decimal) return {};
  if (decimal->digits.empty()) {
    const QString zero = QStringLiteral("0");
    return metrics.horizontalAdvance(zero) <= room ? zero : QString();
  }
  const auto fits = [&](const QString& shown) { return metrics.horizontalAdvance(shown) <= room; };
  std::optional<NumberForm> plain;
  const qsizetype point = text.indexOf(u'.');
  if (!text.contains(u'e', Qt::CaseInsensitive) && point >= 0) {
    for (int decimals = static_cast<int>(text.size() - point - 1) - 1; decimals >= 0 && !plain; --decimals) {
      std::optional<NumberForm> form = FixedForm(*decimal, decimals);
      if (form && fits(form->text)) plain = std::move(form);
    }
  }
  std::optional<NumberForm> exponent;
  for (int decimals = static_cast<int>(decimal->digits.size()) - 1; decimals >= 0 && !exponent; --decimals) {
    NumberForm form = ExponentForm(*decimal, decimals);
    if (fits(form.text)) exponent = std::move(form);
  }
  if (plain && (!exponent || plain->significant >= exponent->significant)) return plain->text;
  return exponent ? exponent->text : QString();
}

}  // namespace

QString ShownCellText(const QString& text, const QFontMetrics& metrics, int room) {
  if (metrics.horizontalAdvance(text) <= room) return text;
  if (!LooksLikeNumber(text)) return metrics.elidedText(text, Qt::ElideRight, std::max(room, 0));
  if (QString rounded = RoundedToFit(text, metrics, room); !rounded.isEmpty()) return rounded;
  const int hash = std::max(metrics.horizontalAdvance(u'#'), 1);
  return QString(std::max(room, 0) / hash, u'#');
}

// ---------------------------------------------------------------------------------------------
// The model: every cell's text, the fixed ones included, row after row. The view sees only the
// scrolling part as items; the fixed row and column reach it as header data.

class Grid::Model : public QAbstractTableModel {
 public:
  Model(int rows, int cols, int fixedRows, int fixedCols)
      : rows_(rows), cols_(cols), fixedRows_(fixedRows), fixedCols_(fixedCols), cells_(Count(rows, cols)) {}

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  int FixedRows() const { return fixedRows_; }
  int FixedCols() const { return fixedCols_; }
  const QString& Cell(int row, int col) const { return cells_[Offset(row, col)]; }

  void SetCell(int row, int col, const QString& text) {
    cells_[Offset(row, col)] = text;
    dirtyTop_ = std::min(dirtyTop_, row);
    dirtyBottom_ = std::max(dirtyBottom_, row);
    dirtyLeft_ = std::min(dirtyLeft_, col);
    dirtyRight_ = std::max(dirtyRight_, col);
  }

  void SetRows(int rows) {
    if (rows > rows_) {
      cells_.resize(Count(rows, cols_));  // first, so that running out of memory changes nothing
      beginInsertRows({}, rows_ - fixedRows_, rows - fixedRows_ - 1);
      rows_ = rows;
      endInsertRows();
    } else if (rows < rows_) {
      beginRemoveRows({}, rows - fixedRows_, rows_ - fixedRows_ - 1);
      rows_ = rows;
      endRemoveRows();
      cells_.resize(Count(rows, cols_));
    }
  }

  void SetCols(int cols) {
    if (cols == cols_) return;
    std::vector<QString> cells(Count(rows_, cols));
    const int kept = std::min(cols, cols_);
    for (int r = 0; r < rows_; ++r) {
      std::copy_n(cells_.begin() + Offset(r, 0), kept, cells.begin() + static_cast<std::size_t>(r) * cols);
    }
    if (cols > cols_)
      beginInsertColumns({}, cols_ - fixedCols_, cols - fixedCols_ - 1);
    else
      beginRemoveColumns({}, cols - fixedCols_, cols_ - fixedCols_ - 1);
    cells_.swap(cells);
    const bool inserted = cols > cols_;
    cols_ = cols;
    if (inserted)
      endInsertColumns();
    else
      endRemoveColumns();
  }

  void SetFixed(int fixedRows, int fixedCols) {
    beginResetModel();
    fixedRows_ = fixedRows;
    fixedCols_ = fixedCols;
    endResetModel();
  }

  // Tells the view which cells were written since the last time. The corner cell is not the
  // view's; it is reported back for the caller to repaint.
  bool Flush() {
    const int top = dirtyTop_, bottom = std::min(dirtyBottom_, rows_ - 1);
    const int left = dirtyLeft_, right = std::min(dirtyRight_, cols_ - 1);
    dirtyTop_ = dirtyLeft_ = INT_MAX;
    dirtyBottom_ = dirtyRight_ = -1;
    if (top > bottom || left > right) return false;
    const int dataTop = std::max(top, fixedRows_), dataLeft = std::max(left, fixedCols_);
    if (dataTop <= bottom && dataLeft <= right) {
      emit dataChanged(index(dataTop - fixedRows_, dataLeft - fixedCols_),
                       index(bottom - fixedRows_, right - fixedCols_), {Qt::DisplayRole, Qt::TextAlignmentRole});
    }
    if (fixedRows_ == 1 && top == 0 && dataLeft <= right) {
      emit headerDataChanged(Qt::Horizontal, dataLeft - fixedCols_, right - fixedCols_);
    }
    if (fixedCols_ == 1 && left == 0 && dataTop <= bottom) {
      emit headerDataChanged(Qt::Vertical, dataTop - fixedRows_, bottom - fixedRows_);
    }
    return fixedRows_ == 1 && fixedCols_ == 1 && top == 0 && left == 0;
  }

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_ - fixedRows_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : cols_ - fixedCols_; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const QString& text = Cell(index.row() + fixedRows_, index.column() + fixedCols_);
    if (role == Qt::DisplayRole) return text;
    if (role == Qt::TextAlignmentRole) {
      return static_cast<int>((LooksLikeNumber(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || section < 0) return {};
    if (orientation == Qt::Horizontal) {
      if (fixedRows_ == 0 || section >= cols_ - fixedCols_) return {};
      return Cell(0, section + fixedCols_);
    }
    if (fixedCols_ == 0 || section >= rows_ - fixedRows_) return {};
    return Cell(section + fixedRows_, 0);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

 private:
  static std::size_t Count(int rows, int cols) { return static_cast<std::size_t>(rows) * cols; }
  std::size_t Offset(int row, int col) const { return static_cast<std::size_t>(row) * cols_ + col; }

  int rows_;
  int cols_;
  int fixedRows_;
  int fixedCols_;
  std::vector<QString> cells_;
  int dirtyTop_ = INT_MAX;
  int dirtyLeft_ = INT_MAX;
  int dirtyBottom_ = -1;
  int dirtyRight_ = -1;
};

// ---------------------------------------------------------------------------------------------
// The cells as ShownCellText has them, and a cell's whole text as its tooltip wherever the cell
// shows less of it.

namespace {

class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem shown = Shown(option, index);
    shown.textElideMode = Qt::ElideNone;  // cut in Shown, where it may be
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, widget);
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString whole = index.data().toString();
    if (Shown(option, index).text == whole) {
      QToolTip::hideText();
      return false;
    }
    QToolTip::showText(event->globalPos(), whole, view->viewport(), option.rect);
    return true;
  }

  // The cell's look with the text it shows.
  QStyleOptionViewItem Shown(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem shown = option;
    initStyleOption(&shown, index);
    shown.text = ShownCellText(shown.text, shown.fontMetrics, TextRoom(shown));
    return shown;
  }
};

// Dragging the right edge of the row headers (the fixed column), in the header row or below it,
// widens them, as dragging a column's edge in the header row widens the column: the row headers
// have no edge of their own to drag. `widened` hears the new width.
class RightEdgeDrag : public QObject {
 public:
  RightEdgeDrag(QWidget* edgeOf, std::function<void(int)> widened)
      : QObject(edgeOf), edgeOf_(edgeOf), widened_(std::move(widened)) {
    edgeOf_->setMouseTracking(true);
    edgeOf_->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !AtEdge(mouse->position().x())) return false;
        dragging_ = true;
        return true;
      }
      case QEvent::MouseMove: {
        const int x = qRound(static_cast<QMouseEvent*>(event)->position().x());
        if (dragging_) {
          widened_(std::max(x, 1));
          return true;
        }
        if (AtEdge(x))
          edgeOf_->setCursor(Qt::SplitHCursor);
        else
          edgeOf_->unsetCursor();
        return false;
      }
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        if (!dragging_) return false;
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) dragging_ = false;
        return true;
      case QEvent::Leave:
        if (!dragging_) edgeOf_->unsetCursor();
        return false;
      default: return false;
    }
  }

 private:
  bool AtEdge(double x) const {
    const int grip = std::max(edgeOf_->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, edgeOf_), 2);
    return x >= edgeOf_->width() - grip && x <= edgeOf_->width();
  }

  QWidget* edgeOf_;
  std::function<void(int)> widened_;
  bool dragging_ = false;
};

// A header with its section's whole text as a tooltip where the label is cut.
class Header : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;

 protected:
  bool viewportEvent(QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int section = logicalIndexAt(help->pos());
    const QString text = section < 0 ? QString() : model()->headerData(section, orientation()).toString();
    if (!text.isEmpty() && LabelIsCut(section, text))
      QToolTip::showText(help->globalPos(), text, viewport(), SectionRect(section));
    else
      QToolTip::hideText();
    return true;
  }

 private:
  QRect SectionRect(int section) const {
    const int start = sectionViewportPosition(section), size = sectionSize(section);
    return orientation() == Qt::Horizontal ? QRect(start, 0, size, height()) : QRect(0, start, width(), size);
  }
  bool LabelIsCut(int section, const QString& text) const {
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = SectionRect(section);
    option.section = section;
    option.text = text;
    const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    return fontMetrics().horizontalAdvance(text) > label.width();
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The view: a table view whose corner, where the two headers meet, shows the fixed cell (0, 0).

class Grid::View : public QTableView {
 public:
  explicit View(QWidget* parent) : QTableView(parent) {
    setHorizontalHeader(new Header(Qt::Horizontal, this));
    setVerticalHeader(new Header(Qt::Vertical, this));
    setItemDelegate(new CellDelegate(this));
    corner_ = new Corner(this);
    InstallAccessibleFactory();
  }

  Grid* grid = nullptr;  // null while the grid is going away
  std::function<QString()> cornerText;
  std::function<void()> copy;

  void PlaceCorner() {
    const bool shown = !horizontalHeader()->isHidden() && !verticalHeader()->isHidden();
    corner_->setGeometry(verticalHeader()->x(), horizontalHeader()->y(), verticalHeader()->width(),
                         horizontalHeader()->height());
    corner_->setVisible(shown);
    corner_->raise();
  }
  void UpdateCorner() { corner_->update(); }
  // What a cell below and beside the headers shows at its present width.
  QString ShownText(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return static_cast<const CellDelegate*>(itemDelegate())->Shown(option, index).text;
  }
  // After the row headers changed their width: the columns move over at once.
  void Relayout() { updateGeometries(); }
  QRect CornerRect() const { return corner_->geometry(); }

 protected:
  void updateGeometries() override {
    QTableView::updateGeometries();
    PlaceCorner();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event == QKeySequence::Copy && copy) {
      copy();
      event->accept();
      return;
    }
    QTableView::keyPressEvent(event);
  }

 private:
  class Accessible;
  class CellAccessible;
  static void InstallAccessibleFactory();

  // Painted as a header section over the view's own corner button, which still takes the clicks
  // (a click there selects every cell).
  class Corner : public QWidget {
   public:
    explicit Corner(View* view) : QWidget(view), view_(view) { setAttribute(Qt::WA_TransparentForMouseEvents); }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      QStyleOptionHeader option;
      option.initFrom(this);
      option.rect = rect();
      option.position = QStyleOptionHeader::OnlyOneSection;
      option.state |= QStyle::State_Raised;
      option.textAlignment = Qt::AlignCenter;
      if (view_->cornerText) option.text = view_->cornerText();
      style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }

   private:
    View* view_;
  };

  Corner* corner_;
};

// ---------------------------------------------------------------------------------------------
// What a screen reader sees: a table of every cell of the grid, row after row, the fixed ones
// included. The fixed row's cells are column headers, the fixed column's cells row headers, and
// the corner (the header of the names in the fixed column) a column header too, so it is read as
// it is painted. Child i is cell (i / Cols, i % Cols): the numbering the table view itself uses
// when it tells screen readers where the current cell went. As tables do, rowCount() and
// columnCount() count the cells below and beside the headers.

class Grid::View::CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  CellAccessible(View* view, int row, int col) : view_(view), row_(row), col_(col) {}

  int Row() const { return row_; }
  int Col() const { return col_; }

  bool isValid() const override {
    return view_ && view_->grid && row_ < view_->grid->Rows() && col_ < view_->grid->Cols();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value)) return {};
    return view_->grid->TextMatrix(row_, col_);
  }
  void setText(QAccessible::Text, const QString&) override {}  // only the program writes cells

  QAccessible::Role role() const override {
    if (!isValid()) return QAccessible::Cell;
    const Grid& grid = *view_->grid;
    if (row_ < grid.FixedRows()) return QAccessible::ColumnHeader;  // the corner among them
    if (col_ < grid.FixedCols()) return QAccessible::RowHeader;
    return QAccessible::Cell;
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const QRect place = Place();
    if (!view_->isVisible() || !place.intersects(view_->rect()) ||
        (IsData() && !place.intersects(view_->viewport()->geometry()))) {
      state.invisible = true;
      state.offscreen = true;
    }
    if (IsData()) {
      state.selectable = true;
      state.focusable = true;
      state.selected = isSelected();
      state.focused = view_->hasFocus() && view_->currentIndex() == Index();
    }
    return state;
  }

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect place = Place();
    return QRect(view_->mapToGlobal(place.topLeft()), place.size());
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableCellInterface && IsData()) return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  // The cell interface, for the cells below and beside the headers.
  bool isSelected() const override { return isValid() && IsData() && view_->selectionModel()->isSelected(Index()); }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  int columnIndex() const override { return view_ && view_->grid ? col_ - view_->grid->FixedCols() : -1; }
  int rowIndex() const override { return view_ && view_->grid ? row_ - view_->grid->FixedRows() : -1; }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override;
  QAccessibleInterface* table() const override { return parent(); }

 private:
  bool IsData() const { return row_ >= view_->grid->FixedRows() && col_ >= view_->grid->FixedCols(); }
  QModelIndex Index() const { return view_->model()->index(rowIndex(), columnIndex()); }

  // The cell's place in the view's coordinates.
  QRect Place() const {
    const Grid& grid = *view_->grid;
    const bool headerRow = row_ < grid.FixedRows();
    const bool headerCol = col_ < grid.FixedCols();
    if (headerRow && headerCol) return view_->CornerRect();
    QHeaderView* top = view_->horizontalHeader();
    QHeaderView* side = view_->verticalHeader();
    const int dataRow = row_ - grid.FixedRows();
    const int dataCol = col_ - grid.FixedCols();
    if (headerRow) {
      return QRect(top->x() + top->sectionViewportPosition(dataCol), top->y(), top->sectionSize(dataCol),
                   top->height());
    }
    if (headerCol) {
      return QRect(side->x(), side->y() + side->sectionViewportPosition(dataRow), side->width(),
                   side->sectionSize(dataRow));
    }
    return view_->visualRect(Index()).translated(view_->viewport()->pos());
  }

  QPointer<View> view_;
  int row_;
  int col_;
};

class Grid::View::Accessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit Accessible(View* view) : QAccessibleWidget(view, QAccessible::Table) {}
  ~Accessible() override { Forget(); }

  View* TheView() const { return static_cast<View*>(widget()); }
  const Grid* TheGrid() const { return TheView()->grid; }

  // The interface of the cell (row, col) of the whole grid, fixed cells included; made on demand
  // and kept until the grid's shape changes.
  QAccessibleInterface* Cell(int row, int col) const {
    const Grid* grid = TheGrid();
    if (!grid || row < 0 || col < 0 || row >= grid->Rows() || col >= grid->Cols()) return nullptr;
    const auto key = std::pair(row, col);
    if (auto it = cells_.find(key); it != cells_.end()) return QAccessible::accessibleInterface(it->second);
    auto* cell = new CellAccessible(TheView(), row, col);
    cells_[key] = QAccessible::registerAccessibleInterface(cell);
    return cell;
  }

  int childCount() const override {
    const Grid* grid = TheGrid();
    return grid ? static_cast<int>(std::min<qint64>(qint64{grid->Rows()} * grid->Cols(), INT_MAX)) : 0;
  }
  QAccessibleInterface* child(int index) const override {
    const Grid* grid = TheGrid();
    if (!grid || index < 0) return nullptr;
    return Cell(index / grid->Cols(), index % grid->Cols());
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const Grid* grid = TheGrid();
    if (!grid || !child || child->parent() != this) return -1;
    const auto* cell = static_cast<const CellAccessible*>(child);
    return cell->Row() * grid->Cols() + cell->Col();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const Grid* grid = TheGrid();
    if (!grid) return nullptr;
    const QPoint at = TheView()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = TheView()->indexAt(at);
    if (!index.isValid()) return nullptr;
    return Cell(index.row() + grid->FixedRows(), index.column() + grid->FixedCols());
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = TheView()->currentIndex();
    if (!TheGrid() || !TheView()->hasFocus() || !current.isValid()) return nullptr;
    return cellAt(current.row(), current.column());
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // The table interface: rows and columns below and beside the headers.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    const Grid* grid = TheGrid();
    if (!grid || row < 0 || column < 0) return nullptr;
    return Cell(row + grid->FixedRows(), column + grid->FixedCols());
  }
  int rowCount() const override { return TheGrid() ? TheGrid()->Rows() - TheGrid()->FixedRows() : 0; }
  int columnCount() const override { return TheGrid() ? TheGrid()->Cols() - TheGrid()->FixedCols() : 0; }
  QString rowDescription(int row) const override {
    const Grid* grid = TheGrid();
    if (!grid || grid->FixedCols() == 0 || row < 0 || row >= rowCount()) return {};
    return grid->TextMatrix(row + grid->FixedRows(), 0);
  }
  QString columnDescription(int column) const override {
    const Grid* grid = TheGrid();
    if (!grid || grid->FixedRows() == 0 || column < 0 || column >= columnCount()) return {};
    return grid->TextMatrix(0, column + grid->FixedCols());
  }
  int selectedCellCount() const override {
    return static_cast<int>(TheView()->selectionModel()->selectedIndexes().size());
  }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    for (const QModelIndex& index : TheView()->selectionModel()->selectedIndexes()) {
      if (QAccessibleInterface* cell = cellAt(index.row(), index.column())) cells.append(cell);
    }
    return cells;
  }
  // Cells are selected one by one (and in ranges), never as whole rows or columns.
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override { Forget(); }

 private:
  // The cells' places in the numbering change with the grid's shape: screen readers ask anew.
  void Forget() {
    for (const auto& [key, id] : cells_) QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
  }

  mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

QList<QAccessibleInterface*> Grid::View::CellAccessible::columnHeaderCells() const {
  if (!isValid() || view_->grid->FixedRows() == 0) return {};
  auto* table = static_cast<Accessible*>(parent());
  return {table->Cell(0, col_)};
}

QList<QAccessibleInterface*> Grid::View::CellAccessible::rowHeaderCells() const {
  if (!isValid() || view_->grid->FixedCols() == 0) return {};
  auto* table = static_cast<Accessible*>(parent());
  return {table->Cell(row_, 0)};
}

void Grid::View::InstallAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
      if (auto* view = dynamic_cast<View*>(object)) return new Accessible(view);
      return nullptr;
    });
    return true;
  }();
  (void)installed;
}

// ---------------------------------------------------------------------------------------------
// Grid

Grid::Grid(ControlHost& host, QWidget* parent, const Design& d)
    : Control(host, new View(parent), Common::Of(d)), rowHeight_(d.rowHeight), colWidth_(d.colWidth) {
  if (d.rows < 1 || d.cols < 1 || d.fixedRows < 0 || d.fixedRows > 1 || d.fixedCols < 0 || d.fixedCols > 1 ||
      d.fixedRows > d.rows || d.fixedCols > d.cols || d.rowHeight < 0 || d.colWidth < 0) {
    throw RuntimeError(kErrInvalidProperty);
  }
  for (double width : d.colWidths) {
    if (width < 0) throw RuntimeError(kErrInvalidProperty);
  }
  model_ = std::make_unique<Model>(d.rows, d.cols, d.fixedRows, d.fixedCols);
  View* view = static_cast<View*>(Widget());
  view->grid = this;
  view->setModel(model_.get());
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectItems);
  view->setTabKeyNavigation(false);  // Tab moves on to the next control
  view->setWordWrap(false);
  for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(1);
    header->setHighlightSections(false);
  }
  // The user may widen a column to read a long text; the row headers keep the program's width.
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  view->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  view->cornerText = [this] { return model_->Cell(0, 0); };
  view->copy = [this] {
    const QString text = SelectedText();
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
  };
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                   [this](const QModelIndex& current) {
                     if (!syncing_ && current.isValid()) UserMovedTo(current.row(), current.column());
                   });
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view, [this](int section, int, int size) {
    if (!syncing_) colWidths_[static_cast<std::size_t>(section + model_->FixedCols())] = TwipsFromPixels(size);
  });
  const auto widenRowHeaders = [this](int pixels) {
    if (model_->FixedCols() == 0) return;
    colWidths_[0] = TwipsFromPixels(pixels);
    ApplyColWidth(0);
  };
  new RightEdgeDrag(view->verticalHeader()->viewport(), widenRowHeaders);
  if (auto* cornerButton = view->findChild<QAbstractButton*>()) new RightEdgeDrag(cornerButton, widenRowHeaders);
  row_ = std::min(d.fixedRows, d.rows - 1);
  col_ = std::min(d.fixedCols, d.cols - 1);
  Apply(d.colWidths);
}

Grid::~Grid() {
  // The model goes first; the view, deleted after it, must not look at it again.
  if (auto* view = static_cast<View*>(Widget())) {
    view->grid = nullptr;
    view->setModel(nullptr);
  }
}

// The sizes and headers after the fixed counts or the columns changed.
void Grid::Apply(std::vector<double> colWidths) {
  colWidths.resize(static_cast<std::size_t>(model_->Cols()), colWidth_);
  colWidths_ = std::move(colWidths);
  ApplyHeaders();
  ApplyRowHeight();
  for (int c = 0; c < model_->Cols(); ++c) ApplyColWidth(c);
  moved_ = true;
  ScheduleSync();
}

void Grid::ApplyHeaders() {
  View* view = static_cast<View*>(Widget());
  view->horizontalHeader()->setVisible(model_->FixedRows() == 1);
  view->verticalHeader()->setVisible(model_->FixedCols() == 1);
  view->PlaceCorner();
}

void Grid::ApplyRowHeight() {
  View* view = static_cast<View*>(Widget());
  const int pixels = std::max(PixelsFromTwips(rowHeight_), 1);
  view->verticalHeader()->setDefaultSectionSize(pixels);
  view->horizontalHeader()->setFixedHeight(pixels);
}

void Grid::ApplyColWidth(int col) {
  View* view = static_cast<View*>(Widget());
  const QScopedValueRollback guard(syncing_, true);  // keeps the twips the program gave
  const int pixels = PixelsFromTwips(colWidths_[static_cast<std::size_t>(col)]);
  if (col < model_->FixedCols()) {
    view->verticalHeader()->setFixedWidth(pixels);
    view->Relayout();
  } else
    view->horizontalHeader()->resizeSection(col - model_->FixedCols(), pixels);
}

int Grid::Rows() const { return model_->Rows(); }
int Grid::Cols() const { return model_->Cols(); }
int Grid::FixedRows() const { return model_->FixedRows(); }
int Grid::FixedCols() const { return model_->FixedCols(); }
int Grid::Row() const { return row_; }
int Grid::Col() const { return col_; }

void Grid::SetRows(int rows) {
  if (rows < 1 || rows < model_->FixedRows()) throw RuntimeError(kErrInvalidProperty);
  {
    const QScopedValueRollback guard(syncing_, true);
    model_->SetRows(rows);
  }
  if (row_ >= rows) {
    row_ = rows - 1;
    moved_ = true;
  }
  ScheduleSync();
}

void Grid::SetCols(int cols) {
  if (cols < 1 || cols < model_->FixedCols()) throw RuntimeError(kErrInvalidProperty);
  if (cols == model_->Cols()) return;
  {
    const QScopedValueRollback guard(syncing_, true);
    model_->SetCols(cols);
  }
  if (col_ >= cols) col_ = cols - 1;
  std::vector<double> widths = colWidths_;
  widths.resize(std::min(widths.size(), static_cast<std::size_t>(cols)));
  Apply(std::move(widths));
}

void Grid::SetFixedRows(int fixedRows) {
  if (fixedRows < 0 || fixedRows > 1 || fixedRows > model_->Rows()) throw RuntimeError(kErrInvalidProperty);
  if (fixedRows == model_->FixedRows()) return;
  {
    const QScopedValueRollback guard(syncing_, true);
    model_->SetFixed(fixedRows, model_->FixedCols());
  }
  Apply(colWidths_);
}

void Grid::SetFixedCols(int fixedCols) {
  if (fixedCols < 0 || fixedCols > 1 || fixedCols > model_->Cols()) throw RuntimeError(kErrInvalidProperty);
  if (fixedCols == model_->FixedCols()) return;
  {
    const QScopedValueRollback guard(syncing_, true);
    model_->SetFixed(model_->FixedRows(), fixedCols);
  }
  Apply(colWidths_);
}

void Grid::SetRow(int row) {
  if (row < 0 || row >= model_->Rows()) throw RuntimeError(kErrInvalidProperty);
  row_ = row;
  moved_ = true;
  ScheduleSync();
}

void Grid::SetCol(int col) {
  if (col < 0 || col >= model_->Cols()) throw RuntimeError(kErrInvalidProperty);
  col_ = col;
  moved_ = true;
  ScheduleSync();
}

const QString& Grid::Text() const { return model_->Cell(row_, col_); }

void Grid::SetText(const QString& text) {
  model_->SetCell(row_, col_, text);
  ScheduleSync();
}

const QString& Grid::TextMatrix(int row, int col) const {
  if (row < 0 || row >= model_->Rows() || col < 0 || col >= model_->Cols()) throw RuntimeError(kErrSubscript);
  return model_->Cell(row, col);
}

QString Grid::ShownText(int row, int col) const {
  const QString& whole = TextMatrix(row, col);
  if (row < model_->FixedRows() || col < model_->FixedCols()) return whole;
  const View* view = static_cast<const View*>(Widget());
  return view->ShownText(model_->index(row - model_->FixedRows(), col - model_->FixedCols()));
}

double Grid::ColWidth(int col) const {
  if (col < 0 || col >= model_->Cols()) throw RuntimeError(kErrSubscript);
  return colWidths_[static_cast<std::size_t>(col)];
}

void Grid::SetColWidth(int col, double twips) {
  if (col < 0 || col >= model_->Cols()) throw RuntimeError(kErrSubscript);
  if (twips < 0) throw RuntimeError(kErrInvalidProperty);
  colWidths_[static_cast<std::size_t>(col)] = twips;
  ApplyColWidth(col);
}

double Grid::RowHeight() const { return rowHeight_; }

void Grid::SetRowHeight(double twips) {
  if (twips < 0) throw RuntimeError(kErrInvalidProperty);
  rowHeight_ = twips;
  ApplyRowHeight();
}

QString Grid::SelectedText() const {
  const View* view = static_cast<const View*>(Widget());
  const QModelIndexList indexes = view->selectionModel()->selectedIndexes();
  if (indexes.isEmpty()) return {};
  int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
  for (const QModelIndex& index : indexes) {
    top = std::min(top, index.row());
    bottom = std::max(bottom, index.row());
    left = std::min(left, index.column());
    right = std::max(right, index.column());
  }
  const int width = right - left + 1;
  std::vector<bool> selected(static_cast<std::size_t>(bottom - top + 1) * width);
  for (const QModelIndex& index : indexes) {
    selected[static_cast<std::size_t>(index.row() - top) * width + (index.column() - left)] = true;
  }
  QString text;
  for (int r = top; r <= bottom; ++r) {
    if (r > top) text += u'\n';
    for (int c = left; c <= right; ++c) {
      if (c > left) text += u'\t';
      if (selected[static_cast<std::size_t>(r - top) * width + (c - left)]) {
        text += model_->Cell(r + model_->FixedRows(), c + model_->FixedCols());
      }
    }
  }
  return text;
}

// A handler writes many cells in a row; the view is told once, after the handler has returned.
void Grid::ScheduleSync() {
  if (syncPending_ || !Widget()) return;
  syncPending_ = true;
  QMetaObject::invokeMethod(Widget(), [this] { Sync(); }, Qt::QueuedConnection);
}

void Grid::Sync() {
  syncPending_ = false;
  View* view = static_cast<View*>(Widget());
  if (!view) return;
  const QScopedValueRollback guard(syncing_, true);
  if (model_->Flush()) view->UpdateCorner();
  if (!moved_) return;
  moved_ = false;
  if (row_ < model_->FixedRows() || col_ < model_->FixedCols()) return;
  const QModelIndex current = model_->index(row_ - model_->FixedRows(), col_ - model_->FixedCols());
  view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
  view->scrollTo(current);
}

void Grid::UserMovedTo(int modelRow, int modelCol) {
  row_ = modelRow + model_->FixedRows();
  col_ = modelCol + model_->FixedCols();
}

Grid::Design Grid::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .rect = c.rect,
          .rows = model_->Rows(),
          .cols = model_->Cols(),
          .fixedRows = model_->FixedRows(),
          .fixedCols = model_->FixedCols(),
          .rowHeight = rowHeight_,
          .colWidth = colWidth_,
          .colWidths = colWidths_,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font};
}

}  // namespace rt
