#pragma once
// The increment of the program's resampling grid.
//
// The program takes the index from second differences of the smoothed
// amplitude over one increment. Over a whole sample spacing these straddle
// the spline's knots and average its piecewise curvature: the index of a 5 um
// buried guide comes out about 17 % high. A fifth of the spacing keeps the
// error under 1 %. The program holds at most MAX_POINTS grid points,
// K = trunc((x(n) - x(1)) / inc) - 1 of them; where a fifth of the spacing
// would need more, the increment is the smallest of three significant digits
// that fits.

#include <cstdint>

namespace wgindex::advise {

// K as the program forms it from its stored positions and the increment;
// INT32_MAX when the quotient leaves the 32-bit range.
int32_t gridPointCount(float firstX, float lastX, float increment);

// A fifth of dx to three significant digits, or the smallest increment of
// three significant digits that keeps K within MAX_POINTS.
float suggestIncrement(float dx, float firstX, float lastX);

}  // namespace wgindex::advise
