// The virtual list box: a scroll area that paints only the rows in view and keeps its selection
// as ranges, so that its cost does not grow with the number of rows.
#include "runtime/forms/controls/virtual_list.h"

#include "runtime/core/list_state.h"
#include "runtime/core/runtime_error.h"
#include "runtime/forms/application.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/internal/qt_glue.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWheelEvent>

#include <algorithm>
#include <map>

namespace rt {

// ---------------------------------------------------------------------------------------------
// The widget

class VirtualListBox::Area : public QAbstractScrollArea {
 public:
  explicit Area(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallAccessibleFactory();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Without an input method, keys such as Space arrive as plain key events and are not taken for
    // composing text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
                     [this](int action) { BarAction(action); });
    UpdateScrollBar();
  }

  // The count, first row shown, current row and selection live here; the widget, the outer class
  // and the screen reader's objects read them from this one place.
  ListState state;
  // Gives a row's text on demand and may be empty, so each use tests it first.
  RowText text;
  Handler click;

  // Measured on first use and kept until the font or style changes. It is at least 1, because
  // other methods divide by it.
  int RowHeight() const {
    if (rowHeight_ > 0) return rowHeight_;
    // The size the style gives a one-line item of a list view in this font.
    QStyleOptionViewItem option;
    InitOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    rowHeight_ = std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
    return rowHeight_;
  }
  // Counts whole rows: a height of 50 with rows of 16 gives 3. The minimum of 1 lets paging move
  // even in a very low box.
  int VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }
  // How many rows are in view, the last one perhaps only in part.
  int RowsInView() const {
    if (state.Count() == 0) return 0;
    const int h = RowHeight();
    // Rounds up to take in a partly shown row: a height of 50 with rows of 16 gives 4.
    const int rows = std::max(1, (viewport()->height() + h - 1) / h);
    // Near the end fewer rows remain: with 10 rows and the first shown being 8, at most 2 are in
    // view.
    return static_cast<int>(std::min<std::int64_t>(rows, std::int64_t{state.Count()} - state.Top()));
  }

  // The screen reader is told last, when the count and the texts both belong to the new contents.
  void Reset(int newCount, RowText newText) {
    state.Reset(newCount);
    text = std::move(newText);
    Refresh();
    ForgetAccessibleRows();
  }

  // Shows what the state holds: the scroll bar and the rows.
  void Refresh() {
    UpdateScrollBar();
    viewport()->update();
  }

  // After a key or a click: shows it, and when another row became current tells the screen reader
  // and raises Click.
  void Moved(bool moved) {
    Refresh();
    if (!moved) return;
    TellScreenReaderOfCurrent();
    RaiseClick();
  }

  // A screen reader follows the current row and reads it.
  void TellScreenReaderOfCurrent() {
    const int current = state.Current();
    // Only rows in view are children of the list, so a current row scrolled out of sight has no
    // child number to report.
    if (!QAccessible::isActive() || !hasFocus() || current < state.Top() || current >= state.Top() + RowsInView())
      return;
    QAccessibleEvent event(this, QAccessible::Focus);
    // Children count from the first row shown: row 105 with 100 at the top is child 5.
    event.setChild(current - state.Top());
    QAccessible::updateAccessibility(&event);
  }

  void ForgetAccessibleRows();

  // For clicks by the user. SetListIndex calls the handler directly instead.
  void RaiseClick() {
    if (click) RunHandler(click);
  }

  void UpdateScrollBar() {
    // Setting the range or value makes Qt call scrollContentsBy. The flag keeps a passing value,
    // such as one cut by a new range, from being taken for the user's scrolling.
    updatingBar_ = true;
    // The page follows the present height and must be set before the bar's figures are read.
    state.SetPage(VisibleRows());
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, state.BarMaximum());
    bar->setSingleStep(1);
    bar->setPageStep(state.BarPageStep());
    bar->setValue(state.BarValueOf(state.Top()));
    updatingBar_ = false;
  }

  // Gives nothing when more than kMaxCopyRows rows are selected, decided before any text is
  // fetched. An empty selection gives an empty string.
  std::optional<QString> SelectedText() const {
    if (state.Selection().Count() > kMaxCopyRows) return std::nullopt;
    QString out;
    bool first = true;
    for (const RowRanges::Range& r : state.Selection().Ranges()) {
      // The 64-bit counter can step past a last row of INT_MAX, where an int would overflow and
      // the loop would not end properly.
      for (std::int64_t row = r.first; row <= r.last; ++row) {
        // Breaks go between rows only: rows 2 to 3 and row 7 give three lines with two breaks.
        if (!first) out += u'\n';
        first = false;
        if (text) out += text(static_cast<int>(row));
      }
    }
    return out;
  }

  void Copy() {
    // With nothing selected the clipboard keeps what it had. The same holds when the selection is
    // too large, after the message.
    if (state.Selection().IsEmpty()) return;
    const std::optional<QString> copied = SelectedText();
    if (!copied) {
      // A fixed locale, so the numbers are grouped to suit the Japanese message whatever the
      // user's settings.
      const QLocale locale(QLocale::Japanese, QLocale::Japan);
      MsgBox(
          QStringLiteral("選択されている行が多すぎるため、コピーできません。\r\n"
                         "一度にコピーできるのは %1 行までです（選択されているのは %2 行です）。")
              .arg(locale.toString(kMaxCopyRows), locale.toString(static_cast<qlonglong>(state.Selection().Count()))),
          MsgButtons::Ok, MsgIcon::Exclamation);
      return;
    }
    QGuiApplication::clipboard()->setText(*copied);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(viewport());
    if (state.Count() == 0) return;
    const int h = RowHeight();
    const int top = state.Top();
    QStyleOptionViewItem every;
    InitOption(&every);
    every.features |= QStyleOptionViewItem::HasDisplay;
    every.palette.setCurrentColorGroup(isEnabled() ? QPalette::Normal : QPalette::Disabled);
    const QRect area = event->rect();
    // Only rows touching the area to repaint are drawn. With row 100 at the top and rows of 16, an
    // area from y = 32 to 63 gives rows 102 to 103.
    const std::int64_t firstRow = std::int64_t{top} + std::max(0, area.top()) / h;
    const std::int64_t lastRow =
        std::min<std::int64_t>(state.Count() - 1, std::int64_t{top} + std::max(0, area.bottom()) / h);
    // With no current row the focus rectangle marks where the keys start: the first row shown.
    const int focusRow = hasFocus() ? (state.Current() >= 0 ? state.Current() : top) : -1;
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
      QStyleOptionViewItem option = every;
      // The row is taken relative to the first one shown before multiplying, so the coordinates
      // stay small however long the list is.
      option.rect = QRect(0, static_cast<int>((row - top) * h), viewport()->width(), h);
      option.text = text ? text(static_cast<int>(row)) : QString();
      if (state.Selection().Contains(static_cast<int>(row))) option.state |= QStyle::State_Selected;
      if (row == focusRow) option.state |= QStyle::State_HasFocus;
      style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, this);
    }
  }

  // The height decides how many rows make a page, so the bar is worked out anew.
  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
  }

  void changeEvent(QEvent* event) override {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
      case QEvent::FontChange:
      case QEvent::StyleChange:
        // Must be cleared before the scroll bar is updated, which measures the row again.
        rowHeight_ = 0;
        UpdateScrollBar();
        viewport()->update();
        break;
      // These alter how rows look but not their height, so a repaint is enough.
      case QEvent::ActivationChange:
      case QEvent::EnabledChange:
      case QEvent::PaletteChange: viewport()->update(); break;
      default: break;
    }
  }

  // The focus rectangle and the rows' active look depend on focus, so gaining or losing it
  // repaints.
  void focusInEvent(QFocusEvent* event) override {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
  }

  // A value the scroll bar took by itself (a drag, the wheel over the bar) moves the list; one
  // that agrees with the first row shown already is the list's own and changes nothing.
  void scrollContentsBy(int, int) override {
    if (updatingBar_) return;
    const int value = verticalScrollBar()->value();
    // Bar values are compared, not rows, because one value may stand for several rows in a long
    // list. If rows 1230 to 1239 share a value, a first row of 1234 is left alone and not pulled
    // to the row that value maps to.
    if (value != state.BarValueOf(state.Top())) state.SetTop(state.RowOfBarValue(value));
    viewport()->update();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      Copy();
      return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
      state.SelectAll();
      // Selecting all moves no current row here and raises no Click, so a repaint suffices.
      viewport()->update();
      return;
    }
    ListState::Key key;
    switch (event->key()) {
      case Qt::Key_Up: key = ListState::Key::Up; break;
      case Qt::Key_Down: key = ListState::Key::Down; break;
      case Qt::Key_PageUp: key = ListState::Key::PageUp; break;
      case Qt::Key_PageDown: key = ListState::Key::PageDown; break;
      case Qt::Key_Home: key = ListState::Key::Home; break;
      case Qt::Key_End: key = ListState::Key::End; break;
      case Qt::Key_Space: key = ListState::Key::Space; break;
      // Other keys are ignored so that Qt offers them to the parent widget.
      default: event->ignore(); return;
    }
    Moved(state.Press(key, ModifiersOf(event)));
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // Cleared before the row is looked up, so a press below the last row cannot carry on an
    // earlier drag.
    dragging_ = false;
    const int row = RowAt(event->position().y());
    if (row < 0) return;
    const ListState::Modifiers modifiers = ModifiersOf(event);
    // Ctrl alone toggles the row; any other click may go on as a drag that selects rows.
    dragging_ = !modifiers.ctrl || modifiers.shift;
    dragModifiers_ = modifiers;
    // Moved is not used here, since it would skip Click when the current row stays the same.
    const bool moved = state.Click(row, modifiers);
    Refresh();
    if (moved) TellScreenReaderOfCurrent();
    RaiseClick();  // a click on the current row counts too
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    // The button is checked as well, in case its release never arrived. The count is checked
    // because a Click handler may have emptied the list since the press.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton) || state.Count() == 0) return;
    // Dragging past the top or bottom edge scrolls a row at a time.
    const double y = event->position().y();
    const int top = state.Top();
    std::int64_t row;
    // Tested by itself, since the division rounds towards zero and would turn y = -5 into the
    // first row shown. With 20 at the top this gives row 19.
    if (y < 0) {
      row = std::int64_t{top} - 1;
    } else if (y >= viewport()->height()) {
      // The row just after the last whole one: with 20 at the top and 10 whole rows, row 30. This
      // may equal the count, as the branch above may give -1; DragTo is handed the value as it is.
      row = std::int64_t{top} + VisibleRows();
    } else {
      row = std::int64_t{top} + static_cast<int>(y) / RowHeight();
    }
    // Click follows only when the drag made another row current, not on every mouse movement.
    Moved(state.DragTo(row, dragModifiers_));
  }

  void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

  void wheelEvent(QWheelEvent* event) override {
    state.Wheel(event->angleDelta().y(), QApplication::wheelScrollLines());
    Refresh();
    // Accepted even at either end of the list, so the wheel does not start scrolling a parent.
    event->accept();
  }

 private:
  class Accessible;
  class RowAccessible;
  static void InstallAccessibleFactory();

  void InitOption(QStyleOptionViewItem* option) const {
    // As a list view prepares its items, so the rows look the same.
    option->initFrom(this);
    option->state &= ~QStyle::State_MouseOver;
    option->font = font();
    // Without focus the rows take the style's inactive look, while the window itself may still be
    // active.
    if (!hasFocus()) option->state &= ~QStyle::State_Active;
    // The widget's own focus state would put a rectangle on every row; paintEvent sets it again
    // for one row.
    option->state &= ~QStyle::State_HasFocus;
    const int icon = style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, this);
    option->decorationSize = QSize(icon, icon);
    option->decorationPosition = QStyleOptionViewItem::Left;
    option->decorationAlignment = Qt::AlignCenter;
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option->textElideMode = Qt::ElideRight;
    option->showDecorationSelected = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this);
    option->locale = locale();
    option->locale.setNumberOptions(QLocale::OmitGroupSeparator);
    option->widget = this;
  }

  static ListState::Modifiers ModifiersOf(const QInputEvent* event) {
    return {.shift = event->modifiers().testFlag(Qt::ShiftModifier),
            .ctrl = event->modifiers().testFlag(Qt::ControlModifier)};
  }

  // Gives -1 above the view and below the last row. A negative y must be caught first, because the
  // division would round it to the first row. Partly shown rows count.
  int RowAt(double y) const {
    if (y < 0) return -1;
    const std::int64_t row = std::int64_t{state.Top()} + static_cast<int>(y) / RowHeight();
    return row < state.Count() ? static_cast<int>(row) : -1;
  }

  void BarAction(int action) {
    // While the bar counts rows Qt's own steps are right. Beyond that one unit is several rows,
    // and the arrows and the trough still step by a row and by a page of rows.
    if (state.MaxTop() <= ListState::kScrollBarLimit) return;
    // 64 bits, so adding a page near INT_MAX cannot overflow.
    std::int64_t wanted = state.Top();
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: wanted += 1; break;
      case QAbstractSlider::SliderSingleStepSub: wanted -= 1; break;
      case QAbstractSlider::SliderPageStepAdd: wanted += VisibleRows(); break;
      case QAbstractSlider::SliderPageStepSub: wanted -= VisibleRows(); break;
      // Drags and other actions change the bar's value themselves and reach the list through
      // scrollContentsBy.
      default: return;
    }
    state.SetTop(wanted);
    // Called before the bar takes its new value: this position becomes that value.
    verticalScrollBar()->setSliderPosition(state.BarValueOf(state.Top()));
    viewport()->update();
  }

  // 0 means not measured yet. Mutable, because RowHeight is const and fills it on demand.
  mutable int rowHeight_ = 0;
  bool updatingBar_ = false;
  bool dragging_ = false;
  // The keys held at the press apply to the whole drag, even if they are let go on the way.
  ListState::Modifiers dragModifiers_;
};

