// Tests of the choice of the label that names a control for a screen reader, by places.
#include "runtime/core/label_places.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace rt {
namespace {

TEST(LabelPlaces, TheLabelBeforeAControlNamesIt) {
  struct Case {
    const char* what;
    Place control;
    std::vector<Place> labels;
    std::vector<Place> others;  // the other controls that need a label
    std::optional<std::size_t> expected;
  };
  // A text box 855 x 270 at 600, 600 unless a case says otherwise.
  const Place box{600, 600, 855, 270};
  // clang-format off
  const Case cases[] = {
      {"no label", box, {}, {}, std::nullopt},
      {"on its left", box, {{120, 600, 360, 180}}, {}, 0},
      {"on its left, reaching 60 twips into it", box, {{120, 600, 540, 180}}, {}, 0},
      {"reaching further in", box, {{120, 600, 541, 180}}, {}, std::nullopt},
      {"on its right", box, {{1560, 600, 360, 180}}, {}, std::nullopt},
      {"on its left, on another line", box, {{120, 900, 360, 180}}, {}, std::nullopt},
      {"the nearer of two on its left", box, {{0, 600, 100, 180}, {120, 600, 360, 180}}, {}, 1},
      {"above it", box, {{600, 300, 855, 180}}, {}, 0},
      {"above it, reaching into its line", box, {{600, 300, 855, 360}}, {}, 0},
      {"above it, reaching further", box, {{600, 300, 855, 361}}, {}, std::nullopt},
      {"600 twips above it", box, {{600, -180, 855, 180}}, {}, std::nullopt},
      {"just under 600 twips above it", box, {{600, -179, 855, 180}}, {}, 0},
      {"above, beside its column", box, {{1500, 300, 855, 180}}, {}, std::nullopt},
      {"the lower of two above", box, {{600, 0, 855, 180}, {600, 300, 855, 180}}, {}, 1},
      {"on its left before one above", box, {{600, 300, 855, 180}, {120, 600, 360, 180}}, {}, 1},
      // A label with a box of its own on its right names that box, not the one below.
      {"above, with a box on its right", box, {{600, 300, 360, 180}}, {{1000, 300, 855, 270}}, std::nullopt},
      {"above, with a box far on its right", box, {{600, 300, 360, 180}}, {{1560, 300, 855, 270}}, 0},
      {"above, with a box on its left", box, {{600, 300, 360, 180}}, {{0, 300, 500, 270}}, 0},
      {"above, with a box on another line", box, {{600, 300, 360, 180}}, {{1000, 0, 855, 270}}, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<Place> needingLabels = c.others;
    needingLabels.push_back(c.control);
    EXPECT_EQ(NamingLabel(c.control, c.labels, needingLabels), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace rt
