// The noise level of a measurement about its model, with and without the
// clamping of negative intensities to zero.

#include "tools/refit/noise_level.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace wgindex::refit {
namespace {

constexpr double SIGMA = 0.005;
constexpr int SAMPLES = 4000;
// The estimate of σ from n samples scatters by about σ/√(2n) (1.1 % here);
// allowed three of those.
constexpr double ESTIMATE = 0.035;

struct Measurement {
  std::vector<double> samples;
  std::vector<double> model;
};

// A mode's intensity over a stretch that is mostly tail, as a camera records
// it: Gaussian noise, and nothing below zero when clamped.
Measurement measured(bool clamped) {
  std::mt19937_64 random(11);
  std::normal_distribution<double> noise(0.0, SIGMA);
  Measurement m;
  for (int i = 0; i < SAMPLES; ++i) {
    const double x = (i - SAMPLES / 2) * 0.01;
    const double intensity = std::exp(-x * x);
    m.model.push_back(intensity);
    const double value = intensity + noise(random);
    m.samples.push_back(clamped ? std::max(value, 0.0) : value);
  }
  return m;
}

TEST(NoiseLevel, ClampedIntensitiesGiveTheLevelOfTheNoiseBeforeClamping) {
  const Measurement m = measured(true);
  EXPECT_NEAR(noiseLevel(m.samples, m.model, true), SIGMA, ESTIMATE * SIGMA);
  // Taken as they are, the zeros would understate it badly.
  EXPECT_LT(noiseLevel(m.samples, m.model, false), 0.8 * SIGMA);
}

TEST(NoiseLevel, UnclampedSamplesGiveTheirDeviation) {
  const Measurement m = measured(false);
  EXPECT_NEAR(noiseLevel(m.samples, m.model, false), SIGMA, ESTIMATE * SIGMA);
}

TEST(NoiseLevel, SamplesOnTheModelHaveNoNoise) {
  const Measurement m = measured(false);
  EXPECT_EQ(noiseLevel(m.model, m.model, true), 0.0);
}

}  // namespace
}  // namespace wgindex::refit
