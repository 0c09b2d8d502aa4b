#pragma once
// Resampling of a fitted spline on the operator's grid.
//
// countGrid takes the first and last knot and the increment dx. M, the number
// of whole increments from x(1) to x(n), truncated toward zero, is stored as a
// 32-bit real in smoothCount; the grid has M - 1 points (none when M <= 1, as
// for a negative increment or one wider than the knots' range). The outcome is
// IncrementsBeyondRange when M lies beyond the 32-bit signed range, and
// TooManyPoints when the grid would need more than MAX_POINTS points (points
// then holds that count). A zero increment divides by zero (the run's trap
// ends it). The program and the tools that lay out its grid ask this.
//
// resampleSpline lays the grid on the spline: the positions x(1) + dx,
// x(1) + 2 dx, ... (a running 32-bit sum); point k that falls on the knots'
// range gets its position in xSmooth(k) and the spline's value in ySmooth(k);
// any other element is left as it was. Nothing is written unless the grid
// fits.
//
// gridPositions gives the positions of grid points 1..K (element k - 1), the
// same running sum, for the tools that lay out the program's grid without a
// spline; none unless the grid fits.

#include <cstdint>
#include <vector>

#include "numeric/one_based_array.hpp"
#include "smoothing/reinsch_spline.hpp"

namespace wgindex {

struct GridCount {
  enum class Outcome { Fits, IncrementsBeyondRange, TooManyPoints };
  Outcome outcome = Outcome::Fits;
  float smoothCount = 0.0f;  // M
  int32_t points = 0;        // M - 1, or none
};

GridCount countGrid(float firstKnot, float lastKnot, float dx);

GridCount resampleSpline(const SmoothingSpline& spline, float dx, PointArray& xSmooth,
                         PointArray& ySmooth);

std::vector<float> gridPositions(float firstKnot, float lastKnot, float dx);

}  // namespace wgindex
