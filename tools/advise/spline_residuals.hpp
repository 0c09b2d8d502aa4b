#pragma once
// The deviations of the program's smoothing spline from the samples for a
// given multiplier p, and the share of each sample's own noise that stays in
// its deviation.
//
// With B = p Q'Q + T (band Cholesky factor from LAPACK), u = B^-1 Q'y and the
// deviations y - A y = p Q u. The leverages are the diagonal of
// I - A = p Q B^-1 Q': element i is p q_i' B^-1 q_i for the row q_i of Q,
// which has at most three nonzeros, so only the central band of B^-1 is
// needed (band_inverse.hpp).
//
// Accepts a pencil of at least one interior knot and p >= 0.

#include <vector>

#include "tools/advise/spline_pencil.hpp"

namespace wgindex::advise {

struct SplineDeviations {
  std::vector<double> deviation;  // y(i) - smoothed value at knot i
  std::vector<double> retained;   // (I - A)(i, i), empty unless asked for
};

enum class Leverages { Skip, Compute };

SplineDeviations splineDeviations(const SplinePencil& pencil, double p, Leverages leverages);

double sumOfSquares(const std::vector<double>& values);

}  // namespace wgindex::advise
