#include "tools/advise/range_hint.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "smoothing/grid_resampling.hpp"
#include "smoothing/reinsch_spline.hpp"
#include "numeric/one_based_array.hpp"
#include "runfiles/value_text.hpp"
#include "tools/common/program_traps.hpp"

namespace wgindex::advise {
namespace {

// The program's reconstruction needs points nn1 + 1 to nn2 - 2.
constexpr int32_t SHORTEST_RANGE = 3;

struct ProgramGrid {
  PointArray xSmooth;
  PointArray ySmooth;
  int32_t points = 0;
};

// The smoothed profile exactly as the program will produce it.
std::unique_ptr<ProgramGrid> programGrid(const MeasuredProfile& profile, float s, float increment) {
  auto xPos = std::make_unique<PointArray>();
  auto yMeas = std::make_unique<PointArray>();
  for (int32_t i = 1; i <= profile.npts; ++i) {
    (*xPos)(i) = profile.x[static_cast<std::size_t>(i - 1)];
    (*yMeas)(i) = profile.amplitude[static_cast<std::size_t>(i - 1)];
  }
  auto spline = std::make_unique<SmoothingSpline>();
  auto grid = std::make_unique<ProgramGrid>();
  GridCount count;
  // Spacings or samples out of all proportion overflow in the program's
  // arithmetic; without its traps the smoothing would never end.
  auto smooth = [&] {
    spline->init(profile.npts, *xPos, *yMeas, s);
    count = resampleSpline(*spline, increment, grid->xSmooth, grid->ySmooth);
  };
  tools::withProgramTraps(
      "the program's smoothing of dfield.dat's samples at xdat's spacing with s = " + runfiles::floatText(s), smooth);
  // A grid the program would refuse has no range.
  grid->points = count.outcome == GridCount::Outcome::Fits ? count.points : 0;
  return grid;
}

// The grid point of the largest smoothed value inside the stretch clear of the
// free ends; 0 when no grid point lies there.
int32_t brightestPoint(const ProgramGrid& grid, double low, double high) {
  int32_t brightest = 0;
  for (int32_t k = 1; k <= grid.points; ++k) {
    const double x = grid.xSmooth(k);
    if (x < low || x > high) continue;
    if (brightest == 0 || grid.ySmooth(k) > grid.ySmooth(brightest)) brightest = k;
  }
  return brightest;
}

}  // namespace

GridRange brightRange(const MeasuredProfile& profile, float s, float increment, double noise, double smoothingLength) {
  const std::unique_ptr<ProgramGrid> grid = programGrid(profile, s, increment);
  double peak = 0.0;
  for (int32_t k = 1; k <= grid->points; ++k) peak = std::max(peak, std::abs(static_cast<double>(grid->ySmooth(k))));
  // Both thresholds as amplitudes: the root of an intensity threshold.
  const double clearance = NOISE_CLEARANCE * noise;
  const double threshold =
      profile.intensities ? std::sqrt(std::max(INTENSITY_FLOOR * peak * peak, clearance))
                          : std::max(std::sqrt(INTENSITY_FLOOR) * peak, clearance);
  const int32_t endSamples = tools::freeEndMargin(smoothingLength, profile.dx);
  const double margin = endSamples * static_cast<double>(profile.dx);
  const double low = profile.x.front() + margin;
  const double high = profile.x.back() - margin;

  const auto bright = [&](int32_t k) {
    const double x = grid->xSmooth(k);
    return x >= low && x <= high && grid->ySmooth(k) >= threshold;
  };
  const int32_t brightest = brightestPoint(*grid, low, high);
  if (brightest == 0 || !bright(brightest)) return {};
  GridRange range;
  range.nn1 = brightest;
  while (range.nn1 > 1 && bright(range.nn1 - 1)) --range.nn1;
  range.nn2 = brightest;
  while (range.nn2 < grid->points && bright(range.nn2 + 1)) ++range.nn2;
  range.x1 = grid->xSmooth(range.nn1);
  range.x2 = grid->xSmooth(range.nn2);
  if (range.nn2 - range.nn1 < SHORTEST_RANGE) return {};
  return range;
}

}  // namespace wgindex::advise
