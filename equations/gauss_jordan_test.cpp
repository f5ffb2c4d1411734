// Tests of the elimination: exact small systems, row exchanges, systems without a unique
// solution, the pivot threshold on both sides, scaling, and overflow.
#include "equations/gauss_jordan.h"

#include "equations/linear_system.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

namespace pelvaro {
namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The augmented rows of a system, n rows of n + 1 numbers.
AugmentedMatrix MatrixOf(const std::vector<std::vector<double>>& rows) {
  const int n = static_cast<int>(rows.size());
  AugmentedMatrix m(n);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n + 1; ++c) m(r, c) = rows[r - 1][c - 1];
  }
  return m;
}

struct Case {
  const char* name;
  std::vector<std::vector<double>> rows;
  Elimination outcome;
  std::vector<double> solution;  // for Solved
  double tolerance;              // relative; 0 asks for the exact values
};

TEST(GaussJordan, SolvesOrRefusesAsTheSystemDeserves) {
  // clang-format off
  const Case cases[] = {
      {"2a + b = 5, a + b = 3", {{2, 1, 5}, {1, 1, 3}}, Elimination::Solved, {2, 1}, 0},
      {"zero in the first pivot place", {{0, 1, 2}, {1, 1, 3}}, Elimination::Solved, {1, 2}, 0},
      {"a pivot far below the others", {{1e-20, 1, 1}, {1, 1, 2}}, Elimination::Solved, {1, 1}, 0},
      {"a pivot just below 1/100 of its column", {{0.0099, 1, 1.0099}, {1, 1, 2}}, Elimination::Solved, {1, 1}, 1e-14},
      {"every row reversed", {{0, 0, 1, 3}, {0, 2, 0, 4}, {4, 0, 0, 8}}, Elimination::Solved, {2, 2, 3}, 0},
      {"three unknowns", {{1, 1, 1, 6}, {0, 2, 5, -4}, {2, 5, -1, 27}}, Elimination::Solved, {5, 3, -2}, 1e-15},
      {"a column of tiny coefficients", {{1e-20, 1, 3}, {2e-20, 3, 7}}, Elimination::Solved, {2e20, 1}, 1e-14},
      {"huge but representable", {{2e300, 1e300, 5e300}, {1e300, 1e300, 3e300}}, Elimination::Solved, {2, 1}, 1e-15},
      {"rows 2^-40 apart", {{1, 1, 2}, {1, 1 + 0x1p-40, 2 + 0x1p-40}}, Elimination::Solved, {1, 1}, 0},

      {"every box left at 1", {{1, 1, 1}, {1, 1, 1}}, Elimination::NoUniqueSolution, {}, 0},
      {"every box left at 1, three unknowns", {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}, Elimination::NoUniqueSolution, {}, 0},
      {"an unknown that appears nowhere", {{0, 1, 2}, {0, 3, 4}}, Elimination::NoUniqueSolution, {}, 0},
      {"every box empty", {{0, 0, 0}, {0, 0, 0}}, Elimination::NoUniqueSolution, {}, 0},
      {"dependent rows, consistent", {{1, 2, 3}, {2, 4, 6}}, Elimination::NoUniqueSolution, {}, 0},
      // Singular but for rounding: without the threshold these give "solutions" of rounding noise
      // (a = 1.35e16 for the first).
      {"0.1a + 0.3b = 1, 0.3a + 0.9b = 2", {{0.1, 0.3, 1}, {0.3, 0.9, 2}}, Elimination::NoUniqueSolution, {}, 0},
      {"decimal rows in arithmetic progression",
       {{0.1, 0.2, 0.3, 1}, {0.4, 0.5, 0.6, 1}, {0.7, 0.8, 0.9, 1}}, Elimination::NoUniqueSolution, {}, 0},
      {"1 to 9", {{1, 2, 3, 6}, {4, 5, 6, 15}, {7, 8, 9, 24}}, Elimination::NoUniqueSolution, {}, 0},
      {"rows one unit of eps apart", {{1, 1, 2}, {1, 1 + kEps, 2 + 2 * kEps}}, Elimination::NoUniqueSolution, {}, 0},
      {"rows 2^-42 apart", {{1, 1, 2}, {1, 1 + 0x1p-42, 2 + 0x1p-42}}, Elimination::NoUniqueSolution, {}, 0},
      {"a tiny column whose rows cancel", {{1e-20, 1, 0}, {3e-20, 3, 1}}, Elimination::NoUniqueSolution, {}, 0},

      {"a box beyond the double range", {{kNaN, 1, 1}, {1, 1, 2}}, Elimination::Overflow, {}, 0},
      {"an infinite constant", {{1, 1, kInf}, {1, 2, 2}}, Elimination::Overflow, {}, 0},
      {"a solution beyond the double range", {{1e-300, 0, 1e300}, {0, 1, 1}}, Elimination::Overflow, {}, 0},
      {"a clearing step beyond the double range", {{1, 1e308, 1}, {-1, 1e308, 1}}, Elimination::Overflow, {}, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AugmentedMatrix m = MatrixOf(c.rows);
    const int n = m.Unknowns();
    ASSERT_EQ(GaussJordan(m), c.outcome);
    if (c.outcome != Elimination::Solved) continue;
    for (int i = 1; i <= n; ++i) {
      const double want = c.solution[i - 1];
      if (c.tolerance == 0) {
        EXPECT_EQ(m(i, n + 1), want) << "unknown " << i;
      } else {
        EXPECT_NEAR(m(i, n + 1), want, c.tolerance * std::abs(want)) << "unknown " << i;
      }
    }
    // The coefficient part is reduced to the identity, and row 0 and column 0 are never touched.
    for (int r = 0; r <= n; ++r) {
      EXPECT_EQ(m(r, 0), 0);
      for (int k = 1; k <= n; ++k) EXPECT_EQ(m(r, k), r == k ? 1 : 0) << r << "," << k;
    }
    EXPECT_EQ(m(0, n + 1), 0);
  }
}

// The elimination as done by hand: the first nonzero entry is the pivot, only an exact zero
// counts as none.
std::string HandMethodText(AugmentedMatrix m) {
  const int n = m.Unknowns();
  for (int i = 1; i <= n; ++i) {
    int j = i;
    while (j <= n && m(j, i) == 0) ++j;
    if (j > n) return "refused";
    for (int c = 1; c <= n + 1; ++c) SwapValues(m(i, c), m(j, c));
    for (int c = n + 1; c >= i; --c) m(i, c) = m(i, c) / m(i, i);
    for (int r = 1; r <= n; ++r) {
      if (r == i || m(r, i) == 0) continue;
      const double f = m(r, i);
      for (int c = 1; c <= n + 1; ++c) m(r, c) = m(r, c) + m(i, c) * (-f);
    }
  }
  return ResultText(m).toStdString();
}

std::string OurText(AugmentedMatrix m) {
  return GaussJordan(m) == Elimination::Solved ? ResultText(m).toStdString() : "refused";
}

// Whole-number systems as users type them: the answer must read as the hand method's does, but
// for a few where its first nonzero entry is too small a pivot. Always taking the largest entry
// changed the text of 26 in 100 such systems at three unknowns and 56 at four.
TEST(GaussJordan, WholeNumberSystemsReadAsByHand) {
  // Exactly a = 480.5, b = -411.5, c = 38; with the largest entry as every pivot it read
  // a=480.500000000002, b=-411.500000000001, c=38.0000000000001.
  EXPECT_EQ(OurText(MatrixOf({{5, 5, -9, 3}, {-1, -1, 2, 7}, {7, 9, 9, 2}})), "a=480.5, b=-411.5, c=38, ");

  std::mt19937_64 engine(271828);
  struct Share {
    int n;
    double least;  // the share of systems whose text must agree
  };
  for (const Share share : {Share{2, 1.0}, Share{3, 0.995}, Share{4, 0.99}, Share{6, 0.96}, Share{10, 0.85}}) {
    constexpr int kSystems = 2000;
    int agree = 0;
    for (int k = 0; k < kSystems; ++k) {
      AugmentedMatrix m(share.n);
      for (int r = 1; r <= share.n; ++r) {
        for (int c = 1; c <= share.n + 1; ++c) m(r, c) = static_cast<int>(engine() % 19) - 9;
      }
      if (OurText(m) == HandMethodText(m)) ++agree;
    }
    std::printf("%d unknowns: %d of %d answers read as by hand\n", share.n, agree, kSystems);
    EXPECT_GE(agree, share.least * kSystems) << share.n << " unknowns";
  }
}

// Systems as a user types them (whole numbers, or decimals of up to two places) in which one
// equation is a combination of the others with small whole or half coefficients: singular in
// decimal, but rounded into binary and then eliminated they cancel only down to noise. Nearly
// all must be refused; with a margin of n * eps alone 1 to 8 in 100 were "solved".
TEST(GaussJordan, RefusesSingularSystemsTypedAsDecimals) {
  std::mt19937_64 engine(314159);
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(engine() % static_cast<std::uint64_t>(hi - lo + 1)); };
  int solved = 0;
  int total = 0;
  for (int n = 2; n <= 10; ++n) {
    for (int k = 0; k < 1500; ++k) {
      const bool decimals = k % 2 == 1;
      // Exact values in hundredths: entries and the dependent row's entries are whole numbers of them.
      std::vector<std::vector<std::int64_t>> rows(n - 1, std::vector<std::int64_t>(n + 1));
      for (auto& row : rows) {
        for (auto& v : row) v = decimals ? pick(-9999, 9999) : 100 * pick(-20, 20);
      }
      std::vector<std::int64_t> dependent(n + 1, 0);  // in two-hundredths: halves times hundredths
      for (const auto& row : rows) {
        const int halves = pick(-6, 6);
        for (int c = 0; c <= n; ++c) dependent[c] += halves * row[c];
      }
      if (k % 4 < 2) dependent[n] += 200;  // half of them inconsistent, half with many solutions
      const int at = pick(0, n - 1);
      AugmentedMatrix m(n);
      for (int r = 0, from = 0; r < n; ++r) {
        for (int c = 0; c <= n; ++c) {
          m(r + 1, c + 1) = r == at ? dependent[c] / 200.0 : rows[from][c] / 100.0;
        }
        if (r != at) ++from;
      }
      const Elimination outcome = GaussJordan(m);
      EXPECT_NE(outcome, Elimination::Overflow);
      if (outcome == Elimination::Solved) ++solved;
      ++total;
    }
  }
  std::printf("%d of %d singular typed systems solved\n", solved, total);
  EXPECT_LE(solved, total / 1000);
}

}  // namespace
}  // namespace pelvaro
