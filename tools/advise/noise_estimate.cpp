#include "tools/advise/noise_estimate.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <numbers>
#include <utility>

namespace wgindex::advise {
namespace {

// sqrt(20): the norm of the third-difference stencil (1, -3, 3, -1).
const double THIRD_DIFFERENCE_NORM = std::sqrt(20.0);
// The median absolute value of a standard normal variable.
constexpr double MEDIAN_ABSOLUTE_NORMAL = 0.6744897501960817;
// EM steps for the clipped dark samples: each gains a constant share of the
// remaining distance; 200 take even half the samples clipped to convergence.
constexpr int CENSORED_STEPS = 200;
constexpr double OUTLIER_LEVELS = 5.0;
constexpr int OUTLIER_PASSES = 2;

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }

// Linear interpolation between order statistics, q in [0, 1].
double quantile(const std::vector<double>& sorted, double q) {
  const double at = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

double robustDeviation(std::vector<double> values) {
  for (double& v : values) v = std::abs(v);
  std::sort(values.begin(), values.end());
  return quantile(values, 0.5) / MEDIAN_ABSOLUTE_NORMAL;
}

// The RMS of the values within TRIM_LEVELS robust deviations, scaled back to
// the deviation of the untrimmed normal distribution.
double trimmedDeviation(const std::vector<double>& values) {
  const double cut = TRIM_LEVELS * robustDeviation(values);
  double sum = 0.0;
  int count = 0;
  for (double v : values) {
    if (std::abs(v) > cut) continue;
    sum += v * v;
    ++count;
  }
  if (count == 0) return 0.0;
  const double c = TRIM_LEVELS;
  const double kept = 2.0 * normalCdf(c) - 1.0;
  const double truncatedVariance = 1.0 - 2.0 * c * std::exp(-0.5 * c * c) / std::sqrt(2.0 * std::numbers::pi) / kept;
  return std::sqrt(sum / count / truncatedVariance);
}

// The samples as read and their trend in the same units.
struct Profile {
  std::vector<double> value;
  std::vector<double> trend;
  bool clippedAtZero = false;  // intensities: a detector reads no negative one
};

Profile inSampleUnits(const MeasuredProfile& profile, const std::vector<double>& trendAmplitude) {
  Profile p;
  p.clippedAtZero = profile.intensities;
  for (std::size_t i = 0; i < profile.raw.size(); ++i) {
    p.value.push_back(profile.raw[i]);
    const double a = trendAmplitude[i];
    p.trend.push_back(profile.intensities ? std::max(a, 0.0) * std::max(a, 0.0) : a);
  }
  return p;
}

double thirdDifference(const std::vector<double>& v, std::size_t i) {
  return v[i + 3] - 3.0 * v[i + 2] + 3.0 * v[i + 1] - v[i];
}

// Third differences of the samples less those of the trend, scaled so that
// white noise keeps its deviation; when brightOnly, only the stencils whose
// trend lies BRIGHT_CLEARANCE noise levels from zero.
std::vector<double> highPassResiduals(const Profile& p, double noise, bool brightOnly) {
  std::vector<double> residuals;
  const auto dim = [&](double t) { return std::abs(t) < BRIGHT_CLEARANCE * noise; };
  for (std::size_t i = 0; i + 3 < p.value.size(); ++i) {
    const auto stencil = p.trend.begin() + static_cast<std::ptrdiff_t>(i);
    if (brightOnly && std::any_of(stencil, stencil + 4, dim)) continue;
    residuals.push_back((thirdDifference(p.value, i) - thirdDifference(p.trend, i)) / THIRD_DIFFERENCE_NORM);
  }
  return residuals;
}

// The samples beyond the first sample, counted outwards from the brightest
// point of the trend, at which the trend falls below DARK_LEVEL noise levels:
// the tails of the profile as a whole. A trend that follows the noise dips
// where the samples happen to be low; picking the dark samples one by one by
// their trend would pick those, and the spread with them.
std::vector<double> darkSamples(const Profile& p, double noise) {
  const std::size_t n = p.value.size();
  const auto peak = static_cast<std::size_t>(
      std::max_element(p.trend.begin(), p.trend.end(), [](double a, double b) { return std::abs(a) < std::abs(b); }) -
      p.trend.begin());
  const auto dark = [&](std::size_t i) { return std::abs(p.trend[i]) < DARK_LEVEL * noise; };
  std::size_t first = peak;
  while (first > 0 && !dark(first)) --first;
  std::size_t last = peak;
  while (last + 1 < n && !dark(last)) ++last;
  std::vector<double> tails;
  if (dark(first)) tails.insert(tails.end(), p.value.begin(), p.value.begin() + static_cast<std::ptrdiff_t>(first) + 1);
  if (dark(last)) tails.insert(tails.end(), p.value.begin() + static_cast<std::ptrdiff_t>(last), p.value.end());
  return tails;
}

// Mean and deviation of a normal distribution, of which, when clippedAtZero,
// the samples at or below zero were clipped to zero, by the EM iteration for
// censored samples: each clipped sample stands for the mean and mean square of
// the normal distribution below zero, then the mean and deviation are those
// of all samples so completed.
struct DarkLevel {
  double mean = 0.0;
  double deviation = 0.0;
};

DarkLevel censoredNormal(const std::vector<double>& samples, bool clippedAtZero) {
  double sum = 0.0;
  double sumSquares = 0.0;
  int clipped = 0;
  for (double v : samples) {
    if (clippedAtZero && v <= 0.0) {
      ++clipped;
    } else {
      sum += v;
      sumSquares += v * v;
    }
  }
  const auto n = static_cast<double>(samples.size());
  DarkLevel level{sum / n, std::sqrt(std::max(sumSquares / n - (sum / n) * (sum / n), 0.0))};
  if (level.deviation == 0.0) return level;
  for (int step = 0; step < CENSORED_STEPS && clipped > 0; ++step) {
    const double alpha = -level.mean / level.deviation;
    const double below = std::max(normalCdf(alpha), std::numeric_limits<double>::min());
    const double ratio = std::exp(-0.5 * alpha * alpha) / std::sqrt(2.0 * std::numbers::pi) / below;
    const double clippedMean = level.mean - level.deviation * ratio;
    const double clippedVariance = level.deviation * level.deviation * (1.0 - alpha * ratio - ratio * ratio);
    const double mean = (sum + clipped * clippedMean) / n;
    const double meanSquare = (sumSquares + clipped * (clippedVariance + clippedMean * clippedMean)) / n;
    level = {mean, std::sqrt(std::max(meanSquare - mean * mean, 0.0))};
  }
  return level;
}

// The deviation of the dark samples; samples more than OUTLIER_LEVELS
// deviations above the dark level (a hot pixel, a stray reflection) are left
// out and the level found again.
double darkSpread(std::vector<double> dark, bool clippedAtZero) {
  DarkLevel level = censoredNormal(dark, clippedAtZero);
  for (int pass = 0; pass < OUTLIER_PASSES; ++pass) {
    const double cut = level.mean + OUTLIER_LEVELS * level.deviation;
    std::vector<double> kept;
    std::copy_if(dark.begin(), dark.end(), std::back_inserter(kept), [cut](double v) { return v <= cut; });
    if (static_cast<int>(kept.size()) < MIN_SAMPLES_FOR_ESTIMATE) break;
    dark = std::move(kept);
    level = censoredNormal(dark, clippedAtZero);
  }
  return level.deviation;
}

NoiseEstimate estimateAt(const Profile& p, double noise, double overall) {
  NoiseEstimate e;
  const std::vector<double> bright = highPassResiduals(p, noise, true);
  if (static_cast<int>(bright.size()) >= MIN_SAMPLES_FOR_ESTIMATE) {
    e.bright = trimmedDeviation(bright);
    e.brightCount = static_cast<int>(bright.size());
  }
  const std::vector<double> dark = darkSamples(p, noise);
  if (static_cast<int>(dark.size()) >= MIN_SAMPLES_FOR_ESTIMATE) {
    e.dark = darkSpread(dark, p.clippedAtZero);
    e.darkCount = static_cast<int>(dark.size());
  }
  if (e.brightCount > 0 && (e.darkCount == 0 || e.bright >= e.dark)) {
    e.value = e.bright;
    e.source = NoiseSource::BrightSamples;
  } else if (e.darkCount > 0) {
    e.value = e.dark;
    e.source = NoiseSource::DarkSamples;
  } else {
    e.value = overall;
    e.source = NoiseSource::AllSamples;
  }
  return e;
}

}  // namespace

NoiseEstimate estimateNoise(const MeasuredProfile& profile, const std::vector<double>& trendAmplitude) {
  const Profile p = inSampleUnits(profile, trendAmplitude);
  const double overall = robustDeviation(highPassResiduals(p, 0.0, false));
  NoiseEstimate estimate;
  estimate.value = overall;
  for (int round = 0; round < ESTIMATE_ROUNDS && estimate.value > 0.0; ++round) {
    estimate = estimateAt(p, estimate.value, overall);
  }
  return estimate;
}

}  // namespace wgindex::advise
