#include "tools/synth/program_grid.hpp"

#include <cmath>
#include <cstdint>

#include "numeric/floating_point.hpp"

namespace wgindex::synth {
namespace {

float samplePosition(float dx, int32_t i) { return round32(static_cast<long double>(i) * dx); }

}  // namespace

int32_t gridPointCount(float dx, int32_t npts, float increment) {
  const float first = samplePosition(dx, 1);
  const float last = samplePosition(dx, npts);
  // The difference stays extended; only the quotient is truncated.
  const long double quotient = (ext(last) - first) / increment;
  if (quotient > INT32_MAX) return INT32_MAX;
  const auto wholeIncrements = static_cast<int32_t>(quotient);
  return static_cast<int32_t>(ext(static_cast<float>(wholeIncrements)) - 1.0L);
}

std::vector<float> gridPositions(float dx, int32_t npts, float increment) {
  std::vector<float> positions;
  float pos = samplePosition(dx, 1);
  const int32_t count = gridPointCount(dx, npts, increment);
  for (int32_t k = 1; k <= count; ++k) {
    pos = round32(ext(pos) + increment);
    positions.push_back(pos);
  }
  return positions;
}

float defaultIncrement(double dx, int32_t npts) {
  const auto dxStored = static_cast<float>(dx);
  const auto fifth = static_cast<float>(dx / 5.0);
  if (gridPointCount(dxStored, npts, fifth) <= GRID_CAPACITY) return fifth;
  // K = M − 1 ≤ capacity holds while the stretch is shorter than capacity + 2
  // increments; rounding of the stored positions is settled by the search.
  const double smallest = (npts - 1) * dx / (GRID_CAPACITY + 2);
  const double unit = std::pow(10.0, std::floor(std::log10(smallest)) - 2.0);
  double candidate = std::ceil(smallest / unit) * unit;
  while (gridPointCount(dxStored, npts, static_cast<float>(candidate)) > GRID_CAPACITY) candidate += unit;
  return static_cast<float>(candidate);
}

Range rangeAbove(const std::vector<float>& positions, float dx, int32_t npts,
                 const std::function<double(double)>& intensity, double threshold, double endMargin) {
  const double lo = samplePosition(dx, 1) + endMargin;
  const double hi = samplePosition(dx, npts) - endMargin;
  Range r;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const double x = positions[k];
    if (x < lo || x > hi || intensity(x) < threshold) continue;
    if (r.nn1 == 0) r.nn1 = static_cast<int32_t>(k + 1);
    r.nn2 = static_cast<int32_t>(k + 1);
  }
  return r;
}

}  // namespace wgindex::synth
