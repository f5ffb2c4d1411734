// The virtual list box: a scroll area that paints only the rows in view and keeps its selection
// as ranges, so that its cost does not grow with the number of rows.
#include "virtual_list.h"

#include "application.h"
#include "dialogs.h"
#include "qt_glue.h"
#include "runtime_error.h"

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
// RowRanges

void RowRanges::Add(int a, int b) {
  // The list stays sorted, with no two ranges touching: adding 5 to 7 to {2-4, 8-9} leaves the
  // single range 2-9. The searches here and in Contains() rely on that. The sums are 64-bit
  // because a range may end at the largest int.
  if (a > b) std::swap(a, b);
  // The ranges that touch or overlap [a, b] merge with it into one.
  auto first = std::lower_bound(ranges_.begin(), ranges_.end(), a,
                                [](const Range& r, int row) { return std::int64_t{r.last} + 1 < row; });
  auto last = first;
  while (last != ranges_.end() && last->first <= std::int64_t{b} + 1) {
    a = std::min(a, last->first);
    b = std::max(b, last->last);
    ++last;
  }
  // When nothing touched the new range, first equals last: nothing is erased, and the insert lands
  // at the sorted place.
  first = ranges_.erase(first, last);
  ranges_.insert(first, Range{a, b});
}

// Rebuilds the list from what lies outside [a, b]: removing 5 to 6 from 2-9 leaves 2-4 and 7-9.
// Only one range can be split in two, hence room for one more. Neither a - 1 nor b + 1 can
// overflow, as each is computed only when a row exists beyond it.
void RowRanges::Remove(int a, int b) {
  if (a > b) std::swap(a, b);
  std::vector<Range> kept;
  kept.reserve(ranges_.size() + 1);
  for (const Range& r : ranges_) {
    if (r.last < a || r.first > b) {
      kept.push_back(r);
      continue;
    }
    if (r.first < a) kept.push_back({r.first, a - 1});
    if (r.last > b) kept.push_back({b + 1, r.last});
  }
  ranges_ = std::move(kept);
}

void RowRanges::Toggle(int row) {
  if (Contains(row))
    Remove(row, row);
  else
    Add(row, row);
}

// Finds the first range that ends at or after the row; the row is in it if the range also starts
// at or before it.
bool RowRanges::Contains(int row) const {
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), row, [](const Range& r, int x) { return r.last < x; });
  return it != ranges_.end() && it->first <= row;
}

// 64-bit, since the rows 0 to the largest int are one more than an int can count.
std::int64_t RowRanges::Count() const {
  std::int64_t count = 0;
  for (const Range& r : ranges_) count += std::int64_t{r.last} - r.first + 1;
  return count;
}

// ---------------------------------------------------------------------------------------------
// The widget

namespace {

// The scroll bar counts rows while the list fits in this range, and proportionally beyond it.
// Qt adds values, page steps and ranges of a slider in int in places; keeping the range under
// 2^30 keeps every such sum inside int, whatever the number of rows.
constexpr int kScrollBarLimit = 1 << 30;

}  // namespace

