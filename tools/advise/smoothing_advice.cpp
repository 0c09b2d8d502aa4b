#include "tools/advise/smoothing_advice.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "tools/advise/cross_validation.hpp"
#include "tools/common/free_end_rule.hpp"
#include "tools/advise/multiplier_search.hpp"
#include "tools/advise/pencil_eigenvalues.hpp"
#include "tools/advise/spline_pencil.hpp"
#include "tools/advise/spline_residuals.hpp"

namespace wgindex::advise {
namespace {

// The search and the advice keep to p from 1e-3 / mu_max, where the spline
// keeps all but a thousandth of every component of the data, to 1e3 / mu_min,
// where it keeps a thousandth of the smoothest one.
constexpr double REACH = 1e3;
// The grid only brackets the minimum for the golden sections; a twentieth of
// a decade is finer than the dips of the score.
constexpr int GRID_PER_DECADE = 20;

std::vector<double> widened(const std::vector<float>& values) { return {values.begin(), values.end()}; }

std::vector<double> smoothedValues(const std::vector<double>& y, const std::vector<double>& deviation) {
  std::vector<double> smoothed(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) smoothed[i] = y[i] - deviation[i];
  return smoothed;
}

double largestMagnitude(const std::vector<double>& values) {
  double largest = 0.0;
  for (double v : values) largest = std::max(largest, std::abs(v));
  return largest;
}

double crossValidationMultiplier(const SplinePencil& pencil, const PencilEigenvalues& spectrum) {
  const auto score = [&](double p) { return crossValidationScore(pencil, spectrum, p); };
  return minimiseOverMultiplier(score, 1.0 / (REACH * spectrum.largest()), REACH / spectrum.smallest(),
                                GRID_PER_DECADE);
}

// The position where the amplitude falls through `level`, between samples i
// and j (one above the level, one below), by linear interpolation.
double crossing(const std::vector<double>& x, const std::vector<double>& amplitude, std::size_t i, std::size_t j,
                double level) {
  return x[i] + (amplitude[i] - level) / (amplitude[i] - amplitude[j]) * (x[j] - x[i]);
}

// The width of the mode at half its peak amplitude, from the crossings
// nearest the peak on either side; where the frame cuts the mode before it
// falls to half, the frame's end stands for the crossing.
double halfPeakWidth(const std::vector<double>& x, const std::vector<double>& magnitude) {
  const auto peak = static_cast<std::size_t>(std::max_element(magnitude.begin(), magnitude.end()) - magnitude.begin());
  const double half = 0.5 * magnitude[peak];
  std::size_t left = peak;
  while (left > 0 && magnitude[left - 1] >= half) --left;
  std::size_t right = peak;
  while (right + 1 < magnitude.size() && magnitude[right + 1] >= half) ++right;
  const double from = left > 0 ? crossing(x, magnitude, left, left - 1, half) : x.front();
  const double to = right + 1 < magnitude.size() ? crossing(x, magnitude, right, right + 1, half) : x.back();
  return to - from;
}

// The noise of the amplitude E taken from a sample, relative to E: the
// square root of an intensity of noise sigma scatters by sigma / (2 E).
double relativeAmplitudeNoise(double magnitude, double noise, bool intensities) {
  return intensities ? noise / (2.0 * magnitude * magnitude) : noise / magnitude;
}

// The region's samples and the RMS of the relative amplitude noise over them;
// the samples near the free ends count only when too few remain without them.
struct Region {
  int samples = 0;
  double from = 0.0;
  double to = 0.0;
  double relativeNoise = 0.0;
};

Region brightRegion(const std::vector<double>& x, const std::vector<double>& magnitude, double noise,
                    bool intensities) {
  const double level = REGION_FIELD_SHARE * largestMagnitude(magnitude);
  const std::size_t n = magnitude.size();
  const std::size_t margin = n >= 2 * tools::FREE_END_SAMPLES + MIN_SAMPLES ? tools::FREE_END_SAMPLES : 0;
  Region region;
  double sum = 0.0;
  for (std::size_t i = margin; i + margin < n; ++i) {
    if (magnitude[i] < level) continue;
    const double r = relativeAmplitudeNoise(magnitude[i], noise, intensities);
    sum += r * r;
    if (region.samples == 0) region.from = x[i];
    region.to = x[i];
    ++region.samples;
  }
  if (region.samples > 0) region.relativeNoise = std::sqrt(sum / region.samples);
  return region;
}

}  // namespace

SmoothingAdvice adviseSmoothing(const MeasuredProfile& profile) {
  const std::vector<double> x = widened(profile.x);
  const std::vector<double> y = widened(profile.amplitude);
  const SplinePencil pencil = splinePencil(x, y);
  SmoothingAdvice advice;
  if (sumOfSquares(pencil.slopeJumps) == 0.0) {
    advice.straightLine = true;
    advice.peak = largestMagnitude(y);
    if (profile.intensities) advice.peak *= advice.peak;
    return advice;
  }
  const PencilEigenvalues spectrum(pencil);
  const double pilot = crossValidationMultiplier(pencil, spectrum);
  const std::vector<double> pilotDeviation = splineDeviations(pencil, pilot).deviation;
  const std::vector<double> trend = smoothedValues(y, pilotDeviation);
  std::vector<double> magnitude(trend.size());
  std::transform(trend.begin(), trend.end(), magnitude.begin(), [](double v) { return std::abs(v); });

  advice.plainCrossValidationS = sumOfSquares(pilotDeviation);
  advice.noise = estimateNoise(profile, trend);
  const Region region = brightRegion(x, magnitude, advice.noise.value, profile.intensities);
  advice.regionSamples = region.samples;
  advice.regionFrom = region.from;
  advice.regionTo = region.to;
  advice.relativeNoise = region.relativeNoise;
  advice.modeWidth = halfPeakWidth(x, magnitude);

  const double reach = SMOOTHING_SCALE * std::pow(advice.relativeNoise, 2.0 / 3.0) *
                       std::pow(advice.modeWidth, 10.0 / 3.0);
  advice.p = std::clamp(reach / profile.dx, 1.0 / (REACH * spectrum.largest()), REACH / spectrum.smallest());
  advice.smoothingLength = std::pow(advice.p * profile.dx, 0.25);
  const std::vector<double> deviation = splineDeviations(pencil, advice.p).deviation;
  advice.s = sumOfSquares(deviation);
  advice.peak = largestMagnitude(smoothedValues(y, deviation));
  if (profile.intensities) advice.peak *= advice.peak;
  advice.residualDegrees = spectrum.residualTrace(advice.p);
  return advice;
}

}  // namespace wgindex::advise