// ---------------------------------------------------------------------------------------------
// What a screen reader sees: a list whose items are the rows in view, each named by its text, so
// that the cost stays that of the rows shown. Item i is row TopIndex() + i.

class VirtualListBox::Area::RowAccessible : public QAccessibleInterface {
 public:
  // Keeps the row's number in the whole list, not its place in view, so scrolling does not make it
  // mean another row.
  RowAccessible(Area* area, int row) : area_(area), row_(row) {}

  int Row() const { return row_; }

  // Turns false when the list is destroyed or shrinks to this row or fewer; the methods below that
  // read the row's contents check it first.
  bool isValid() const override { return area_ && row_ < area_->state.Count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return area_ ? area_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return area_ ? QAccessible::queryAccessibleInterface(area_) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  // Only the name is given, and the row's text is fetched when asked for, not stored.
  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name || !area_->text) return {};
    return area_->text(row_);
  }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::Role role() const override { return QAccessible::ListItem; }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = area_->state.Selection().Contains(row_);
    state.focused = area_->hasFocus() && area_->state.Current() == row_;
    // The current row can be scrolled away and still have an object; it is then reported as off
    // screen.
    if (!InView()) {
      state.invisible = true;
      state.offscreen = true;
    }
    return state;
  }

  QRect rect() const override {
    if (!isValid() || !InView()) return {};
    const int h = area_->RowHeight();
    // Screen coordinates, as Qt's accessibility calls expect: row 23 with 20 at the top and rows
    // of 16 starts 48 pixels below the viewport's top.
    const QPoint corner = area_->viewport()->mapToGlobal(QPoint(0, (row_ - area_->state.Top()) * h));
    return QRect(corner, QSize(area_->viewport()->width(), h));
  }

 private:
  bool InView() const { return row_ >= area_->state.Top() && row_ < area_->state.Top() + area_->RowsInView(); }

  // Becomes null when the widget is destroyed, since a screen reader may hold on to a row for
  // longer.
  QPointer<Area> area_;
  int row_;
};