// Holds the list's whole state, which VirtualListBox and the accessible classes below read and
// change directly. Row texts are not stored: `text` is asked for a row when it is painted, copied
// or read out.
class VirtualListBox::Area : public QAbstractScrollArea {
 public:
  explicit Area(QWidget* parent) : QAbstractScrollArea(parent) {
    // Must come before anything asks for this widget's accessible interface:
    // ForgetAccessibleRows() casts that interface to Accessible.
    InstallAccessibleFactory();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Keys arrive as plain key events instead of going through an input method's composition.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
                     [this](int action) { BarAction(action); });
    UpdateScrollBar();
  }

  int count = 0;
  // Empty when there are no rows, so it is tested before each call.
  RowText text;
  RowRanges selection;
  RowRanges base;  // the selection when the anchor was set: Ctrl+Shift adds a range to it
  // The fixed end of a Shift selection, or -1 when none is set yet.
  int anchor = -1;
  int current = -1;
  // The first row shown; UpdateScrollBar() keeps it within 0 and MaxTop().
  int top = 0;
  Handler click;

  // Measured once and cached; 0 means not measured, which changeEvent() restores when the font or
  // style changes. The result is at least 1 because other methods divide by it.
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
  // Counts whole rows: a viewport of 100 pixels with rows of 18 gives 5, while RowsInView() gives
  // 6 for the same box. It is at least 1, so paging moves even in a tiny box.
  int VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }
  // How many rows are in view, the last one perhaps only in part.
  int RowsInView() const {
    if (count == 0) return 0;
    const int h = RowHeight();
    const int rows = std::max(1, (viewport()->height() + h - 1) / h);
    return static_cast<int>(std::min<std::int64_t>(rows, std::int64_t{count} - top));
  }
  // The last full page starts here: 100 rows with 5 visible give 95, and a list that fits gives 0.
  int MaxTop() const { return std::max(0, count - VisibleRows()); }

  // The new count and the zeroed positions must be in place before UpdateScrollBar(), which
  // computes the range from them. The click handler stays and is not called.
  void Reset(int newCount, RowText newText) {
    count = newCount;
    text = std::move(newText);
    selection.Clear();
    base.Clear();
    anchor = -1;
    current = -1;
    top = 0;
    wheelRemainder_ = 0;
    UpdateScrollBar();
    viewport()->update();
    ForgetAccessibleRows();
  }

  // Takes 64 bits so that callers can add or subtract a page without overflow and leave the
  // clamping to this method.
  void SetTop(std::int64_t row) {
    top = static_cast<int>(std::clamp<std::int64_t>(row, 0, MaxTop()));
    UpdateScrollBar();
    viewport()->update();
  }

  // Scrolls no further than needed: with 5 visible rows and top 0, row 7 gives top 3, so that it
  // becomes the last whole row.
  void EnsureVisible(int row) {
    if (row < top) {
      SetTop(row);
    } else if (row > std::int64_t{top} + VisibleRows() - 1) {
      SetTop(std::int64_t{row} - VisibleRows() + 1);
    }
  }

  // Makes `target` current as a click or a key with these modifiers does, and tells whether
  // the current row changed.
  bool MoveTo(std::int64_t target, Qt::KeyboardModifiers modifiers) {
    if (count == 0) return false;
    const int row = static_cast<int>(std::clamp<std::int64_t>(target, 0, count - 1));
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (shift) {
      // A Shift move with no anchor starts from the current row, or from the target itself when
      // there is none.
      if (anchor < 0) anchor = current >= 0 ? current : row;
      if (!ctrl) base.Clear();
      // Starts again from `base` at each step, so a range can shrink: anchored at 3, extended to 8
      // and taken back to 5, it leaves 3 to 5 selected. Without Ctrl `base` was just emptied, so
      // the range replaces everything else.
      selection = base;
      selection.Add(anchor, row);
    } else if (!ctrl) {
      SelectOnly(row);
    }
    // Ctrl alone moves the focus rectangle and leaves the selection as it is.
    const bool moved = row != current;
    current = row;
    EnsureVisible(row);
    viewport()->update();
    // Comes after EnsureVisible(), because a row out of view is not announced.
    if (moved) TellScreenReaderOfCurrent();
    return moved;
  }

  // A screen reader follows the current row and reads it.
  void TellScreenReaderOfCurrent() {
    if (!QAccessible::isActive() || !hasFocus() || current < top || current >= top + RowsInView()) return;
    QAccessibleEvent event(this, QAccessible::Focus);
    // The child index counts from the first row shown, as Accessible::child() does: row 57 with
    // top 50 is child 7.
    event.setChild(current - top);
    QAccessible::updateAccessibility(&event);
  }

  void ForgetAccessibleRows();

  // Sets the anchor but not `current`, which the caller must set if it changes.
  void SelectOnly(int row) {
    selection.Clear();
    selection.Add(row, row);
    base.Clear();
    anchor = row;
  }

  // Needs a current row. The result is saved in `base`, so that a later Ctrl+Shift range is added
  // to it instead of replacing it.
  void ToggleCurrent() {
    selection.Toggle(current);
    base = selection;
    anchor = current;
    viewport()->update();
  }

  // Called last by the input handlers, once selection and position are settled, since the handler
  // may read or replace them.
  void RaiseClick() {
    if (click) RunHandler(click);
  }

  // Brings the bar in line with count, height and top; call it after any of these changes. The
  // flag makes scrollContentsBy() ignore the signals that setRange() and setValue() cause
  // meanwhile, which would otherwise be taken for the user's scrolling.
  void UpdateScrollBar() {
    updatingBar_ = true;
    QScrollBar* bar = verticalScrollBar();
    const int maxTop = MaxTop();
    // A shorter list or a taller box may have lowered MaxTop() below the old position.
    top = std::clamp(top, 0, maxTop);
    const int barMax = std::min(maxTop, kScrollBarLimit);
    bar->setRange(0, barMax);
    bar->setSingleStep(1);
    // Beyond the limit the page shrinks in proportion: 40 visible rows become 20 units when maxTop
    // is about twice the limit. The 1 below keeps it from rounding to nothing.
    const std::int64_t page =
        maxTop > kScrollBarLimit ? std::int64_t{VisibleRows()} * kScrollBarLimit / maxTop : std::int64_t{VisibleRows()};
    bar->setPageStep(static_cast<int>(std::max<std::int64_t>(1, page)));
    bar->setValue(BarValueOf(top));
    updatingBar_ = false;
  }

  // Rows to the scroll bar's units and back; the two agree at both ends.
  int BarValueOf(int row) const {
    const int maxTop = MaxTop();
    if (maxTop <= kScrollBarLimit) return row;
    // Adding half the divisor rounds to the nearest unit, and row maxTop gives exactly the limit.
    // The product stays under 2^61, so 64 bits hold it.
    return static_cast<int>((std::int64_t{row} * kScrollBarLimit + maxTop / 2) / maxTop);
  }
  int RowOfBarValue(int value) const {
    const int maxTop = MaxTop();
    if (maxTop <= kScrollBarLimit) return value;
    return static_cast<int>((std::int64_t{value} * maxTop + kScrollBarLimit / 2) / kScrollBarLimit);
  }

  // Joins the rows in list order, whatever order they were selected in. An empty selection gives
  // an empty string; nullopt means too many rows, and is decided before any row's text is asked
  // for.
  std::optional<QString> SelectedText() const {
    if (selection.Count() > kMaxCopyRows) return std::nullopt;
    QString out;
    bool first = true;
    for (const RowRanges::Range& r : selection.Ranges()) {
      // A 64-bit counter, so that stepping past a last row equal to the largest int ends the loop
      // instead of overflowing.
      for (std::int64_t row = r.first; row <= r.last; ++row) {
        if (!first) out += u'\n';
        first = false;
        if (text) out += text(static_cast<int>(row));
      }
    }
    return out;
  }

  void Copy() {
    // Leaves the clipboard as it was when nothing is selected.
    if (selection.IsEmpty()) return;
    const std::optional<QString> copied = SelectedText();
    if (!copied) {
      const QLocale locale(QLocale::Japanese, QLocale::Japan);
      MsgBox(QStringLiteral("選択されている行が多すぎるため、コピーできません。\r\n"
                            "一度にコピーできるのは %1 行までです（選択されているのは %2 行です）。")
                 .arg(locale.toString(kMaxCopyRows), locale.toString(static_cast<qlonglong>(selection.Count()))),
             MsgButtons::Ok, MsgIcon::Exclamation);
      return;
    }
    QGuiApplication::clipboard()->setText(*copied);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(viewport());
    if (count == 0) return;
    const int h = RowHeight();
    QStyleOptionViewItem every;
    InitOption(&every);
    every.features |= QStyleOptionViewItem::HasDisplay;
    every.palette.setCurrentColorGroup(isEnabled() ? QPalette::Normal : QPalette::Disabled);
    const QRect area = event->rect();
    // Only rows that meet the exposed area are drawn: with top 10, rows of 18 pixels and an area
    // from y = 40 to 75, these are rows 12 to 14.
    const std::int64_t firstRow = std::int64_t{top} + std::max(0, area.top()) / h;
    const std::int64_t lastRow = std::min<std::int64_t>(count - 1, std::int64_t{top} + std::max(0, area.bottom()) / h);
    // With no current row the focus rectangle marks where the keys start: the first row shown.
    const int focusRow = hasFocus() ? (current >= 0 ? current : top) : -1;
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
      QStyleOptionViewItem option = every;
      option.rect = QRect(0, static_cast<int>((row - top) * h), viewport()->width(), h);
      option.text = text ? text(static_cast<int>(row)) : QString();
      if (selection.Contains(static_cast<int>(row))) option.state |= QStyle::State_Selected;
      if (row == focusRow) option.state |= QStyle::State_HasFocus;
      style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, this);
    }
  }

  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    // A taller box can pull the top row back: 100 rows at top 95 with 5 visible move to top 90
    // when 10 fit.
    UpdateScrollBar();
  }

  void changeEvent(QEvent* event) override {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
      case QEvent::FontChange:
      case QEvent::StyleChange:
        // Cleared before UpdateScrollBar(), which measures the row height anew to find how many
        // rows fit.
        rowHeight_ = 0;
        UpdateScrollBar();
        viewport()->update();
        break;
      case QEvent::ActivationChange:
      case QEvent::EnabledChange:
      case QEvent::PaletteChange: viewport()->update(); break;
      default: break;
    }
  }

  void focusInEvent(QFocusEvent* event) override {
    QAbstractScrollArea::focusInEvent(event);
    // Both the focus rectangle and the active look of the rows depend on the focus, so gaining or
    // losing it repaints them.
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
    // The comparison protects the exact row where several share one unit. With maxTop 2147483607,
    // rows 3 and 4 both have value 2, and value 2 converts back to row 4; without the test, row 3
    // would jump to 4.
    if (value != BarValueOf(top)) top = std::clamp(RowOfBarValue(value), 0, MaxTop());
    viewport()->update();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      Copy();
      return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
      if (count > 0) {
        // The current row and the anchor stay where they are, and no click is raised.
        selection.Clear();
        selection.Add(0, count - 1);
        base = selection;
        viewport()->update();
      }
      return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp && key != Qt::Key_PageDown &&
        key != Qt::Key_Home && key != Qt::Key_End && key != Qt::Key_Space) {
      // Passes other keys on to the parent widget, so that the window can still act on them.
      event->ignore();
      return;
    }
    if (count == 0) return;
    // Home and End are let through because their targets do not depend on a current row.
    if (current < 0 && key != Qt::Key_Home && key != Qt::Key_End) {
      // Nothing current yet: the first key selects the row the focus rectangle marks.
      if (MoveTo(top, Qt::NoModifier)) RaiseClick();
      return;
    }
    const int page = VisibleRows();
    // 64-bit, so that a step before the first row or past the largest int reaches MoveTo() intact
    // and is clamped there.
    std::int64_t target = current;
    switch (key) {
      case Qt::Key_Up: target -= 1; break;
      case Qt::Key_Down: target += 1; break;
      case Qt::Key_PageUp:
        // The list turns a page with the current row, which keeps its place in the box.
        SetTop(std::int64_t{top} - page);
        target -= page;
        break;
      case Qt::Key_PageDown:
        // With 5 visible rows, top 10 and current 12 become 15 and 17. Near the end the top stops
        // at MaxTop() while the current row still moves on to the last one.
        SetTop(std::int64_t{top} + page);
        target += page;
        break;
      case Qt::Key_Home: target = 0; break;
      case Qt::Key_End: target = count - 1; break;
      case Qt::Key_Space:
        // Ctrl+Space toggles the current row and Space alone selects just that row; neither moves
        // it, and neither raises a click.
        if (modifiers & Qt::ControlModifier) {
          ToggleCurrent();
        } else {
          SelectOnly(current);
          viewport()->update();
        }
        return;
    }
    // Raised only when the current row changed, so Up on the first row is silent, whereas Ctrl
    // with an arrow raises it although the selection stays.
    if (MoveTo(target, modifiers)) RaiseClick();
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // Reset first, so that a press on the blank space below the last row cannot start a drag.
    dragging_ = false;
    const int row = RowAt(event->position().y());
    if (row < 0) return;
    // Other modifier bits are masked off so that the exact comparison with Ctrl below holds.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (modifiers == Qt::ControlModifier) {
      // ToggleCurrent() works on `current`, so it is set first. A Ctrl click starts no drag.
      current = row;
      ToggleCurrent();
      EnsureVisible(row);
      RaiseClick();
      return;
    }
    // Kept for the whole drag: one begun with Ctrl+Shift goes on adding to `base`, even if the
    // keys are let go.
    dragModifiers_ = modifiers;
    dragging_ = true;
    MoveTo(row, modifiers);
    RaiseClick();  // a click on the current row counts too
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton) || count == 0) return;
    // Dragging past the top or bottom edge scrolls a row at a time.
    const double y = event->position().y();
    std::int64_t row;
    if (y < 0) {
      // One row beyond the view is enough, as MoveTo() clamps it to the list and scrolls it into
      // sight.
      row = std::int64_t{top} - 1;
    } else if (y >= viewport()->height()) {
      row = std::int64_t{top} + VisibleRows();
    } else {
      row = std::int64_t{top} + static_cast<int>(y) / RowHeight();
    }
    // Shift is added so that the selection stretches from the anchor the press set or kept.
    if (MoveTo(row, dragModifiers_ | Qt::ShiftModifier)) RaiseClick();
  }

  void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

  void wheelEvent(QWheelEvent* event) override {
    // A notch is 120; fine-grained wheels and touchpads send parts of one.
    wheelRemainder_ += event->angleDelta().y();
    // Division truncates toward zero and the rest keeps its sign: three events of -50 add up to
    // -150, which gives one notch down and leaves -30.
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    // A positive notch turns the wheel away from the user, toward earlier rows, hence the
    // subtraction. The current row and the selection do not change.
    if (notches != 0) SetTop(std::int64_t{top} - std::int64_t{notches} * QApplication::wheelScrollLines());
    event->accept();
  }

 private:
  class Accessible;
  class RowAccessible;
  static void InstallAccessibleFactory();

  void InitOption(QStyleOptionViewItem* option) const {
    // As a list view prepares its items, so the rows look the same.
    option->initFrom(this);
    // The widget's own state is copied above, so without this every row would look hovered while
    // the mouse is over the list.
    option->state &= ~QStyle::State_MouseOver;
    option->font = font();
    if (!hasFocus()) option->state &= ~QStyle::State_Active;
    // paintEvent() gives the focus state back to a single row.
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

  // Gives -1 above the list and below its last row. The sign is tested first because the cast
  // truncates: y = -0.5 would otherwise count as the first row.
  int RowAt(double y) const {
    if (y < 0) return -1;
    const std::int64_t row = std::int64_t{top} + static_cast<int>(y) / RowHeight();
    return row < count ? static_cast<int>(row) : -1;
  }

  void BarAction(int action) {
    // While the bar counts rows Qt's own steps are right. Beyond that one unit is several rows,
    // and the arrows and the trough still step by a row and by a page of rows.
    if (MaxTop() <= kScrollBarLimit) return;
    // Steps from the exact top row, not from the bar's value, which may stand for several rows.
    std::int64_t wanted = top;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: wanted += 1; break;
      case QAbstractSlider::SliderSingleStepSub: wanted -= 1; break;
      case QAbstractSlider::SliderPageStepAdd: wanted += VisibleRows(); break;
      case QAbstractSlider::SliderPageStepSub: wanted -= VisibleRows(); break;
      // Drags and other moves are left to scrollContentsBy().
      default: return;
    }
    top = static_cast<int>(std::clamp<std::int64_t>(wanted, 0, MaxTop()));
    // Called before the bar takes its new value: this position becomes that value.
    verticalScrollBar()->setSliderPosition(BarValueOf(top));
    // Needed here because a one-row step may leave the bar's rounded value unchanged, and then
    // scrollContentsBy() is not called.
    viewport()->update();
  }

  mutable int rowHeight_ = 0;
  // Set while UpdateScrollBar() changes the bar itself.
  bool updatingBar_ = false;
  bool dragging_ = false;
  Qt::KeyboardModifiers dragModifiers_;
  int wheelRemainder_ = 0;
};

