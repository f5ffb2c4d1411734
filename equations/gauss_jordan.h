// Solving a system in place by Gauss-Jordan elimination with threshold pivoting.
#pragma once

#include "equations/linear_system.h"

namespace pelvaro {

// Exchanges two values: x receives y's value and y receives x's former value.
void SwapValues(double& x, double& y);

enum class Elimination {
  Solved,            // column n + 1 holds the solution, unknown i in row i
  NoUniqueSolution,  // some column has no usable pivot: no solution, or infinitely many
  Overflow,          // an entry is not a finite number, or a step went beyond the double range
};

// Reduces m in place to the identity on its coefficient columns, so that column n + 1 ends up
// holding the solution. Left partly reduced when it stops early.
//   rows 2 1 5 and 1 1 3 (2a + b = 5, a + b = 3) -> Solved, column 3 holds 2 and 1
//   rows 1 1 1 and 1 1 1                        -> NoUniqueSolution
//
// For each column i the pivot is the first nonzero entry in rows i to n, as elimination by hand
// takes it, unless it is smaller than 1/100 of the column's largest entry there: then the largest
// (the first of equals) is taken instead, and moved to row i by exchanging rows. A tiny pivot
// would wipe out the other rows (for 1e-20 a + b = 1, a + b = 2 it gives a = 0 instead of 1), while
// always taking the largest, as partial pivoting does, rounds the answers of everyday systems
// typed with whole numbers differently from the hand method: 5a + 5b - 9c = 3, -a - b + 2c = 7,
// 7a + 9b + 9c = 2 would read a=480.500000000002 instead of a=480.5. With the threshold the
// printed answers of random whole-number systems are those of the hand method in about 98 of 100
// cases at six unknowns, and every solution stays within the error bound of partial pivoting
// that the tests check against LAPACK.
//
// A pivot counts as zero when |pivot| <= 1000 * n * eps * s, where eps is the double's machine
// epsilon and s the largest magnitude that column i has held in the rows still to be reduced, from
// the user's entries up to this step. In a system without a unique solution the column cancels
// not to exact zero but to rounding noise: 0.1 a + 0.3 b = 1, 0.3 a + 0.9 b = 2 would otherwise be
// "solved" with a = 1.35e16. In singular systems typed with whole numbers and short decimals that
// noise reached several hundred times n * eps * s: a bound of n * eps * s alone let 1 to 8 in 100
// of them through, this one about 1 in 10,000 at 7 to 10 unknowns and none at 3 or 4. Besides
// those it refuses only systems whose answer would keep few of its digits (none with a reciprocal
// condition number above 1e-12 in the tests), while the Hilbert system of ten unknowns (3e-14) is
// still solved. The bound is relative to the column alone, so an unknown measured in tiny or huge
// units (all its coefficients near 1e-20, say) is solved like any other; a column of exact zeros
// has no pivot at any scale.
Elimination GaussJordan(AugmentedMatrix& m);

}  // namespace pelvaro
