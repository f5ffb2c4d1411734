// The grid control over a QTableView: the texts in a small model of its own, the fixed row and
// column as the view's headers.
#include "grid.h"

#include "qt_glue.h"
#include "runtime_error.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionHeader>
#include <QTableView>

#include <algorithm>
#include <climits>
#include <functional>

namespace rt {

namespace {

// Numbers line up on the right and words on the left, as in a spreadsheet.
bool LooksLikeNumber(const QString& text) {
  bool ok = false;
  text.toDouble(&ok);
  return ok;
}

}  // namespace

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
  // Takes grid coordinates, fixed cells included, and checks no range; the callers do that. The
  // reference lasts only until the cells are resized or swapped.
  const QString& Cell(int row, int col) const { return cells_[Offset(row, col)]; }

  // Stores the text at once but tells the view nothing; it only widens one dirty rectangle for
  // Flush. The rectangle is a bounding box: writing (2, 3) and then (5, 1) marks rows 2 to 5 and
  // columns 1 to 3, including cells nobody wrote.
  void SetCell(int row, int col, const QString& text) {
    cells_[Offset(row, col)] = text;
    dirtyTop_ = std::min(dirtyTop_, row);
    dirtyBottom_ = std::max(dirtyBottom_, row);
    dirtyLeft_ = std::min(dirtyLeft_, col);
    dirtyRight_ = std::max(dirtyRight_, col);
  }

  // Rows lie one after another, so a change at the end moves no other cell. The positions given to
  // Qt leave out the fixed row: with one fixed row, growing from 5 to 8 rows inserts view rows 4
  // to 6.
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
      // Trimmed only after the view has been told, since it may still read the departing rows
      // while the removal is announced.
      cells_.resize(Count(rows, cols_));
    }
  }

  // The column count is the stride of the storage, so nearly every cell moves: going from 3 to 4
  // columns, cell (2, 1) moves from offset 7 to 9. The new storage is filled before anything is
  // announced, so a failed allocation leaves the model as it was.
  void SetCols(int cols) {
    if (cols == cols_) return;
    std::vector<QString> cells(Count(rows_, cols));
    const int kept = std::min(cols, cols_);
    for (int r = 0; r < rows_; ++r) {
      // Offset still uses the old column count, which suits the source; the destination needs the
      // new stride and works it out itself.
      std::copy_n(cells_.begin() + Offset(r, 0), kept, cells.begin() + static_cast<std::size_t>(r) * cols);
    }
    if (cols > cols_)
      beginInsertColumns({}, cols_ - fixedCols_, cols - fixedCols_ - 1);
    else
      beginRemoveColumns({}, cols - fixedCols_, cols_ - fixedCols_ - 1);
    // The storage and cols_ must change together, between the begin and end calls, because Offset
    // is right only when both belong to the same layout.
    cells_.swap(cells);
    const bool inserted = cols > cols_;
    cols_ = cols;
    if (inserted)
      endInsertColumns();
    else
      endRemoveColumns();
  }

  // No text moves; only the border between headers and items does. That shifts the meaning of each
  // view index, hence a full reset, which also drops the view's selection and current cell.
  void SetFixed(int fixedRows, int fixedCols) {
    beginResetModel();
    fixedRows_ = fixedRows;
    fixedCols_ = fixedCols;
    endResetModel();
  }

  // Tells the view which cells were written since the last time. The corner cell is not the
  // view's; it is reported back for the caller to repaint.
  bool Flush() {
    // Rows or columns may have gone since they were written. If row 9 was written and the grid
    // then cut to 5 rows, bottom becomes 4, below top, and there is nothing to report.
    const int top = dirtyTop_, bottom = std::min(dirtyBottom_, rows_ - 1);
    const int left = dirtyLeft_, right = std::min(dirtyRight_, cols_ - 1);
    // Emptied before the signals go out, so that a write made in response to one starts a new
    // rectangle instead of being wiped.
    dirtyTop_ = dirtyLeft_ = INT_MAX;
    dirtyBottom_ = dirtyRight_ = -1;
    if (top > bottom || left > right) return false;
    // Splits the rectangle into items, headers and corner. With one fixed row and column and grid
    // rows 0 to 3, columns 0 to 2 dirty, the items (0, 0) to (2, 1), column headers 0 to 1 and row
    // headers 0 to 2 are announced, and the result is true for the corner.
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

  // A table is flat: a valid parent is a cell, and cells have no children.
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
      // Empty, where the base class would supply a section number.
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
  // Widened before multiplying, as 100,000 rows of 100,000 columns exceed an int.
  static std::size_t Count(int rows, int cols) { return static_cast<std::size_t>(rows) * cols; }
  std::size_t Offset(int row, int col) const { return static_cast<std::size_t>(row) * cols_ + col; }

  int rows_;
  int cols_;
  int fixedRows_;
  int fixedCols_;
  std::vector<QString> cells_;
  // The empty rectangle: with these extremes the first written cell sets all four edges through
  // min and max, and top > bottom means nothing is dirty.
  int dirtyTop_ = INT_MAX;
  int dirtyLeft_ = INT_MAX;
  int dirtyBottom_ = -1;
  int dirtyRight_ = -1;
};

