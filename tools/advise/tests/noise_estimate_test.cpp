#include "tools/advise/noise_estimate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numeric/floating_point.hpp"
#include "tools/advise/tests/synthetic_mode.hpp"

namespace wgindex::advise {
namespace {

using testing::modeField;
using testing::SyntheticMode;
using testing::syntheticProfile;

// The bright estimate of intensities rests on the samples at least three noise
// levels up, some 40 to 60 of the 300 (sech mode, 2.5 um, 0.2 um spacing);
// third differences of neighbours share samples, so they carry about half as
// much as independent ones: a standard error near 14 %. The dark estimate of
// about 200 samples, half of them clipped, has about 7 %. The larger of the
// two stays within three standard errors of the bright one.
constexpr double INTENSITY_TOLERANCE = 0.3;
// Field amplitudes: all 297 third differences count, about 6 %.
constexpr double FIELD_TOLERANCE = 0.2;

// The true amplitudes as the smooth trend: the estimates are judged on their
// own, without a spline's share.
std::vector<double> trueAmplitude(const SyntheticMode& mode, const MeasuredProfile& profile) {
  std::vector<double> amplitude;
  for (float x : profile.x) amplitude.push_back(modeField(mode, x));
  return amplitude;
}

// Re-derives the amplitudes after the samples as read were changed.
void takeSquareRoots(MeasuredProfile& profile) {
  for (std::size_t i = 0; i < profile.raw.size(); ++i) {
    profile.amplitude[i] = profile.intensities ? round32(std::sqrt(ext(profile.raw[i]))) : profile.raw[i];
  }
}

struct KnownNoise {
  const char* name;
  bool intensities;
  double noise;
  uint32_t seed;
};

class Estimate : public ::testing::TestWithParam<KnownNoise> {};

TEST_P(Estimate, FindsTheNoiseOfTheSamplesAsRead) {
  SyntheticMode mode;
  mode.intensities = GetParam().intensities;
  mode.noise = GetParam().noise;
  mode.seed = GetParam().seed;
  const MeasuredProfile profile = syntheticProfile(mode);
  const NoiseEstimate e = estimateNoise(profile, trueAmplitude(mode, profile));
  EXPECT_NEAR(e.value / mode.noise, 1.0, mode.intensities ? INTENSITY_TOLERANCE : FIELD_TOLERANCE);
  // Both estimates exist on a profile that reaches the dark on both sides.
  EXPECT_GT(e.brightCount, 0);
  EXPECT_GT(e.darkCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    IntensitiesAndFields, Estimate,
    ::testing::Values(KnownNoise{"Intensities05Seed1", true, 0.005, 1}, KnownNoise{"Intensities05Seed2", true, 0.005, 2},
                      KnownNoise{"Intensities2Seed1", true, 0.02, 1}, KnownNoise{"Intensities2Seed2", true, 0.02, 2},
                      KnownNoise{"Fields05Seed1", false, 0.005, 1}, KnownNoise{"Fields2Seed2", false, 0.02, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoiseEstimate, IsNotRaisedByAFewHotPixels) {
  SyntheticMode mode;
  mode.noise = 0.01;
  MeasuredProfile profile = syntheticProfile(mode);
  // Three in the dark and one on the bright flank, each a hundred noise levels up.
  for (std::size_t i : {20u, 60u, 250u, 140u}) profile.raw[i] += 1.0f;
  takeSquareRoots(profile);
  const NoiseEstimate e = estimateNoise(profile, trueAmplitude(mode, profile));
  EXPECT_NEAR(e.value / mode.noise, 1.0, INTENSITY_TOLERANCE);
}

TEST(NoiseEstimate, HoldsOnADarkLevelAboveZeroThatIsNeverClipped) {
  // A camera's dark level 5 noise levels up: no sample is clipped, the dark
  // samples scatter about the offset.
  SyntheticMode mode;
  mode.noise = 0.01;
  MeasuredProfile profile = syntheticProfile(mode);
  std::mt19937 engine(7);
  std::normal_distribution<double> noise(0.0, mode.noise);
  std::vector<double> trend;
  for (std::size_t i = 0; i < profile.raw.size(); ++i) {
    const double e = modeField(mode, profile.x[i]);
    profile.raw[i] = static_cast<float>(e * e + 5.0 * mode.noise + noise(engine));
    trend.push_back(std::sqrt(e * e + 5.0 * mode.noise));
  }
  takeSquareRoots(profile);
  const NoiseEstimate e = estimateNoise(profile, trend);
  EXPECT_NEAR(e.value / mode.noise, 1.0, INTENSITY_TOLERANCE);
}

TEST(NoiseEstimate, ComesFromTheBrightSamplesWhereTheFrameCutsTheTails) {
  // 60 samples of 0.2 um about the centre: at the frame's ends the intensity
  // is still sech(6 / 2.5)^2 = 0.03, three noise levels, and nothing is dark.
  SyntheticMode mode;
  mode.npts = 60;
  mode.centre = 6.1;
  mode.noise = 0.01;
  const MeasuredProfile profile = syntheticProfile(mode);
  const NoiseEstimate e = estimateNoise(profile, trueAmplitude(mode, profile));
  EXPECT_EQ(e.source, NoiseSource::BrightSamples);
  EXPECT_EQ(e.darkCount, 0);
  // All 57 third differences are bright: about 9 % standard error.
  EXPECT_NEAR(e.value / mode.noise, 1.0, INTENSITY_TOLERANCE);
}

TEST(NoiseEstimate, ComesFromTheDarkSamplesWhereTooFewAreBright) {
  // A narrow mode sampled coarsely: 1 um apart, a 1 um wide sech, so only a
  // handful of samples stand three noise levels up.
  SyntheticMode mode;
  mode.dx = 1.0f;
  mode.npts = 200;
  mode.centre = 100.0;
  mode.width = 1.0;
  mode.noise = 0.01;
  const MeasuredProfile profile = syntheticProfile(mode);
  const NoiseEstimate e = estimateNoise(profile, trueAmplitude(mode, profile));
  EXPECT_EQ(e.source, NoiseSource::DarkSamples);
  EXPECT_EQ(e.brightCount, 0);
  EXPECT_NEAR(e.value / mode.noise, 1.0, INTENSITY_TOLERANCE);
}

struct UnequalNoise {
  const char* name;
  double bright;
  double dark;
  NoiseSource source;
};

class TheLargerEstimate : public ::testing::TestWithParam<UnequalNoise> {};

TEST_P(TheLargerEstimate, IsTakenSoThatNeitherTalksTheOtherDown) {
  // Field amplitudes whose noise differs between the mode and its tails, four
  // times either way.
  const UnequalNoise& c = GetParam();
  SyntheticMode mode;
  mode.intensities = false;
  MeasuredProfile profile = syntheticProfile(mode);
  std::mt19937 engine(3);
  std::normal_distribution<double> unit(0.0, 1.0);
  for (std::size_t i = 0; i < profile.raw.size(); ++i) {
    const double e = modeField(mode, profile.x[i]);
    profile.raw[i] = static_cast<float>(e + (e > 0.05 ? c.bright : c.dark) * unit(engine));
  }
  takeSquareRoots(profile);
  const NoiseEstimate e = estimateNoise(profile, trueAmplitude(mode, profile));
  EXPECT_EQ(e.source, c.source);
  EXPECT_NEAR(e.value / std::max(c.bright, c.dark), 1.0, FIELD_TOLERANCE);
}

INSTANTIATE_TEST_SUITE_P(BrightOrDark, TheLargerEstimate,
                         ::testing::Values(UnequalNoise{"NoisierDark", 0.005, 0.02, NoiseSource::DarkSamples},
                                           UnequalNoise{"NoisierBright", 0.02, 0.005, NoiseSource::BrightSamples}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wgindex::advise
