#pragma once
// The increment of the program's resampling grid.
//
// The program takes the index from second differences of the smoothed
// amplitude over one increment, at the grid points alone. Over a whole sample
// spacing the curve itself is about as close as over a fifth of it (on the
// clean 5 um buried crystal guide sampled every 0.5 um, within 0.40 % of dn
// against 0.28 %), but it has a fifth as many points over the mode, and a
// Gaussian fitted to them with a free baseline is poorly held: its amplitude
// came out 17 % high from 14 points, 0.6 % from the 84 of a fifth
// (tools/advise/eval/evaluate_advice.sh increment). The program holds at most MAX_POINTS grid points,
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
