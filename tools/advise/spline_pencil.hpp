#pragma once
// The matrices of the program's smoothing spline with unit weights, in LAPACK's
// symmetric band storage.
//
// With h(i) = x(i+1) - x(i) and Q the n x (n-2) matrix of second divided
// differences, the spline for a multiplier p solves (p Q'Q + T) u = Q'y over the
// interior knots and moves the knot values by p Q u: its sum of squared
// deviations is p^2 |Q u|^2. T is the program's three-band matrix, diagonal
// 2 (h(i-1) + h(i)) / 3 and off-diagonal h(i) / 3, so the p found here is the
// program's own multiplier.
//
// Accepts at least three knots with strictly increasing positions.

#include <vector>

namespace wgindex::advise {

struct SplinePencil {
  int order = 0;               // n - 2, the interior knots
  std::vector<double> curvature;  // Q'Q, upper band storage, two superdiagonals (ld 3)
  std::vector<double> tension;    // T, upper band storage, one superdiagonal (ld 2)
  std::vector<double> slopeJumps; // Q'y, the change of slope at each interior knot
  std::vector<double> spacing;    // h(1) .. h(n-1)
};

// Leading dimensions of the band storage: superdiagonals + 1.
inline constexpr int CURVATURE_BANDS = 3;
inline constexpr int TENSION_BANDS = 2;

SplinePencil splinePencil(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace wgindex::advise