class VirtualListBox::Area::Accessible : public QAccessibleWidget {
 public:
  explicit Accessible(Area* area) : QAccessibleWidget(area, QAccessible::List) {}
  // The row objects are registered with Qt separately and would outlive the list's own object
  // without this.
  ~Accessible() override { Forget(); }

  Area* TheArea() const { return static_cast<Area*>(widget()); }

  int childCount() const override { return TheArea()->RowsInView(); }
  QAccessibleInterface* child(int index) const override {
    const Area* area = TheArea();
    if (index < 0 || index >= area->RowsInView()) return nullptr;
    return Row(area->state.Top() + index);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // The parent check makes the cast below valid: an object whose parent is this list is one of
    // its rows.
    if (!child || child->parent() != this) return -1;
    const int row = static_cast<const RowAccessible*>(child)->Row();
    const Area* area = TheArea();
    const int top = area->state.Top();
    return row >= top && row < top + area->RowsInView() ? row - top : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The point comes in screen coordinates. Only its height matters, as rows span the full width.
    const int row = TheArea()->RowAt(TheArea()->viewport()->mapFromGlobal(QPoint(x, y)).y());
    return row >= 0 ? Row(row) : nullptr;
  }
  // The current row may be out of view, so it is fetched by row number and not through child(),
  // which would refuse it.
  QAccessibleInterface* focusChild() const override {
    const Area* area = TheArea();
    if (!area->hasFocus() || area->state.Current() < 0) return nullptr;
    return Row(area->state.Current());
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiSelectable = true;
    return state;
  }

