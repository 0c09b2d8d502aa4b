#include "tools/synth/measurement_noise.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace wgindex::synth {
namespace {

// The integral over the standard normal density runs over ±Z_REACH with
// Simpson's rule on STEPS intervals; the density beyond 9 is below 1e-18.
constexpr double Z_REACH = 9.0;
constexpr int STEPS = 3600;

// The variance of √max(I + σZ, 0) over Z ~ N(0, 1).
double amplitudeVariance(double intensity, double sigma) {
  const double dz = 2.0 * Z_REACH / STEPS;
  double mean = 0.0;
  double meanSquare = 0.0;
  for (int i = 0; i <= STEPS; ++i) {
    const double z = -Z_REACH + i * dz;
    const double amplitude = std::sqrt(std::max(intensity + sigma * z, 0.0));
    const double weight = ((i == 0 || i == STEPS) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0)) * std::exp(-0.5 * z * z);
    mean += weight * amplitude;
    meanSquare += weight * amplitude * amplitude;
  }
  const double norm = dz / 3.0 / std::sqrt(2.0 * std::numbers::pi);
  mean *= norm;
  meanSquare *= norm;
  return std::max(meanSquare - mean * mean, 0.0);
}

}  // namespace

std::vector<double> addNoise(std::vector<double> values, double relative, uint64_t seed, bool intensities) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> noise(0.0, relative);
  for (double& v : values) {
    v += noise(engine);
    if (intensities) v = std::max(v, 0.0);
  }
  return values;
}

double expectedAmplitudeVariance(const std::vector<double>& trueField, double relative, bool intensities) {
  double total = 0.0;
  for (double e : trueField) {
    total += intensities ? amplitudeVariance(e * e, relative) : relative * relative;
  }
  return total;
}

}  // namespace wgindex::synth
