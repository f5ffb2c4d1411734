// The elimination checked against LAPACK (dgetrf/dgetrs, with dgecon for the condition number)
// on random well-conditioned systems, on nearly singular ones and on Hilbert matrices.
//
// Agreement is measured as ||x - x_lapack|| / ||x_lapack|| in the max norm and held to
// 10 * n * eps * kappa, kappa being the condition number in the max norm (1 / rcond): each of two
// stable solvers may be off by about n * eps * kappa, whatever the system.
#include "equations/gauss_jordan.h"

#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace pelvaro {
namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();

// Uniform numbers from the raw output of a fixed-seed engine, so the systems are the same with
// every standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  double Uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(engine_() >> 11) * 0x1p-53; }

 private:
  std::mt19937_64 engine_;
};

struct System {
  int n = 0;
  std::vector<double> a;  // n x n, row by row
  std::vector<double> b;
};

struct Reference {
  bool singular = false;  // dgetrf met an exact zero pivot
  double rcond = 0;       // 0 when singular
  std::vector<double> x;
};

Reference SolveWithLapack(const System& s) {
  std::vector<double> lu = s.a;
  std::vector<lapack_int> pivots(s.n);
  const double norm = LAPACKE_dlange(LAPACK_ROW_MAJOR, 'I', s.n, s.n, lu.data(), s.n);
  Reference ref;
  if (LAPACKE_dgetrf(LAPACK_ROW_MAJOR, s.n, s.n, lu.data(), s.n, pivots.data()) > 0) {
    ref.singular = true;
    return ref;
  }
  LAPACKE_dgecon(LAPACK_ROW_MAJOR, 'I', s.n, lu.data(), s.n, norm, &ref.rcond);
  ref.x = s.b;
  LAPACKE_dgetrs(LAPACK_ROW_MAJOR, 'N', s.n, 1, lu.data(), s.n, pivots.data(), ref.x.data(), 1);
  return ref;
}

struct Ours {
  Elimination outcome;
  std::vector<double> x;
};

Ours SolveWithGaussJordan(const System& s) {
  AugmentedMatrix m(s.n);
  for (int r = 0; r < s.n; ++r) {
    for (int c = 0; c < s.n; ++c) m(r + 1, c + 1) = s.a[r * s.n + c];
    m(r + 1, s.n + 1) = s.b[r];
  }
  Ours ours{GaussJordan(m), {}};
  for (int i = 1; i <= s.n; ++i) ours.x.push_back(m(i, s.n + 1));
  return ours;
}

double RelativeDifference(const std::vector<double>& x, const std::vector<double>& ref) {
  double diff = 0;
  double size = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    diff = std::max(diff, std::abs(x[i] - ref[i]));
    size = std::max(size, std::abs(ref[i]));
  }
  return diff / size;
}

// A random orthogonal matrix: the Q of a random matrix's QR factorization.
std::vector<double> RandomOrthogonal(int n, Random& random) {
  std::vector<double> q(n * n);
  for (double& v : q) v = random.Uniform(-1, 1);
  std::vector<double> tau(n);
  LAPACKE_dgeqrf(LAPACK_ROW_MAJOR, n, n, q.data(), n, tau.data());
  LAPACKE_dorgqr(LAPACK_ROW_MAJOR, n, n, n, q.data(), n, tau.data());
  return q;
}

// U diag(sigma) V^T with random orthogonal U and V, and a random right-hand side.
System WithSingularValues(const std::vector<double>& sigma, Random& random) {
  const int n = static_cast<int>(sigma.size());
  const std::vector<double> u = RandomOrthogonal(n, random);
  const std::vector<double> v = RandomOrthogonal(n, random);
  System s{n, std::vector<double>(n * n, 0.0), {}};
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      for (int k = 0; k < n; ++k) s.a[r * n + c] += u[r * n + k] * sigma[k] * v[c * n + k];
    }
  }
  for (int r = 0; r < n; ++r) s.b.push_back(random.Uniform(-1, 1));
  return s;
}

// Coefficients and constants as a user might type them: whole numbers for half the systems.
System RandomSystem(int n, bool whole, Random& random) {
  System s{n, {}, {}};
  auto draw = [&] {
    const double v = random.Uniform(-10, 10);
    return whole ? std::round(v) : v;
  };
  for (int k = 0; k < n * n; ++k) s.a.push_back(draw());
  for (int k = 0; k < n; ++k) s.b.push_back(draw());
  return s;
}