// ---------------------------------------------------------------------------------------------
// The view: a table view whose corner, where the two headers meet, shows the fixed cell (0, 0).

class Grid::View : public QTableView {
 public:
  explicit View(QWidget* parent) : QTableView(parent), corner_(new Corner(this)) {}

  // The corner cell is neither an item nor a header section, so the view cannot get it from the
  // model and asks through this function at each paint.
  std::function<QString()> cornerText;
  std::function<void()> copy;

  void PlaceCorner() {
    // isHidden rather than isVisible: it reports what was asked of the headers even while the
    // window itself is not yet shown.
    const bool shown = !horizontalHeader()->isHidden() && !verticalHeader()->isHidden();
    corner_->setGeometry(verticalHeader()->x(), horizontalHeader()->y(), verticalHeader()->width(),
                         horizontalHeader()->height());
    corner_->setVisible(shown);
    corner_->raise();
  }
  void UpdateCorner() { corner_->update(); }

 protected:
  // Qt calls this when the headers or the layout change, which keeps the corner on the spot where
  // they meet.
  void updateGeometries() override {
    QTableView::updateGeometries();
    PlaceCorner();
  }

  void keyPressEvent(QKeyEvent* event) override {
    // Accepted even when nothing gets copied; otherwise the base class would put the current
    // cell's text on the clipboard.
    if (event == QKeySequence::Copy && copy) {
      copy();
      event->accept();
      return;
    }
    QTableView::keyPressEvent(event);
  }

 private:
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
// Grid

Grid::Grid(Form& form, QWidget* parent, const Design& d)
    : Control(form, new View(parent), internal::CommonOf(d)), rowHeight_(d.rowHeight), colWidth_(d.colWidth) {
  // At most one fixed row and column, because each is shown by one of the view's two headers. A
  // grid with no scrolling cells, such as one fixed row out of one, is allowed.
  if (d.rows < 1 || d.cols < 1 || d.fixedRows < 0 || d.fixedRows > 1 || d.fixedCols < 0 || d.fixedCols > 1 ||
      d.fixedRows > d.rows || d.fixedCols > d.cols || d.rowHeight < 0 || d.colWidth < 0) {
    throw RuntimeError(kErrInvalidProperty);
  }
  for (double width : d.colWidths) {
    if (width < 0) throw RuntimeError(kErrInvalidProperty);
  }
  model_ = std::make_unique<Model>(d.rows, d.cols, d.fixedRows, d.fixedCols);
  View* view = static_cast<View*>(Widget());
  // The view does not take ownership. This also creates the selection model, so the connection to
  // it has to come later.
  view->setModel(model_.get());
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectItems);
  view->setTabKeyNavigation(false);  // Tab moves on to the next control
  view->setWordWrap(false);
  for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
    header->setSectionResizeMode(QHeaderView::Fixed);
    // The style's own minimum could otherwise raise a small row height.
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
    // A selection of one empty cell also gives an empty text, and leaves the clipboard alone.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
  };
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                   [this](const QModelIndex& current) {
                     // Only moves by the user count. syncing_ is set while the grid itself changes
                     // the model or the current cell, and a model reset may report an invalid
                     // index.
                     if (!syncing_ && current.isValid()) UserMovedTo(current.row(), current.column());
                   });
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view, [this](int section, int, int size) {
    // A width dragged by the user replaces the stored one. Widths set by the program are kept out,
    // or rounding to whole pixels would alter their twips.
    if (!syncing_) colWidths_[static_cast<std::size_t>(section + model_->FixedCols())] = TwipsFromPixels(size);
  });
  // The first scrolling cell, or the last one there is when all rows or columns are fixed: one
  // row, fixed, gives row 0.
  row_ = std::min(d.fixedRows, d.rows - 1);
  col_ = std::min(d.fixedCols, d.cols - 1);
  Apply(d.colWidths);
}

Grid::~Grid() {
  // The model goes first; the view, deleted after it, must not look at it again.
  if (auto* view = static_cast<View*>(Widget())) view->setModel(nullptr);
}