  // The rows' texts belong to the contents they were made for.
  void Forget() {
    for (const auto& [row, id] : rows_) QAccessible::deleteAccessibleInterface(id);
    rows_.clear();
  }

 private:
  // A row's interface, kept while it is in view or current; those that scrolled away go.
  QAccessibleInterface* Row(int row) const {
    // The same object is returned as long as it is kept, so a screen reader can recognise a row it
    // met before.
    if (auto it = rows_.find(row); it != rows_.end()) return QAccessible::accessibleInterface(it->second);
    const Area* area = TheArea();
    // Old rows are swept only past a margin, not at each new row: with 20 in view, when more than
    // 88 are kept.
    if (rows_.size() > static_cast<std::size_t>(4 * area->RowsInView() + 8)) {
      std::erase_if(rows_, [area](const auto& entry) {
        const int top = area->state.Top();
        const bool keep =
            entry.first == area->state.Current() || (entry.first >= top && entry.first < top + area->RowsInView());
        // The object and its map entry must go together, or a later lookup would find an id that
        // no longer exists.
        if (!keep) QAccessible::deleteAccessibleInterface(entry.second);
        return !keep;
      });
    }
    auto* item = new RowAccessible(const_cast<Area*>(area), row);
    // Registering gives Qt the object; from here it is deleted by its id, not directly.
    rows_[row] = QAccessible::registerAccessibleInterface(item);
    return item;
  }

