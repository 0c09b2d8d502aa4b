#pragma once
// The increment of the program's resampling grid that the tools answer
// (wgindex-synth) and advise (wgindex-advise).
//
// The program takes the index from second differences of the smoothed
// amplitude over one increment, at the grid points alone. Over a whole sample
// spacing the curve itself is about as close as over a fifth of it (on the
// clean 5 um buried crystal guide sampled every 0.5 um, within 0.40 % of dn
// against 0.28 %), but it has a fifth as many points over the mode, and a
// Gaussian fitted to them with a free baseline is poorly held: its amplitude
// came out 17 % high from 14 points, 0.6 % from the 84 of a fifth
// (tools/advise/eval/evaluate_advice.sh increment).
//
// The increment has three significant digits, a fifth of the spacing rounded
// to them: it is an answer the operator types, and typed as shown it reads
// back as exactly the 32-bit value the tools laid out the grid and the range
// with. Where a fifth would give more than MAX_POINTS grid points, the
// increment is the smallest of three significant digits that keeps within
// them (the grid counted by the program's own rule, countGrid).
//
// Accepts the spacing dx and the first and last sample positions as the
// program stores them (runfiles/sample_position.hpp), dx > 0 and the last
// position beyond the first, all finite. The search upwards takes a few
// steps; should it ever take MAX_INCREMENT_STEPS, it throws InputError.

#include <cmath>
#include <string>

#include "smoothing/grid_resampling.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::tools {

inline constexpr double SHARE_OF_SPACING = 0.2;
// The smallest candidate lies within the rounding of the stored positions of
// an increment that fits, far below a unit of the third digit per step.
inline constexpr int MAX_INCREMENT_STEPS = 1000;

// The three-significant-digit step just below v.
inline double thirdDigitUnit(double v) { return std::pow(10.0, std::floor(std::log10(v)) - 2.0); }

inline bool gridFits(float firstX, float lastX, float increment) {
  return countGrid(firstX, lastX, increment).outcome == GridCount::Outcome::Fits;
}

inline float incrementForSpacing(float dx, float firstX, float lastX) {
  const double fifth = SHARE_OF_SPACING * dx;
  const double fifthUnit = thirdDigitUnit(fifth);
  const auto rounded = static_cast<float>(std::round(fifth / fifthUnit) * fifthUnit);
  if (gridFits(firstX, lastX, rounded)) return rounded;
  // The grid has M - 1 points for M whole increments of the stretch L, so it
  // keeps within MAX_POINTS only for increments above L / (MAX_POINTS + 2);
  // the rounding of the stored positions is settled by the search upwards.
  const double smallest = (static_cast<double>(lastX) - firstX) / (MAX_POINTS + 2);
  const double unit = thirdDigitUnit(smallest);
  double candidate = std::ceil(smallest / unit) * unit;
  for (int step = 0; step < MAX_INCREMENT_STEPS; ++step, candidate += unit) {
    if (gridFits(firstX, lastX, static_cast<float>(candidate))) return static_cast<float>(candidate);
  }
  throw InputError("no increment of three significant digits near " + std::to_string(smallest) +
                   " um keeps the grid within " + std::to_string(MAX_POINTS) + " points");
}

}  // namespace wgindex::tools
