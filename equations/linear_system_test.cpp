// Tests of the system's size, matrix, letters, box numbers and result text.
#include "equations/linear_system.h"

#include "runtime/core/runtime_error.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace pelvaro {
namespace {

// Tables of inputs and expected values pin down how typed text becomes a count or a matrix entry,
// and small matrices check the result text and the index bounds. In the count table the range
// applies before rounding: "1.0000001e1" reads as 10.000001 and is refused although it would round
// to 10.
TEST(UnknownCountFromAnswer, AcceptsTwoToTenAfterRoundingHalvesToEven) {
  struct Case {
    QString answer;
    std::optional<int> count;
  };
  // clang-format off
  const Case cases[] = {
      {"2", 2}, {"10", 10}, {"1.5", 2}, {"2.5", 2}, {"3.5", 4}, {"9.5", 10}, {"  3", 3}, {"３", 3},
      {"3abc", 3}, {"2e0", 2}, {"1.0000001e1", std::nullopt},
      // refused: out of range as read, strictly between 1 and 1.5, no number, too large a number
      {"1", std::nullopt}, {"0", std::nullopt}, {"-3", std::nullopt}, {"11", std::nullopt},
      {"10.5", std::nullopt}, {"10.0001", std::nullopt}, {"1.2", std::nullopt}, {"1.4999999", std::nullopt},
      {"abc", std::nullopt}, {"", std::nullopt}, {"1e400", std::nullopt}, {"-1e400", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::optional<std::uint8_t> got = UnknownCountFromAnswer(c.answer);
    EXPECT_EQ(got.has_value(), c.count.has_value()) << c.answer.toStdString();
    // Dereferencing an empty optional is undefined, so the values are compared only when both
    // exist; a mismatch in presence is already reported by the line above.
    if (got && c.count) {
      EXPECT_EQ(*got, *c.count) << c.answer.toStdString();
    }
  }
}

TEST(EntryFromText, ReadsTheLeadingNumberAndMarksOverflowAsNotANumber) {
  struct Case {
    QString text;
    double value;
  };
  const Case cases[] = {{"3", 3}, {"3abc", 3}, {"", 0}, {"x", 0}, {" -2.5", -2.5}, {"１e２", 100}, {"1e-400", 0}};
  for (const Case& c : cases) EXPECT_EQ(EntryFromText(c.text), c.value) << c.text.toStdString();
  // NaN equals nothing, itself included, so these two cannot join the EXPECT_EQ table; "1e-400"
  // can, since it underflows to 0.
  EXPECT_TRUE(std::isnan(EntryFromText(u"1e400")));
  EXPECT_TRUE(std::isnan(EntryFromText(u"-1e400")));
}

TEST(ResultText, ListsEveryUnknownWithATrailingSeparator) {
  AugmentedMatrix two(2);
  two(1, 3) = 2;
  two(2, 3) = 1;
  EXPECT_EQ(ResultText(two), QStringLiteral("a=2, b=1, "));

  AugmentedMatrix ten(10);
  // Chosen for their text: 1e15 and 1e-5 need an exponent, and -0.0 must lose its sign.
  const double values[] = {-0.5, 0.1, 1e15, 1e-5, -0.0, 1.0 / 3, 7, 8, 9, -10};
  for (int i = 1; i <= 10; ++i) ten(i, 11) = values[i - 1];
  EXPECT_EQ(ResultText(ten),
            QStringLiteral("a=-0.5, b=0.1, c=1E+15, d=1E-05, e=0, f=0.333333333333333, g=7, h=8, i=9, j=-10, "));
}

TEST(AugmentedMatrix, StartsAtZeroAndRefusesIndexesOutsideIt) {
  AugmentedMatrix m(3);
  for (int r = 0; r <= 3; ++r) {
    for (int c = 0; c <= 4; ++c) EXPECT_EQ(m(r, c), 0) << r << "," << c;
  }
  m(3, 4) = 5;
  EXPECT_EQ(m(3, 4), 5);
  // Each pair breaks one bound by one step. With three unknowns a row holds five cells, so (0, 5)
  // would land on offset 5, the cell of (1, 0), if only the total size were checked.
  const std::pair<int, int> outside[] = {{-1, 0}, {4, 0}, {0, -1}, {0, 5}};
  for (const auto& [r, c] : outside) {
    try {
      m(r, c) = 1;
      ADD_FAILURE() << r << "," << c << " was accepted";
    } catch (const rt::RuntimeError& error) {
      EXPECT_EQ(error.Number(), rt::kErrSubscript);
    }
  }
}

}  // namespace
}  // namespace pelvaro
