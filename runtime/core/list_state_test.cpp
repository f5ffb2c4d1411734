// Tests of a long list's rows in view, current row and selection, and of the scroll bar's units.
#include "runtime/core/list_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rt {
namespace {

using Ranges = std::vector<RowRanges::Range>;

TEST(RowRanges, MergesSplitsAndCountsRanges) {
  RowRanges r;
  r.Add(9, 5);  // either order
  EXPECT_EQ(r.Ranges(), (Ranges{{5, 9}}));
  r.Add(11, 12);
  r.Add(10, 10);  // adjacent ranges become one
  EXPECT_EQ(r.Ranges(), (Ranges{{5, 12}}));
  r.Add(0, 1);
  r.Add(20, 30);
  r.Add(3, 22);  // swallows what it overlaps
  EXPECT_EQ(r.Ranges(), (Ranges{{0, 1}, {3, 30}}));
  r.Remove(10, 12);
  r.Toggle(2);
  r.Toggle(30);
  EXPECT_EQ(r.Ranges(), (Ranges{{0, 9}, {13, 29}}));
  EXPECT_EQ(r.Count(), 10 + 17);
  for (int row : {0, 9, 13, 29}) EXPECT_TRUE(r.Contains(row)) << row;
  for (int row : {-1, 10, 12, 30, INT_MAX}) EXPECT_FALSE(r.Contains(row)) << row;
  r.Remove(-5, 100);
  EXPECT_TRUE(r.IsEmpty());

  // At the ends of the int range nothing overflows, and the count needs 64 bits.
  r.Add(0, INT_MAX - 1);
  r.Add(INT_MAX, INT_MAX);
  EXPECT_EQ(r.Ranges(), (Ranges{{0, INT_MAX}}));
  EXPECT_EQ(r.Count(), std::int64_t{INT_MAX} + 1);
  r.Toggle(INT_MAX);
  r.Toggle(0);
  EXPECT_EQ(r.Ranges(), (Ranges{{1, INT_MAX - 1}}));
}

TEST(ListState, KeysClicksDragsAndTheWheelMoveTheCurrentRowAndShapeTheSelection) {
  using Key = ListState::Key;
  constexpr ListState::Modifiers none, shift{.shift = true}, ctrl{.ctrl = true}, both{.shift = true, .ctrl = true};
  ListState s;
  s.Reset(100);
  s.SetPage(10);
  struct Step {
    std::string what;
    std::function<bool()> act;  // true when the current row changed
    bool moved;
    int current;
    int top;
    Ranges selection;
  };
  // clang-format off
  const Step steps[] = {
      {"Down, nothing current", [&] { return s.Press(Key::Down, none); }, true, 0, 0, {{0, 0}}},
      {"Shift+PageDown", [&] { return s.Press(Key::PageDown, shift); }, true, 10, 10, {{0, 10}}},
      {"Down", [&] { return s.Press(Key::Down, none); }, true, 11, 10, {{11, 11}}},
      {"Ctrl+Down moves the focus only", [&] { return s.Press(Key::Down, ctrl); }, true, 12, 10, {{11, 11}}},
      {"Ctrl+Space", [&] { return s.Press(Key::Space, ctrl); }, false, 12, 10, {{11, 12}}},
      {"Ctrl+Shift+Down", [&] { return s.Press(Key::Down, both); }, true, 13, 10, {{11, 13}}},
      {"Space", [&] { return s.Press(Key::Space, none); }, false, 13, 10, {{13, 13}}},
      {"Up at the top of the box scrolls", [&] { s.SetTop(13); return s.Press(Key::Up, none); }, true, 12, 12, {{12, 12}}},
      {"PageUp near the start", [&] { return s.Press(Key::PageUp, none); }, true, 2, 2, {{2, 2}}},
      {"Home", [&] { return s.Press(Key::Home, none); }, true, 0, 0, {{0, 0}}},
      {"Up at the first row", [&] { return s.Press(Key::Up, none); }, false, 0, 0, {{0, 0}}},
      {"End", [&] { return s.Press(Key::End, none); }, true, 99, 90, {{99, 99}}},
      {"PageDown at the end", [&] { return s.Press(Key::PageDown, none); }, false, 99, 90, {{99, 99}}},
      {"click", [&] { return s.Click(92, none); }, true, 92, 90, {{92, 92}}},
      {"Shift+click", [&] { return s.Click(95, shift); }, true, 95, 90, {{92, 95}}},
      {"Ctrl+click toggles", [&] { return s.Click(93, ctrl); }, true, 93, 90, {{92, 92}, {94, 95}}},
      {"Ctrl+Shift+click adds from the toggled row", [&] { return s.Click(97, both); }, true, 97, 90, {{92, 97}}},
      {"Shift+click: the range from the anchor alone", [&] { return s.Click(91, shift); }, true, 91, 90, {{91, 93}}},
      {"click on the current row", [&] { return s.Click(91, none); }, false, 91, 90, {{91, 91}}},
      {"drag past the top edge", [&] { return s.DragTo(89, none); }, true, 89, 89, {{89, 91}}},
      {"wheel a notch down", [&] { s.Wheel(-120, 3); return false; }, false, 89, 90, {{89, 91}}},
      {"wheel half a notch up", [&] { s.Wheel(60, 3); return false; }, false, 89, 90, {{89, 91}}},
      {"and the other half", [&] { s.Wheel(60, 3); return false; }, false, 89, 87, {{89, 91}}},
      {"wheel far up", [&] { s.Wheel(50 * 120, 3); return false; }, false, 89, 0, {{89, 91}}},
      {"the program's row", [&] { s.SetCurrent(50); return false; }, false, 50, 41, {{50, 50}}},
      {"the program's range beside it", [&] { s.SelectRange(60, 55, true); return false; }, false, 50, 41, {{50, 50}, {55, 60}}},
      {"Ctrl+Shift+Down adds to the program's range", [&] { return s.Press(Key::Down, both); }, true, 51, 42, {{50, 51}, {55, 60}}},
      {"every row", [&] { s.SelectAll(); return false; }, false, 51, 42, {{0, 99}}},
      {"no row", [&] { s.SetCurrent(-1); return false; }, false, -1, 42, {}},
      {"Shift+End with nothing current", [&] { return s.Press(Key::End, shift); }, true, 99, 90, {{99, 99}}},
      {"a taller box shows the end", [&] { s.SetPage(20); return false; }, false, 99, 80, {{99, 99}}},
  };
  // clang-format on
  for (const Step& step : steps) {
    EXPECT_EQ(step.act(), step.moved) << step.what;
    EXPECT_EQ(s.Current(), step.current) << step.what;
    EXPECT_EQ(s.Top(), step.top) << step.what;
    EXPECT_EQ(s.Selection().Ranges(), step.selection) << step.what;
  }

  // New rows start afresh; an empty list takes keys and does nothing.
  s.Reset(0);
  EXPECT_EQ(s.Current(), -1);
  EXPECT_TRUE(s.Selection().IsEmpty());
  EXPECT_FALSE(s.Press(Key::Down, none));
  s.SelectAll();
  EXPECT_TRUE(s.Selection().IsEmpty());
}

TEST(ListState, TheScrollBarReachesEveryRowOfAHugeList) {
  struct Case {
    int count;
    int page;
    int barMaximum;
    int barPageStep;
  };
  const Case cases[] = {
      {5, 10, 0, 10},       // fewer rows than fit: nothing to scroll
      {1000, 10, 990, 10},  // the bar counts rows
      {ListState::kScrollBarLimit + 10, 10, ListState::kScrollBarLimit, 10},
      {INT_MAX, 10, ListState::kScrollBarLimit, 5},  // beyond, a unit of the bar is two rows
      {INT_MAX, 1, ListState::kScrollBarLimit, 1},   // and a page never less than one unit
  };
  for (const Case& c : cases) {
    ListState s;
    s.Reset(c.count);
    s.SetPage(c.page);
    const std::string what = std::to_string(c.count) + " rows by " + std::to_string(c.page);
    EXPECT_EQ(s.BarMaximum(), c.barMaximum) << what;
    EXPECT_EQ(s.BarPageStep(), c.barPageStep) << what;
    // Both ends of the bar are the ends of the list, and every value in between stands for a top
    // row that gives that value back.
    EXPECT_EQ(s.BarValueOf(0), 0) << what;
    EXPECT_EQ(s.BarValueOf(s.MaxTop()), s.BarMaximum()) << what;
    EXPECT_EQ(s.RowOfBarValue(s.BarMaximum()), s.MaxTop()) << what;
    for (int value : {0, 1, s.BarMaximum() / 3, s.BarMaximum() / 2, s.BarMaximum() - 1, s.BarMaximum()}) {
      if (value < 0) continue;
      EXPECT_EQ(s.BarValueOf(s.RowOfBarValue(value)), value) << what << ", value " << value;
    }
    s.SetTop(std::int64_t{INT_MAX} + 5);  // as near the top as the end allows
    EXPECT_EQ(s.Top(), s.MaxTop()) << what;
    EXPECT_EQ(s.MaxTop(), std::max(0, c.count - c.page)) << what;
  }
}

}  // namespace
}  // namespace rt