  mutable std::map<int, QAccessible::Id> rows_;
};

void VirtualListBox::Area::InstallAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
      if (auto* area = dynamic_cast<Area*>(object)) return new Accessible(area);
      return nullptr;
    });
    return true;
  }();
  (void)installed;
}

// The query creates the list's object if there is none yet. The cast relies on the factory that
// the widget's constructor installed.
void VirtualListBox::Area::ForgetAccessibleRows() {
  // The new contents have rows of their own: screen readers ask for them anew.
  static_cast<Accessible*>(QAccessible::queryAccessibleInterface(this))->Forget();
  QAccessibleEvent event(this, QAccessible::ObjectReorder);
  QAccessible::updateAccessibility(&event);
}

// ---------------------------------------------------------------------------------------------
// VirtualListBox

VirtualListBox::VirtualListBox(ControlHost& host, QWidget* parent, const Design& design)
    : Control(host, new Area(parent), Common::Of(design)),
      area_(static_cast<Area*>(Widget())),
      accessibleName_(design.accessibleName) {
  // An empty name is not passed on, so whatever name the control has otherwise stays.
  if (!accessibleName_.isEmpty()) SetAccessibleName(accessibleName_);
}

VirtualListBox::~VirtualListBox() = default;

// The text function is kept and called later, when rows are painted, copied or read, so whatever
// it refers to must last until the next SetRows or Clear. A count of 0 drops the function at once.
void VirtualListBox::SetRows(int count, RowText text) {
  if (count < 0) throw RuntimeError(kErrInvalidCall);
  area_->Reset(count, count > 0 ? std::move(text) : RowText());
}

