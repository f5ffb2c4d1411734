// The rows in view, the current row and the selection of a long list, and the scroll bar's units.
#include "runtime/core/list_state.h"

#include <algorithm>

namespace rt {

// ---------------------------------------------------------------------------------------------
// RowRanges

void RowRanges::Add(int a, int b) {
  if (a > b) std::swap(a, b);
  // The ranges that touch or overlap [a, b] merge with it into one.
  auto first = std::lower_bound(ranges_.begin(), ranges_.end(), a,
                                [](const Range& r, int row) { return std::int64_t{r.last} + 1 < row; });
  // Walks over each range that touches or overlaps, widening a and b. With {5-9} and {11-12},
  // adding row 10 takes in both and leaves {5-12}. The sum is 64-bit because b may be the largest
  // int.
  auto last = first;
  while (last != ranges_.end() && last->first <= std::int64_t{b} + 1) {
    a = std::min(a, last->first);
    b = std::max(b, last->last);
    ++last;
  }
  // erase returns the place where the merged range belongs, so the vector stays sorted without
  // another search.
  first = ranges_.erase(first, last);
  ranges_.insert(first, Range{a, b});
}

void RowRanges::Remove(int a, int b) {
  if (a > b) std::swap(a, b);
  std::vector<Range> kept;
  // One removal can split at most one range in two, hence room for one more.
  kept.reserve(ranges_.size() + 1);
  for (const Range& r : ranges_) {
    if (r.last < a || r.first > b) {
      kept.push_back(r);
      continue;
    }
    // Neither a - 1 nor b + 1 can overflow, since each is computed only when the range reaches
    // past that end.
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

bool RowRanges::Contains(int row) const {
  // The ranges are sorted and disjoint, so only the first one ending at or after the row can hold
  // it.
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), row, [](const Range& r, int x) { return r.last < x; });
  return it != ranges_.end() && it->first <= row;
}

std::int64_t RowRanges::Count() const {
  std::int64_t count = 0;
  for (const Range& r : ranges_) count += std::int64_t{r.last} - r.first + 1;
  return count;
}

// ---------------------------------------------------------------------------------------------
// ListState

void ListState::Reset(int count) {
  count_ = count;
  selection_.Clear();
  base_.Clear();
  anchor_ = -1;
  current_ = -1;
  top_ = 0;
  wheelRemainder_ = 0;
}

void ListState::SetPage(int rows) {
  page_ = std::max(1, rows);
  top_ = std::clamp(top_, 0, MaxTop());
}

int ListState::MaxTop() const { return std::max(0, count_ - page_); }

void ListState::SetTop(std::int64_t row) { top_ = static_cast<int>(std::clamp<std::int64_t>(row, 0, MaxTop())); }

void ListState::ScrollIntoView(int row) {
  if (row < top_) {
    SetTop(row);
  } else if (row > std::int64_t{top_} + page_ - 1) {
    SetTop(std::int64_t{row} - page_ + 1);
  }
}

// Keys, drags and clicks without Ctrl alone end here. The target is 64-bit and may lie outside the
// list; it is clamped before it is narrowed.
bool ListState::MoveTo(std::int64_t target, Modifiers modifiers) {
  if (count_ == 0) return false;
  const int row = static_cast<int>(std::clamp<std::int64_t>(target, 0, count_ - 1));
  if (modifiers.shift) {
    if (anchor_ < 0) anchor_ = current_ >= 0 ? current_ : row;
    // Shift without Ctrl also forgets the earlier rows, so a later Ctrl+Shift does not bring them
    // back.
    if (!modifiers.ctrl) base_.Clear();
    // Rebuilding from base_ each time lets the range shrink: with the anchor at 92, Shift to 97
    // and then to 95 leaves 92-95.
    selection_ = base_;
    selection_.Add(anchor_, row);
  } else if (!modifiers.ctrl) {
    SelectOnly(row);
  }
  // Ctrl alone moves the focus rectangle and leaves the selection as it is.
  const bool moved = row != current_;
  current_ = row;
  ScrollIntoView(row);
  return moved;
}

void ListState::SelectOnly(int row) {
  selection_.Clear();
  selection_.Add(row, row);
  base_.Clear();
  anchor_ = row;
}

// Needs a current row. The row becomes the anchor even when the toggle deselects it.
void ListState::ToggleCurrent() {
  selection_.Toggle(current_);
  base_ = selection_;
  anchor_ = current_;
}

bool ListState::Press(Key key, Modifiers modifiers) {
  if (count_ == 0) return false;
  // Home and End have fixed targets, so they work without a current row.
  if (current_ < 0 && key != Key::Home && key != Key::End) {
    // Nothing current yet: the first key selects the row the focus rectangle marks, the first shown.
    return MoveTo(top_, {});
  }
  std::int64_t target = current_;
  switch (key) {
    case Key::Up: target -= 1; break;
    case Key::Down: target += 1; break;
    case Key::PageUp:
      // The list turns a page with the current row, which keeps its place in the box.
      SetTop(std::int64_t{top_} - page_);
      target -= page_;
      break;
    case Key::PageDown:
      SetTop(std::int64_t{top_} + page_);
      target += page_;
      break;
    case Key::Home: target = 0; break;
    case Key::End: target = count_ - 1; break;
    case Key::Space:
      if (modifiers.ctrl)
        ToggleCurrent();
      else
        SelectOnly(current_);
      return false;
  }
  return MoveTo(target, modifiers);
}

bool ListState::Click(int row, Modifiers modifiers) {
  if (modifiers.ctrl && !modifiers.shift) {
    const bool moved = row != current_;
    // Set first, because ToggleCurrent toggles and anchors at current_. This branch does not
    // clamp, so the row must be in the list.
    current_ = row;
    ToggleCurrent();
    ScrollIntoView(row);
    return moved;
  }
  return MoveTo(row, modifiers);
}

bool ListState::DragTo(std::int64_t row, Modifiers modifiers) {
  // Shift makes the drag a range from the anchor the click set; Ctrl is kept so that base_ still
  // counts.
  modifiers.shift = true;
  return MoveTo(row, modifiers);
}

void ListState::Wheel(int angleDelta, int linesPerNotch) {
  wheelRemainder_ += angleDelta;
  // Division truncates toward zero, so the remainder keeps its sign: -150 gives one notch down and
  // leaves -30.
  const int notches = wheelRemainder_ / 120;
  wheelRemainder_ -= notches * 120;
  if (notches != 0) SetTop(std::int64_t{top_} - std::int64_t{notches} * linesPerNotch);
}

void ListState::SetCurrent(int row) {
  if (row < 0) {
    selection_.Clear();
    base_.Clear();
    anchor_ = -1;
    current_ = -1;
    return;
  }
  SelectOnly(row);
  current_ = row;
  ScrollIntoView(row);
}

void ListState::SelectAll() {
  if (count_ == 0) return;
  selection_.Clear();
  selection_.Add(0, count_ - 1);
  base_ = selection_;
}

// The anchor and the current row stay as they are; saving the result in base_ lets Ctrl+Shift add
// to it.
void ListState::SelectRange(int a, int b, bool keepOthers) {
  if (!keepOthers) selection_.Clear();
  selection_.Add(a, b);
  base_ = selection_;
}

int ListState::BarMaximum() const { return std::min(MaxTop(), kScrollBarLimit); }

int ListState::BarPageStep() const {
  const int maxTop = MaxTop();
  // With 2^31 - 1 rows, a page of 10 becomes 5 units, and a page of 1 comes to 0, which the next
  // line raises to 1.
  const std::int64_t page = maxTop > kScrollBarLimit ? std::int64_t{page_} * kScrollBarLimit / maxTop : page_;
  return static_cast<int>(std::max<std::int64_t>(1, page));
}

int ListState::BarValueOf(int row) const {
  const int maxTop = MaxTop();
  if (maxTop <= kScrollBarLimit) return row;
  // Adding half the divisor rounds to nearest. A unit here spans more than one row, so a value
  // turned into a row and back is unchanged. The product stays below 2^61.
  return static_cast<int>((std::int64_t{row} * kScrollBarLimit + maxTop / 2) / maxTop);
}

int ListState::RowOfBarValue(int value) const {
  const int maxTop = MaxTop();
  if (maxTop <= kScrollBarLimit) return value;
  return static_cast<int>((std::int64_t{value} * maxTop + kScrollBarLimit / 2) / kScrollBarLimit);
}

}  // namespace rt
