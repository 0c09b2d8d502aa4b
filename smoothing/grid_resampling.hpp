#pragma once
// Resampling of a fitted spline on the operator's grid.
//
// Accepts the knots x(1) to x(npts) (1 to MAX_POINTS of them) with the
// coefficients left in `spline` by fitSmoothingSpline, and the increment dx.
// smoothCount receives M, the number of whole increments from x(1) to
// x(npts), truncated toward zero; the grid points are the positions
// x(1) + dx, x(1) + 2 dx, ... (a running 32-bit sum), M - 1 of them. Point k
// that falls on the knots' range gets its position in xSmooth(k) and the
// spline's value in ySmooth(k); any other element is left as it was. A
// negative increment gives M <= 0 and no point; a zero increment divides by
// zero (the run's trap ends it).
//
// Refuses the run (exit status 1, one line on standard error) when M lies
// beyond the 32-bit signed range or the grid would need more than MAX_POINTS
// points.

#include <cstdint>

#include "smoothing/reinsch_spline.hpp"
#include "numeric/one_based_array.hpp"

namespace wgindex {

void resampleSpline(int32_t npts, const PointArray& xPos, const SplineWork& spline, float dx,
                    PointArray& xSmooth, PointArray& ySmooth, float& smoothCount);

}  // namespace wgindex
