#pragma once
// The deviations of the program's smoothing spline from the samples for a
// given multiplier p.
//
// With B = p Q'Q + T (band Cholesky factor from LAPACK), u = B^-1 Q'y and the
// deviations y - A y = p Q u.
//
// Accepts a pencil of at least one interior knot and p >= 0.

#include <vector>

#include "tools/advise/spline_pencil.hpp"

namespace wgindex::advise {

struct SplineDeviations {
  std::vector<double> deviation;  // y(i) - smoothed value at knot i
};

SplineDeviations splineDeviations(const SplinePencil& pencil, double p);

double sumOfSquares(const std::vector<double>& values);

}  // namespace wgindex::advise
