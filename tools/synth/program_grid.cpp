/*
 * Forms the grid from the first and last sample positions and picks the index range that is bright
 * enough and clear of both ends.
 */
#include "tools/synth/program_grid.hpp"

#include <cstdint>

#include "runfiles/sample_position.hpp"
#include "smoothing/grid_resampling.hpp"

namespace wgindex::synth {

using runfiles::samplePosition;

std::vector<float> gridPositions(float dx, int32_t npts, float increment) {
  return wgindex::gridPositions(samplePosition(1, dx), samplePosition(npts, dx), increment);
}

Range rangeAbove(const std::vector<float>& positions, float dx, int32_t npts,
                 const std::function<double(double)>& intensity, double threshold, double endMargin) {
  const double lo = samplePosition(1, dx) + endMargin;
  const double hi = samplePosition(npts, dx) - endMargin;
  Range r;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const double x = positions[k];
    if (x < lo || x > hi || intensity(x) < threshold) continue;
    // Indices count from 1, so 0 can mean that no point was found yet. If elements 4 to 9 qualify,
    // the range is 5 to 10; a dimmer point between them does not split it.
    if (r.nn1 == 0) r.nn1 = static_cast<int32_t>(k + 1);
    r.nn2 = static_cast<int32_t>(k + 1);
  }
  return r;
}

}  // namespace wgindex::synth