// ---------------------------------------------------------------------------------------------
// What a screen reader sees: a list whose items are the rows in view, each named by its text, so
// that the cost stays that of the rows shown. Item i is row TopIndex() + i.

class VirtualListBox::Area::RowAccessible : public QAccessibleInterface {
 public:
  RowAccessible(Area* area, int row) : area_(area), row_(row) {}

  int Row() const { return row_; }

  // An interface can outlive its row or the whole widget; the QPointer turns null in the latter
  // case, and the other methods check before using it.
  bool isValid() const override { return area_ && row_ < area_->count; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return area_ ? area_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return area_ ? QAccessible::queryAccessibleInterface(area_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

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
    state.selected = area_->selection.Contains(row_);
    state.focused = area_->hasFocus() && area_->current == row_;
    // Possible for the current row, whose interface is available even when it has been scrolled
    // away.
    if (!InView()) {
      state.invisible = true;
      state.offscreen = true;
    }
    return state;
  }

  // In screen coordinates, from the same row height and top that paintEvent() uses; empty for a
  // row out of view.
  QRect rect() const override {
    if (!isValid() || !InView()) return {};
    const int h = area_->RowHeight();
    const QPoint corner = area_->viewport()->mapToGlobal(QPoint(0, (row_ - area_->top) * h));
    return QRect(corner, QSize(area_->viewport()->width(), h));
  }

 private:
  bool InView() const { return row_ >= area_->top && row_ < area_->top + area_->RowsInView(); }

  QPointer<Area> area_;
  int row_;
};

class VirtualListBox::Area::Accessible : public QAccessibleWidget {
 public:
  explicit Accessible(Area* area) : QAccessibleWidget(area, QAccessible::List) {}
  // Frees the row interfaces registered with Qt, which are not children that Qt would delete with
  // this one.
  ~Accessible() override { Forget(); }