// The sizes and headers after the fixed counts or the columns changed.
void Grid::Apply(std::vector<double> colWidths) {
  // Cuts surplus widths and gives columns without one the default: two widths for four columns
  // leave the last two at colWidth_.
  colWidths.resize(static_cast<std::size_t>(model_->Cols()), colWidth_);
  colWidths_ = std::move(colWidths);
  ApplyHeaders();
  ApplyRowHeight();
  // A reset or new columns lose the header's section sizes, so each width is set again.
  for (int c = 0; c < model_->Cols(); ++c) ApplyColWidth(c);
  // Makes Sync set the view's current cell again, which a reset has cleared.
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
  // Even a height of 0 twips keeps one pixel; column widths have no such floor.
  const int pixels = std::max(PixelsFromTwips(rowHeight_), 1);
  view->verticalHeader()->setDefaultSectionSize(pixels);
  view->horizontalHeader()->setFixedHeight(pixels);
}

void Grid::ApplyColWidth(int col) {
  View* view = static_cast<View*>(Widget());
  const QScopedValueRollback guard(syncing_, true);  // keeps the twips the program gave
  const int pixels = PixelsFromTwips(colWidths_[static_cast<std::size_t>(col)]);
  // The fixed column is the vertical header itself, so its width is the header's, not a section's.
  if (col < model_->FixedCols())
    view->verticalHeader()->setFixedWidth(pixels);
  else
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
    // Removing the current row makes the view choose another, which must not pass for a move by
    // the user.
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
  // Widths of removed columns are forgotten: going from 5 columns to 3 and back gives the last two
  // the default.
  std::vector<double> widths = colWidths_;
  widths.resize(std::min(widths.size(), static_cast<std::size_t>(cols)));
  Apply(std::move(widths));
}

void Grid::SetFixedRows(int fixedRows) {
  if (fixedRows < 0 || fixedRows > 1 || fixedRows > model_->Rows()) throw RuntimeError(kErrInvalidProperty);
  // Returns early because the reset below would cost the user the selection for nothing.
  if (fixedRows == model_->FixedRows()) return;
  {
    const QScopedValueRollback guard(syncing_, true);
    model_->SetFixed(fixedRows, model_->FixedCols());
  }
  // Apply takes its argument by value, so it works on a copy while replacing colWidths_.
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

// Rows count from the fixed one, which may be chosen too; Text and SetText then reach it, though
// the view cannot make it current. The view follows at the next Sync, so of several moves in one
// handler only the last is shown.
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

// Needs no range check: the setters refuse cells outside the grid, and SetRows and SetCols pull
// the position back inside.
const QString& Grid::Text() const { return model_->Cell(row_, col_); }

void Grid::SetText(const QString& text) {
  model_->SetCell(row_, col_, text);
  ScheduleSync();
}

const QString& Grid::TextMatrix(int row, int col) const {
  if (row < 0 || row >= model_->Rows() || col < 0 || col >= model_->Cols()) throw RuntimeError(kErrSubscript);
  return model_->Cell(row, col);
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

// Copies the smallest rectangle around the selection, with tabs between columns and LF between
// rows; unselected cells inside it stay blank so the columns keep their places. With "a" at (1, 1)
// and "b" at (2, 2) selected, the text is "a", tab, LF, tab, "b". Fixed cells are never included.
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
  // The indexes come in no promised order, so they are marked in a map of the rectangle, which
  // spares searching the list for each cell.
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
  // One queued call serves all changes until it runs. The widget is its context, so Qt drops the
  // call if the widget is destroyed first.
  if (syncPending_ || !Widget()) return;
  syncPending_ = true;
  QMetaObject::invokeMethod(
      Widget(), [this] { Sync(); }, Qt::QueuedConnection);
}

void Grid::Sync() {
  // Cleared first, so that a change made while the view is being updated can queue another run.
  syncPending_ = false;
  View* view = static_cast<View*>(Widget());
  if (!view) return;
  const QScopedValueRollback guard(syncing_, true);
  if (model_->Flush()) view->UpdateCorner();
  if (!moved_) return;
  moved_ = false;
  // A fixed cell has no index in the view, which then keeps its own current cell and selection.
  if (row_ < model_->FixedRows() || col_ < model_->FixedCols()) return;
  const QModelIndex current = model_->index(row_ - model_->FixedRows(), col_ - model_->FixedCols());
  // Replaces whatever the user had selected with this one cell.
  view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
  view->scrollTo(current);
}

// Only records the position; the view is already there, so no sync is needed.
void Grid::UserMovedTo(int modelRow, int modelCol) {
  row_ = modelRow + model_->FixedRows();
  col_ = modelCol + model_->FixedCols();
}

Grid::Design Grid::CurrentDesign() const {
  const Common c = CurrentCommon();
  // The values go by position and must follow the order of Design's fields. Counts and widths are
  // the present ones, including columns the user has resized; the cell texts are not part of it.
  return Design{
      c.name,     c.index,   c.rect,     model_->Rows(), model_->Cols(), model_->FixedRows(), model_->FixedCols(),
      rowHeight_, colWidth_, colWidths_, c.tabIndex,     c.visible,      c.enabled,           c.font};
}

}  // namespace rt
