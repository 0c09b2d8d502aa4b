// The self-check on lines made from known modes: one mode with noise of a
// known level gives chi2/N about 1 and no warning; the same line with a
// tenth of its power in the second mode is warned about; a line with two
// bumps shows a second peak, and a node where the dip falls to zero.

#include "tools/refit/self_check.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "runfiles/dialogue.hpp"
#include "tools/guide/mode_sampling.hpp"

namespace wgindex::refit {
namespace {

// A surface guide that guides three modes at 0.633 um, sampled every 0.1 um.
constexpr double LAMBDA = 0.633;
constexpr float DX = 0.1f;
constexpr int NPTS = 150;
const guide::GaussianGuide GUIDE{1.5, 0.01, 4.0, 0.0, true};
// Noise of 0.2 % of the peak on every sample, as the noise model gives it.
constexpr double NOISE = 0.002;

std::vector<double> intensity(int order) {
  guide::SamplingRequest sampling;
  sampling.lambda = LAMBDA;
  sampling.dx = DX;
  sampling.npts = NPTS;
  sampling.order = order;
  const guide::SampledMode mode = guide::sampleGuidedMode(guide::gaussianProfile(GUIDE), sampling);
  std::vector<double> i;
  for (double e : mode.samples) i.push_back(e * e);
  return i;
}

SelfCheckRequest lineOf(const std::vector<double>& light) {
  SelfCheckRequest r;
  r.measurement.description.dx = DX;
  r.measurement.description.npts = NPTS;
  r.measurement.answers.dataKind = runfiles::dataKindFor(false);
  std::mt19937_64 random(7);
  std::normal_distribution<double> gaussian;
  for (double v : light) r.measurement.samples.push_back(static_cast<float>(v + NOISE * gaussian(random)));
  r.lambda = LAMBDA;
  r.nSub = GUIDE.nSub;
  r.guide = GUIDE;
  // A band of 2 % of dn and w and 0.1 um in c about the truth.
  r.guideSigma = {0.0, 0.0002, 0.08, 0.1, true};
  r.measurement.noise = NoiseModel{NOISE * NOISE, 0.0, std::string(NOISE_FROM_PREPARE_RECORD)};
  return r;
}

TEST(SelfCheck, FindsALineOfOneModeExplainedToItsNoise) {
  SelfCheckRequest r = lineOf(intensity(0));
  r.neffUsed = guide::sampleGuidedMode(guide::gaussianProfile(GUIDE), {LAMBDA, DX, NPTS, 0, 0, false}).neff;
  const SelfCheck c = selfCheck(r);
  ASSERT_FALSE(c.checks.empty());
  const ModeCheck& m = c.checks.front();
  ASSERT_TRUE(m.failure.empty()) << m.failure;
  EXPECT_EQ(m.guided, 3);
  // The check solves at 40 nodes a sample, as the calibration does; the
  // sampler's own finer default lies 1.3e-8 from it here.
  EXPECT_NEAR(m.neff, r.neffUsed, 1e-7);
  // chi2 of N samples of unit-variance noise, less one fitted scale: its
  // mean (N - 1)/N and its spread sqrt(2/N); four spreads either way.
  const double spread = std::sqrt(2.0 / m.samples);
  EXPECT_GT(m.samples, 30);
  EXPECT_NEAR(m.chi2PerSample(), 1.0, 4.0 * spread);
  ASSERT_TRUE(m.closest.has_value());
  EXPECT_LE(m.closestChi2, m.chi2) << "the closest guide in the band is at least as close as the calibrated one";
  ASSERT_TRUE(m.secondShare.has_value());
  EXPECT_LT(std::abs(m.secondShare->value), 4.0 * m.secondShare->sigma + 1e-3);
  EXPECT_TRUE(c.warnings.empty()) << c.warnings.front();
  EXPECT_EQ(c.line.peaks.size(), 1u);
}

TEST(SelfCheck, WarnsOfALineWithATenthOfItsPowerInTheSecondMode) {
  const std::vector<double> first = intensity(0), second = intensity(1);
  double p0 = 0.0, p1 = 0.0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    p0 += first[i];
    p1 += second[i];
  }
  std::vector<double> mixed;
  for (std::size_t i = 0; i < first.size(); ++i) mixed.push_back(0.9 * first[i] / p0 + 0.1 * second[i] / p1);
  const double peak = *std::max_element(mixed.begin(), mixed.end());
  for (double& v : mixed) v /= peak;
  const SelfCheck c = selfCheck(lineOf(mixed));
  ASSERT_FALSE(c.warnings.empty());
  const ModeCheck& m = c.checks.front();
  ASSERT_TRUE(m.secondShare.has_value());
  // The line is exactly the mix of the modes of the guide it was made from,
  // whose share was a tenth, to within four of its sigmas.
  EXPECT_NEAR(m.secondShare->value, 0.1, 4.0 * m.secondShare->sigma);
}

TEST(SelfCheck, FindsASecondPeakInTheLineAndANodeWhereItsDipReachesZero) {
  // Two bumps 0.5 um wide at 4 and 10 um (1 and 0.5 high), and again at 4 and
  // 5.5 um, where the dip between them stays near a sixth of the peak.
  const auto bumps = [](double second) {
    std::vector<double> light;
    for (int i = 1; i <= NPTS; ++i) {
      const double x = i * DX;
      light.push_back(std::exp(-std::pow((x - 4.0) / 0.5, 2)) + 0.5 * std::exp(-std::pow((x - second) / 0.5, 2)));
    }
    return light;
  };
  const LineShape apart = lineShape(lineOf(bumps(10.0)));
  ASSERT_EQ(apart.peaks.size(), 2u);
  EXPECT_NEAR(apart.peaks[1], 10.0, 0.2);
  EXPECT_TRUE(apart.node);
  const LineShape close = lineShape(lineOf(bumps(5.5)));
  ASSERT_EQ(close.peaks.size(), 2u);
  EXPECT_FALSE(close.node);
}

}  // namespace
}  // namespace wgindex::refit