  Area* TheArea() const { return static_cast<Area*>(widget()); }

  int childCount() const override { return TheArea()->RowsInView(); }
  QAccessibleInterface* child(int index) const override {
    const Area* area = TheArea();
    if (index < 0 || index >= area->RowsInView()) return nullptr;
    return Row(area->top + index);
  }
  // The reverse of child(): row 57 with top 50 gives 7, and a row no longer in view gives -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || child->parent() != this) return -1;
    const int row = static_cast<const RowAccessible*>(child)->Row();
    const Area* area = TheArea();
    return row >= area->top && row < area->top + area->RowsInView() ? row - area->top : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The point comes in screen coordinates; only its height decides the row.
    const int row = TheArea()->RowAt(TheArea()->viewport()->mapFromGlobal(QPoint(x, y)).y());
    return row >= 0 ? Row(row) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const Area* area = TheArea();
    if (!area->hasFocus() || area->current < 0) return nullptr;
    // Given even when the current row is out of view, unlike child().
    return Row(area->current);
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
    // Reusing the registered interface gives a row the same identity at each query.
    if (auto it = rows_.find(row); it != rows_.end()) return QAccessible::accessibleInterface(it->second);
    const Area* area = TheArea();
    // Sweeps only once the map has clearly outgrown the view, above 32 entries with 6 rows in
    // view, so that most new rows cost no sweep.
    if (rows_.size() > static_cast<std::size_t>(4 * area->RowsInView() + 8)) {
      std::erase_if(rows_, [area](const auto& entry) {
        const bool keep = entry.first == area->current ||
                          (entry.first >= area->top && entry.first < area->top + area->RowsInView());
        if (!keep) QAccessible::deleteAccessibleInterface(entry.second);
        return !keep;
      });
    }
    auto* item = new RowAccessible(const_cast<Area*>(area), row);
    // Registering hands the object to Qt's cache, so it must be freed through
    // deleteAccessibleInterface() with this id, never by a plain delete.
    rows_[row] = QAccessible::registerAccessibleInterface(item);
    return item;
  }

