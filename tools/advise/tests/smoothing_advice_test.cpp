#include "tools/advise/smoothing_advice.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "smoothing/reinsch_spline.hpp"
#include "tools/advise/tests/synthetic_mode.hpp"

namespace wgindex::advise {
namespace {

using testing::SyntheticMode;
using testing::syntheticProfile;

// The mode sech((x - 30) / 2.5) sampled every 0.2 um: its field is a tenth of
// its peak at |x - 30| = 2.5 acosh(10) = 7.48 um, so the samples from 22.6 to
// 37.4 um (field 0.103) make the region, and half of its peak at
// 2.5 acosh(2) = 3.29 um.
constexpr double FIRST_IN_REGION = 22.6;
constexpr double LAST_IN_REGION = 37.4;
constexpr int REGION_SAMPLES = 75;
constexpr double HALF_WIDTH = 2.0 * 3.2924;
// The crossings are interpolated linearly between samples 0.2 um apart; the
// field's curvature there bends them by less than 0.01 um.
constexpr double WIDTH_TOLERANCE = 0.01;
// Float positions: i * 0.2 rounded to 32 bits.
constexpr double POSITION_ROUNDING = 1e-5;

SyntheticMode noisyMode(bool intensities, double noise) {
  SyntheticMode mode;
  mode.intensities = intensities;
  mode.noise = noise;
  return mode;
}

TEST(SmoothingAdvice, IsChosenForTheRegionWhereTheFieldIsATenthOfItsPeak) {
  // Clean samples: the first pass interpolates them and its region is the
  // true one.
  const SmoothingAdvice advice = adviseSmoothing(syntheticProfile(noisyMode(true, 0.0)));
  EXPECT_NEAR(advice.regionFrom, FIRST_IN_REGION, POSITION_ROUNDING);
  EXPECT_NEAR(advice.regionTo, LAST_IN_REGION, POSITION_ROUNDING);
  EXPECT_EQ(advice.regionSamples, REGION_SAMPLES);
  EXPECT_NEAR(advice.modeWidth, HALF_WIDTH, WIDTH_TOLERANCE);
}

// The spline's p is the program's own: with the advised s the program's
// Newton iteration reaches the advised multiplier.
class AdvisedS : public ::testing::TestWithParam<bool> {};

TEST_P(AdvisedS, LeadsTheProgramToTheAdvisedMultiplier) {
  const MeasuredProfile profile = syntheticProfile(noisyMode(GetParam(), 0.01));
  const SmoothingAdvice advice = adviseSmoothing(profile);
  auto xPos = std::make_unique<PointArray>();
  auto yMeas = std::make_unique<PointArray>();
  for (int32_t i = 1; i <= profile.npts; ++i) {
    (*xPos)(i) = profile.x[static_cast<std::size_t>(i - 1)];
    (*yMeas)(i) = profile.amplitude[static_cast<std::size_t>(i - 1)];
  }
  auto work = std::make_unique<SplineWork>();
  const SplineFit fit = fitSmoothingSpline(profile.npts, *xPos, *yMeas, static_cast<float>(advice.s), *work);

  // The program's Newton iteration stops at the first pass whose sum of
  // squares reaches s, a little past the multiplier that meets it. A per cent
  // of p moves s by a fraction of a per cent here, less than the index curve
  // shows.
  constexpr double P_TOLERANCE = 0.01;
  EXPECT_NEAR(fit.p / advice.p, 1.0, P_TOLERANCE);
}

INSTANTIATE_TEST_SUITE_P(IntensitiesAndFields, AdvisedS, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Intensities" : "FieldAmplitudes"; });

TEST(SmoothingAdvice, SmoothsMoreTheNoisierTheSamples) {
  // p dx grows as r^(2/3): four times the noise, at least twice the multiplier.
  const SmoothingAdvice quiet = adviseSmoothing(syntheticProfile(noisyMode(true, 0.005)));
  const SmoothingAdvice noisy = adviseSmoothing(syntheticProfile(noisyMode(true, 0.02)));
  EXPECT_GT(noisy.p, 2.0 * quiet.p);
  EXPECT_GT(noisy.s, quiet.s);
}

TEST(SmoothingAdvice, LeavesSamplesOnAStraightLineUnsmoothed) {
  MeasuredProfile line;
  line.intensities = false;
  for (int i = 1; i <= 10; ++i) {
    line.x.push_back(static_cast<float>(i));
    line.amplitude.push_back(static_cast<float>(2 * i + 1));
    line.raw.push_back(line.amplitude.back());
  }
  line.npts = 10;
  const SmoothingAdvice advice = adviseSmoothing(line);
  EXPECT_TRUE(advice.straightLine);
  EXPECT_EQ(advice.s, 0.0);
}

}  // namespace
}  // namespace wgindex::advise