double AgreementBound(int n, double rcond) { return 10 * n * kEps / rcond; }

TEST(GaussJordanAgainstLapack, WellConditionedRandomSystemsAgree) {
  Random random(20240605);
  double worst = 0;  // the largest difference as a share of its bound
  int systems = 0;
  for (int n = 2; n <= 10; ++n) {
    for (int k = 0; k < 60; ++k) {
      System s = RandomSystem(n, k % 2 == 0, random);
      Reference ref = SolveWithLapack(s);
      while (ref.singular || ref.rcond < 1e-6) {  // rare: draw again, so every system is well-conditioned
        s = RandomSystem(n, k % 2 == 0, random);
        ref = SolveWithLapack(s);
      }
      const Ours ours = SolveWithGaussJordan(s);
      SCOPED_TRACE(testing::Message() << "n = " << n << ", system " << k << ", rcond " << ref.rcond);
      ASSERT_EQ(ours.outcome, Elimination::Solved);
      const double difference = RelativeDifference(ours.x, ref.x);
      EXPECT_LE(difference, AgreementBound(n, ref.rcond));
      worst = std::max(worst, difference / AgreementBound(n, ref.rcond));
      ++systems;
    }
  }
  std::printf("%d well-conditioned systems: the largest difference is %.3g of its bound\n", systems, worst);
}

// One singular value far below the others. The refusal must be no stricter than the double
// arithmetic demands: a refused system has rcond below 1e-12, that is, an answer that would keep
// fewer than about four of the digits shown. Whatever is solved agrees with LAPACK. Systems that
// are singular but for the rounding of their entries (sigma_min = 0) are all refused.
TEST(GaussJordanAgainstLapack, NearlySingularSystemsAreRefusedOrAgree) {
  Random random(19620101);
  const double smallest[] = {1e-4, 1e-8, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-18, 0};
  for (double sigmaMin : smallest) {
    int refused = 0;
    int total = 0;
    double largestRefused = 0;  // rcond
    double worst = 0;           // the largest difference as a share of its bound
    for (int n = 2; n <= 10; ++n) {
      for (int k = 0; k < 20; ++k) {
        std::vector<double> sigma(n, 1.0);
        sigma[n - 1] = sigmaMin;
        const System s = WithSingularValues(sigma, random);
        const Reference ref = SolveWithLapack(s);
        const Ours ours = SolveWithGaussJordan(s);
        SCOPED_TRACE(testing::Message() << "sigma_min " << sigmaMin << ", n = " << n << ", system " << k << ", rcond "
                                        << ref.rcond);
        ++total;
        if (ours.outcome != Elimination::Solved) {
          ++refused;
          EXPECT_EQ(ours.outcome, Elimination::NoUniqueSolution);
          EXPECT_LT(ref.rcond, 1e-12);
          largestRefused = std::max(largestRefused, ref.rcond);
          continue;
        }
        EXPECT_NE(sigmaMin, 0) << "solved a system that is singular but for rounding";
        ASSERT_FALSE(ref.singular) << "solved a system LAPACK found exactly singular";
        const double difference = RelativeDifference(ours.x, ref.x);
        EXPECT_LE(difference, AgreementBound(n, ref.rcond));
        worst = std::max(worst, difference / AgreementBound(n, ref.rcond));
      }
    }
    std::printf(
        "sigma_min %-6g: %3d of %d refused, the largest rcond refused %.2g; solved ones within %.3g of their bound\n",
        sigmaMin, refused, total, largestRefused, worst);
  }
}

// Hilbert matrices are famously ill-conditioned (rcond 3e-14 at ten) but nonsingular; the
// elimination must solve them all.
TEST(GaussJordanAgainstLapack, HilbertSystemsAreSolvedAndAgree) {
  for (int n = 2; n <= 10; ++n) {
    System s{n, {}, std::vector<double>(n, 1.0)};
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) s.a.push_back(1.0 / (r + c + 1));
    }
    const Reference ref = SolveWithLapack(s);
    const Ours ours = SolveWithGaussJordan(s);
    SCOPED_TRACE(testing::Message() << "n = " << n << ", rcond " << ref.rcond);
    ASSERT_EQ(ours.outcome, Elimination::Solved);
    EXPECT_LE(RelativeDifference(ours.x, ref.x), AgreementBound(n, ref.rcond));
    if (n == 10) std::printf("Hilbert system of ten unknowns: rcond %.2g, solved\n", ref.rcond);
  }
}

}  // namespace
}  // namespace pelvaro