  mutable std::map<int, QAccessible::Id> rows_;
};

void VirtualListBox::Area::InstallAccessibleFactory() {
  // A function-local static installs the factory once per process, however many lists are made. It
  // returns null for other objects, leaving them to Qt's other factories.
  static const bool installed = [] {
    QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
      if (auto* area = dynamic_cast<Area*>(object)) return new Accessible(area);
      return nullptr;
    });
    return true;
  }();
  (void)installed;
}

void VirtualListBox::Area::ForgetAccessibleRows() {
  // The new contents have rows of their own: screen readers ask for them anew.
  static_cast<Accessible*>(QAccessible::queryAccessibleInterface(this))->Forget();
  // Sent after the old row interfaces are gone, so a query it triggers builds fresh ones.
  QAccessibleEvent event(this, QAccessible::ObjectReorder);
  QAccessible::updateAccessibility(&event);
}

// ---------------------------------------------------------------------------------------------
// VirtualListBox

VirtualListBox::VirtualListBox(ControlHost& host, QWidget* parent, const Design& design)
    : Control(host, new Area(parent), internal::CommonOf(design)),
      area_(static_cast<Area*>(Widget())),
      accessibleName_(design.accessibleName) {
  if (!accessibleName_.isEmpty()) SetAccessibleName(accessibleName_);
}

