// Which rows of a long list are in view, which one is current and which are selected, as the keys,
// the mouse and the wheel change them. No Qt beyond the core, no widgets: the list box paints
// and the screen reader reads what this holds.
#pragma once

#include <cstdint>
#include <vector>

namespace rt {

// A set of rows held as sorted, disjoint, non-adjacent ranges, so that a selection of every row
// of a huge list is one range and not two billion flags.
//   RowRanges r;  r.Add(5, 9);  r.Toggle(7);   // {5-6, 8-9}: Count() == 4, Contains(7) == false
class RowRanges {
 public:
  struct Range {
    int first;
    int last;  // inclusive
    bool operator==(const Range&) const = default;
  };

  void Clear() { ranges_.clear(); }
  // Adds or removes the rows between a and b, both included, in either order.
  void Add(int a, int b);
  void Remove(int a, int b);
  void Toggle(int row);
  bool Contains(int row) const;
  bool IsEmpty() const { return ranges_.empty(); }
  // How many rows the set holds (up to 2^31 - 1, so 64 bits for sums of them).
  std::int64_t Count() const;
  const std::vector<Range>& Ranges() const { return ranges_; }

 private:
  std::vector<Range> ranges_;
};

// A list of Count() rows, counted from 0, in a box that shows Page() whole rows from Top(). The
// current row (the one with the focus rectangle) is -1 until a key, a click or the program makes
// one current. Shift extends the selection from the anchor, Ctrl moves the current row alone, and
// Ctrl with Shift adds the range from the anchor to the selection as it was when the anchor was set.
//   ListState s;  s.Reset(100);  s.SetPage(10);
//   s.Click(2, {});  s.Click(5, {.shift = true});   // rows 2-5 selected, 5 current
//   s.Press(ListState::Key::PageDown, {});          // row 15 current and alone, rows 10-19 in view
class ListState {
 public:
  enum class Key { Up, Down, PageUp, PageDown, Home, End, Space };
  struct Modifiers {
    bool shift = false;
    bool ctrl = false;
  };

  // The scroll bar counts rows while the list fits in this range, and proportionally beyond it.
  // Qt adds values, page steps and ranges of a slider in int in places; keeping the range under
  // 2^30 keeps every such sum inside int, whatever the number of rows.
  static constexpr int kScrollBarLimit = 1 << 30;

  // New contents of `count` rows: nothing selected, no row current, the first row at the top.
  void Reset(int count);
  // How many whole rows the box shows now (at least 1); the top row moves up if the end of the
  // list would otherwise leave the box part empty.
  void SetPage(int rows);

  int Count() const { return count_; }
  int Page() const { return page_; }
  int Top() const { return top_; }
  int Current() const { return current_; }
  const RowRanges& Selection() const { return selection_; }
  // The last row that can be shown first: the end of the list fills the box.
  int MaxTop() const;

  // Shows `row` first, or as near the top as the ends of the list allow.
  void SetTop(std::int64_t row);

  // A key press; true when it made another row current.
  bool Press(Key key, Modifiers modifiers);
  // A press of the mouse on a row in the list; true when it made another row current.
  bool Click(int row, Modifiers modifiers);
  // The pointer dragged to `row` (which may lie beyond the rows in view, or the list) with the
  // button still down since a Click with these modifiers; true when another row became current.
  bool DragTo(std::int64_t row, Modifiers modifiers);
  // The wheel turned by `angleDelta` eighths of a degree (a notch is 120; fine wheels and touch
  // pads send parts of one, which add up), `linesPerNotch` rows a notch. Up is positive.
  void Wheel(int angleDelta, int linesPerNotch);

  // The program's choices: `row` current and the only one selected and in view, or with -1 none
  // current and nothing selected; every row; the rows between a and b, with the others or alone.
  void SetCurrent(int row);
  void SelectAll();
  void SelectRange(int a, int b, bool keepOthers);

  // The scroll bar's range, page step and value for the present rows, and the top row a value
  // of the bar stands for; the two agree at both ends.
  int BarMaximum() const;
  int BarPageStep() const;
  int BarValueOf(int row) const;
  int RowOfBarValue(int value) const;

 private:
  bool MoveTo(std::int64_t target, Modifiers modifiers);
  void SelectOnly(int row);
  void ToggleCurrent();
  void ScrollIntoView(int row);

  int count_ = 0;
  int page_ = 1;
  int top_ = 0;
  int current_ = -1;
  int anchor_ = -1;
  RowRanges selection_;
  RowRanges base_;  // the selection when the anchor was set: Ctrl+Shift adds a range to it
  int wheelRemainder_ = 0;
};

}  // namespace rt
