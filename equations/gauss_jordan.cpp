// Gauss-Jordan elimination with threshold pivoting and a zero-pivot bound relative to its column.
#include "equations/gauss_jordan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace pelvaro {

namespace {

// How far above the elimination's rounding noise a pivot must stand (see the header).
constexpr double kNoiseMargin = 1000;

// The share of its column's largest entry below which the first nonzero entry is not taken as
// the pivot (see the header).
constexpr double kPivotShare = 1.0 / 100;

bool AllFinite(const AugmentedMatrix& m) {
  const int n = m.Unknowns();
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n + 1; ++c) {
      if (!std::isfinite(m(r, c))) return false;
    }
  }
  return true;
}

}  // namespace

void SwapValues(double& x, double& y) {
  const double former = x;
  x = y;
  y = former;
}

Elimination GaussJordan(AugmentedMatrix& m) {
  const int n = m.Unknowns();
  if (!AllFinite(m)) return Elimination::Overflow;
  const double eps = std::numeric_limits<double>::epsilon();
  std::vector<double> scale(n + 1, 0.0);  // by coefficient column, see the threshold in the header
  for (int i = 1; i <= n; ++i) {
    for (int c = i; c <= n; ++c) {
      for (int r = i; r <= n; ++r) scale[c] = std::max(scale[c], std::abs(m(r, c)));
    }

    const double noise = kNoiseMargin * n * eps * scale[i];
    int largest = i;
    for (int r = i + 1; r <= n; ++r) {
      if (std::abs(m(r, i)) > std::abs(m(largest, i))) largest = r;
    }
    // The hand method's pivot, the first nonzero entry, unless it is small against the column's
    // largest or lies within the noise: then the largest. So a column is refused only when even
    // its largest entry is noise.
    int j = i;
    while (j <= n && m(j, i) == 0) ++j;
    if (j > n || std::abs(m(j, i)) < kPivotShare * std::abs(m(largest, i)) || std::abs(m(j, i)) <= noise) j = largest;
    if (std::abs(m(j, i)) <= noise) return Elimination::NoUniqueSolution;

    if (j != i) {
      for (int c = 1; c <= n + 1; ++c) SwapValues(m(i, c), m(j, c));
    }

    // From the right, so that the pivot itself is divided last.
    for (int c = n + 1; c >= i; --c) m(i, c) = m(i, c) / m(i, i);

    for (int r = 1; r <= n; ++r) {
      if (r == i || m(r, i) == 0) continue;
      const double f = m(r, i);
      for (int c = 1; c <= n + 1; ++c) m(r, c) = m(r, c) + m(i, c) * (-f);
    }

    // A step beyond the double range leaves an infinity or NaN behind; a later division by it
    // could turn it into a harmless-looking zero, so it is caught here.
    if (!AllFinite(m)) return Elimination::Overflow;
  }
  return Elimination::Solved;
}

}  // namespace pelvaro