VirtualListBox::~VirtualListBox() = default;

void VirtualListBox::SetRows(int count, RowText text) {
  // Checked before anything changes, so a rejected call leaves the old rows in place.
  if (count < 0) throw RuntimeError(kErrInvalidCall);
  // The function is kept and called later, so whatever it refers to must live until the rows are
  // replaced or cleared. With no rows it is dropped at once.
  area_->Reset(count, count > 0 ? std::move(text) : RowText());
}

void VirtualListBox::Clear() { area_->Reset(0, {}); }

int VirtualListBox::ListCount() const { return area_->count; }

QString VirtualListBox::List(int row) const {
  // A row out of range gives an empty string here, whereas the setters throw.
  if (row < 0 || row >= area_->count || !area_->text) return {};
  return area_->text(row);
}

int VirtualListBox::ListIndex() const { return area_->current; }

void VirtualListBox::SetListIndex(int row) {
  // -1 is allowed and means no current row, which also clears the selection and the anchor.
  if (row < -1 || row >= area_->count) throw RuntimeError(kErrInvalidProperty);
  if (row < 0) {
    area_->selection.Clear();
    area_->base.Clear();
    area_->anchor = -1;
    area_->current = -1;
  } else {
    area_->SelectOnly(row);
    area_->current = row;
    area_->EnsureVisible(row);
    area_->TellScreenReaderOfCurrent();
  }
  area_->viewport()->update();
  // Raised even when the row is the same as before or -1. It is called directly, without
  // RunHandler(), so an exception from the handler reaches the caller.
  if (area_->click) area_->click();
}