void VirtualListBox::Clear() { area_->Reset(0, {}); }

int VirtualListBox::ListCount() const { return area_->state.Count(); }

// A row out of range gives an empty string, where the setters below raise an error.
QString VirtualListBox::List(int row) const {
  if (row < 0 || row >= area_->state.Count() || !area_->text) return {};
  return area_->text(row);
}

int VirtualListBox::ListIndex() const { return area_->state.Current(); }

// -1 means no current row. Click runs for every accepted value, also when the row was current
// already, and nested in this call.
void VirtualListBox::SetListIndex(int row) {
  if (row < -1 || row >= area_->state.Count()) throw RuntimeError(kErrInvalidProperty);
  area_->state.SetCurrent(row);
  area_->Refresh();
  if (row >= 0) area_->TellScreenReaderOfCurrent();
  if (area_->click) area_->click();
}

int VirtualListBox::TopIndex() const { return area_->state.Top(); }

void VirtualListBox::SetTopIndex(int row) {
  const int count = area_->state.Count();
  // With 10 rows, 9 is accepted and 10 raises. An empty list accepts any row from 0 up, so setting
  // 0 there is no error.
  if (row < 0 || (row >= count && count > 0)) throw RuntimeError(kErrInvalidProperty);
  area_->state.SetTop(row);
  area_->Refresh();
}

int VirtualListBox::VisibleRows() const { return area_->VisibleRows(); }

bool VirtualListBox::Selected(int row) const { return area_->state.Selection().Contains(row); }

const RowRanges& VirtualListBox::Selection() const { return area_->state.Selection(); }

// The ends may come in either order, as each is checked against both limits. In an empty list the
// last row is -1, so every range raises. No Click follows.
void VirtualListBox::SelectRange(int a, int b, bool keepOthers) {
  const int last = area_->state.Count() - 1;
  if (a < 0 || b < 0 || a > last || b > last) throw RuntimeError(kErrInvalidProperty);
  area_->state.SelectRange(a, b, keepOthers);
  area_->viewport()->update();
}

std::optional<QString> VirtualListBox::SelectedText() const { return area_->SelectedText(); }

void VirtualListBox::Copy() { area_->Copy(); }

void VirtualListBox::OnClick(Handler handler) { area_->click = std::move(handler); }

int VirtualListBox::RowHeight() const { return area_->RowHeight(); }

// Describes the control only: the rows, the selection and the scroll position are not part of it.
VirtualListBox::Design VirtualListBox::CurrentDesign() const {
  const Common c = CurrentCommon();
  return {.name = c.name,
          .index = c.index,
          .rect = c.rect,
          .tabIndex = c.tabIndex,
          .visible = c.visible,
          .enabled = c.enabled,
          .font = c.font,
          .accessibleName = accessibleName_};
}

}  // namespace rt
