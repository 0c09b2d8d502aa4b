#include "tools/advise/smoothing_advice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/case_name.hpp"
#include "tools/advise/tests/synthetic_mode.hpp"

namespace wgindex::advise {
namespace {

using testing::SyntheticMode;
using testing::syntheticProfile;

// 300 samples leave about 250 residual degrees of freedom: the standard error
// of a noise estimate from them is sqrt(1 / (2 * 250)) = 4.5 %, and three of
// them bound what a seed can do.
constexpr double FIELD_NOISE_TOLERANCE = 0.15;
// For intensities only the bright samples (about a third) carry the estimate,
// and the spline's bias on the narrow peak adds to it.
constexpr double INTENSITY_NOISE_TOLERANCE = 0.25;

struct NoiseCase {
  double noise;
  uint32_t seed;
};

class KnownNoise : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(KnownNoise, IsEstimatedFromFieldAmplitudesAndGivesTheirNoisePower) {
  SyntheticMode mode;
  mode.intensities = false;
  mode.noise = GetParam().noise;
  mode.seed = GetParam().seed;
  const SmoothingAdvice advice = adviseSmoothing(syntheticProfile(mode));

  EXPECT_EQ(advice.rule, SmoothingRule::DiscrepancyOfEstimatedNoise);
  EXPECT_NEAR(advice.noise / mode.noise, 1.0, FIELD_NOISE_TOLERANCE);
  const double noisePower = mode.npts * mode.noise * mode.noise;
  EXPECT_NEAR(advice.s / noisePower, 1.0, 2.0 * FIELD_NOISE_TOLERANCE);
  // Cross-validation of the values smooths less than the index needs.
  EXPECT_GT(advice.s, advice.plainCrossValidationS);
}

TEST_P(KnownNoise, IsEstimatedFromIntensitiesWhileTheDarkSamplesDoNotSetS) {
  SyntheticMode mode;
  mode.noise = GetParam().noise;
  mode.seed = GetParam().seed;
  const MeasuredProfile profile = syntheticProfile(mode);
  const SmoothingAdvice advice = adviseSmoothing(profile);

  EXPECT_EQ(advice.rule, SmoothingRule::AmplitudeWeightedCrossValidation);
  EXPECT_NEAR(advice.noise / mode.noise, 1.0, INTENSITY_NOISE_TOLERANCE);
  EXPECT_NEAR(advice.peak, 1.0, 3.0 * mode.noise);
  // The noise power of the amplitudes, ruled by the square roots of the dark
  // samples, and cross-validation with unit weights both smooth more.
  double noisePower = 0.0;
  for (std::size_t i = 0; i < profile.x.size(); ++i) {
    const double deviation = profile.amplitude[i] - testing::modeField(mode, profile.x[i]);
    noisePower += deviation * deviation;
  }
  EXPECT_LT(advice.s, advice.plainCrossValidationS);
  EXPECT_LT(advice.plainCrossValidationS, noisePower);
}

INSTANTIATE_TEST_SUITE_P(HalfAndTwoPerCent, KnownNoise,
                         ::testing::Values(NoiseCase{0.005, 1}, NoiseCase{0.005, 2}, NoiseCase{0.02, 1},
                                           NoiseCase{0.02, 2}),
                         [](const auto& info) {
                           return "Noise" + wgindex::testing::numberName(info.param.noise) + "Seed" +
                                  std::to_string(info.param.seed);
                         });

TEST(SmoothingAdvice, LeavesSamplesOnAStraightLineUnsmoothed) {
  MeasuredProfile line;
  line.intensities = false;
  for (int i = 1; i <= 10; ++i) {
    line.x.push_back(static_cast<float>(i));
    line.amplitude.push_back(static_cast<float>(2 * i + 1));
  }
  line.npts = 10;
  const SmoothingAdvice advice = adviseSmoothing(line);
  EXPECT_TRUE(advice.straightLine);
  EXPECT_EQ(advice.s, 0.0);
}

}  // namespace
}  // namespace wgindex::advise