int VirtualListBox::TopIndex() const { return area_->top; }

void VirtualListBox::SetTopIndex(int row) {
  // A row in the list but past the last full page is accepted and clamped: of 100 rows with 5
  // visible, 98 becomes 95. An empty list accepts any row from 0 up and stays at 0.
  if (row < 0 || (row >= area_->count && area_->count > 0)) throw RuntimeError(kErrInvalidProperty);
  area_->SetTop(row);
}

int VirtualListBox::VisibleRows() const { return area_->VisibleRows(); }

bool VirtualListBox::Selected(int row) const { return area_->selection.Contains(row); }

const RowRanges& VirtualListBox::Selection() const { return area_->selection; }

void VirtualListBox::SelectRange(int a, int b, bool keepOthers) {
  const int last = area_->count - 1;
  // On an empty list `last` is -1, so every call throws. The two ends may come in either order, as
  // Add() swaps them.
  if (a < 0 || b < 0 || a > last || b > last) throw RuntimeError(kErrInvalidProperty);
  if (!keepOthers) area_->selection.Clear();
  area_->selection.Add(a, b);
  // A later Ctrl+Shift range is added to this selection. The current row and the anchor stay, and
  // no click is raised.
  area_->base = area_->selection;
  area_->viewport()->update();
}

std::optional<QString> VirtualListBox::SelectedText() const { return area_->SelectedText(); }

void VirtualListBox::Copy() { area_->Copy(); }

void VirtualListBox::OnClick(Handler handler) { area_->click = std::move(handler); }

int VirtualListBox::RowHeight() const { return area_->RowHeight(); }

// The accessible name comes from the copy kept at construction; the other values are read from the
// control as it is now.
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
