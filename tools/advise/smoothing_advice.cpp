#include "tools/advise/smoothing_advice.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "tools/advise/cross_validation.hpp"
#include "tools/advise/free_ends.hpp"
#include "tools/advise/multiplier_search.hpp"
#include "tools/advise/pencil_eigenvalues.hpp"
#include "tools/advise/spline_pencil.hpp"
#include "tools/advise/spline_residuals.hpp"

namespace wgindex::advise {
namespace {

// The unweighted search runs from p = 1e-3 / mu_max, where the spline keeps
// all but a thousandth of every component of the data, to p = 1e3 / mu_min,
// where it keeps a thousandth of the smoothest one.
constexpr double REACH = 1e3;
// The grid only brackets the minimum for the golden sections; a twentieth of
// a decade is finer than the dips of the scores.
constexpr int GRID_PER_DECADE = 20;
// The weighted optimum lies below the unweighted one (less smoothing: the
// bright samples are less noisy than the average); four decades below and one
// above cover it with room.
constexpr double WEIGHTED_BELOW = 1e-4;
constexpr double WEIGHTED_ABOVE = 1e1;
// Powers of the smoothed amplitude that weight the score: the amplitude itself
// for s, the intensity (the precision of the amplitude) for the noise.
constexpr double AMPLITUDE_WEIGHT = 1.0;
constexpr double PRECISION_WEIGHT = 2.0;

std::vector<double> widened(const std::vector<float>& values) { return {values.begin(), values.end()}; }

double plainCrossValidationMultiplier(const SplinePencil& pencil, const PencilEigenvalues& spectrum) {
  const auto score = [&](double p) { return crossValidationScore(pencil, spectrum, p); };
  return minimiseOverMultiplier(score, 1.0 / (REACH * spectrum.largest()), REACH / spectrum.smallest(),
                                GRID_PER_DECADE);
}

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

// Intensity noise from the amplitudes: a sample of intensity I = E^2 with
// noise sigma has amplitude noise sigma / (2 E), so its deviation r has the
// variance (I - A)_ii sigma^2 / (4 E^2). Weighted by E^4, the sum of r^2
// estimates sigma^2 / 4 times the sum of E^2 (I - A)_ii, and the dark samples,
// where that expansion fails (the root of noise about zero), weigh nothing.
double intensityNoise(const std::vector<double>& smoothed, const SplineDeviations& fit) {
  double residual = 0.0;
  double trace = 0.0;
  for (std::size_t i = 0; i < smoothed.size(); ++i) {
    const double intensity = smoothed[i] * smoothed[i];
    residual += intensity * intensity * fit.deviation[i] * fit.deviation[i];
    trace += intensity * fit.retained[i];
  }
  return std::sqrt(4.0 * residual / trace);
}

// The multiplier of least weighted score, the weights being the pilot's
// smoothed amplitudes raised to the given power; the samples near the free
// ends, where the spline bends away from any data, have no say when enough
// remain without them.
double weightedCrossValidationMultiplier(const SplinePencil& pencil, const std::vector<double>& pilotAmplitude,
                                         double pilot, double power) {
  std::vector<double> weights = pilotAmplitude;
  for (double& w : weights) w = std::pow(std::max(w, 0.0), power);
  const auto n = static_cast<std::ptrdiff_t>(weights.size());
  if (n >= 2 * FREE_END_SAMPLES + MIN_SAMPLES) {
    std::fill(weights.begin(), weights.begin() + FREE_END_SAMPLES, 0.0);
    std::fill(weights.end() - FREE_END_SAMPLES, weights.end(), 0.0);
  }
  const auto score = [&](double p) { return weightedCrossValidationScore(pencil, weights, p); };
  return minimiseOverMultiplier(score, pilot * WEIGHTED_BELOW, pilot * WEIGHTED_ABOVE, GRID_PER_DECADE);
}

void adviseForIntensities(const SplinePencil& pencil, const std::vector<double>& y, double pilot,
                          SmoothingAdvice& advice) {
  const std::vector<double> pilotAmplitude =
      smoothedValues(y, splineDeviations(pencil, pilot, Leverages::Skip).deviation);
  advice.rule = SmoothingRule::AmplitudeWeightedCrossValidation;
  advice.p = weightedCrossValidationMultiplier(pencil, pilotAmplitude, pilot, AMPLITUDE_WEIGHT);
  const SplineDeviations fit = splineDeviations(pencil, advice.p, Leverages::Skip);
  advice.s = sumOfSquares(fit.deviation);
  const double peakAmplitude = largestMagnitude(smoothedValues(y, fit.deviation));
  advice.peak = peakAmplitude * peakAmplitude;

  // The noise is judged where the weights by precision put the spline: the
  // least smoothing of the three, and so the least signal in the deviations.
  const double valueOptimal = weightedCrossValidationMultiplier(pencil, pilotAmplitude, pilot, PRECISION_WEIGHT);
  const SplineDeviations closest = splineDeviations(pencil, valueOptimal, Leverages::Compute);
  advice.noise = intensityNoise(smoothedValues(y, closest.deviation), closest);
}

void adviseForAmplitudes(const SplinePencil& pencil, const PencilEigenvalues& spectrum, const std::vector<double>& y,
                         double pilot, SmoothingAdvice& advice) {
  const SplineDeviations pilotFit = splineDeviations(pencil, pilot, Leverages::Skip);
  const double variance = sumOfSquares(pilotFit.deviation) / spectrum.residualTrace(pilot);
  advice.rule = SmoothingRule::DiscrepancyOfEstimatedNoise;
  advice.s = static_cast<double>(y.size()) * variance;
  advice.noise = std::sqrt(variance);
  advice.peak = largestMagnitude(smoothedValues(y, pilotFit.deviation));
  // The multiplier whose sum of squares is s: the sum rises with p.
  const auto miss = [&](double p) {
    return std::abs(std::log(sumOfSquares(splineDeviations(pencil, p, Leverages::Skip).deviation) / advice.s));
  };
  advice.p = minimiseOverMultiplier(miss, 1.0 / (REACH * spectrum.largest()), REACH / spectrum.smallest(),
                                    GRID_PER_DECADE);
}

}  // namespace

SmoothingAdvice adviseSmoothing(const MeasuredProfile& profile) {
  const std::vector<double> x = widened(profile.x);
  const std::vector<double> y = widened(profile.amplitude);
  const SplinePencil pencil = splinePencil(x, y);
  SmoothingAdvice advice;
  if (sumOfSquares(pencil.slopeJumps) == 0.0) {
    advice.straightLine = true;
    advice.rule = profile.intensities ? SmoothingRule::AmplitudeWeightedCrossValidation
                                      : SmoothingRule::DiscrepancyOfEstimatedNoise;
    advice.peak = largestMagnitude(y);
    if (profile.intensities) advice.peak *= advice.peak;
    return advice;
  }
  const PencilEigenvalues spectrum(pencil);
  const double pilot = plainCrossValidationMultiplier(pencil, spectrum);
  if (profile.intensities) {
    adviseForIntensities(pencil, y, pilot, advice);
  } else {
    adviseForAmplitudes(pencil, spectrum, y, pilot, advice);
  }
  advice.plainCrossValidationS = sumOfSquares(splineDeviations(pencil, pilot, Leverages::Skip).deviation);
  advice.residualDegrees = spectrum.residualTrace(advice.p);
  return advice;
}

}  // namespace wgindex::advise
