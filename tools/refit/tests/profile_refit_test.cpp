// The refit of a profile: from a bad start, with a fixed baseline, and where
// no finite Gaussian fits.

#include "tools/refit/profile_refit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace wgindex::refit {
namespace {

constexpr double BASELINE = -9.1;  // a reconstructed profile, in indy.dat's units
constexpr double AMPLITUDE = 10.0;
constexpr double WIDTH = 5.0;
constexpr double CENTRE = 50.0;

std::vector<Point> profile(double noise, uint64_t seed, double from = 42.0, double to = 58.0) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gaussian;
  std::vector<Point> points;
  for (double x = from; x <= to; x += 0.1) {
    const double u = (x - CENTRE) / WIDTH;
    points.push_back({x, BASELINE + AMPLITUDE * std::exp(-u * u) + noise * gaussian(random)});
  }
  return points;
}

// Exact data are fitted to the limit of double precision, less what the
// conditioning of the four parameters costs.
constexpr double EXACT = 1e-8;

TEST(ProfileRefit, AStartFarOffTheGuideStillFindsIt) {
  // As the program's own fit leaves it: baseline held at 0, the centre
  // drifted outside the points.
  const StartValues drifted{"drifted", {0.0, 0.5, 3.0, 70.0}};
  const ProfileRefit refit = refitProfile(profile(0.0, 1), {drifted}, std::nullopt);
  ASSERT_TRUE(refit.fit.converged);
  EXPECT_NEAR(refit.fit.parameters[GaussianCurve::BASELINE], BASELINE, EXACT);
  EXPECT_NEAR(refit.fit.parameters[GaussianCurve::AMPLITUDE], AMPLITUDE, EXACT);
  EXPECT_NEAR(refit.fit.parameters[GaussianCurve::WIDTH], WIDTH, EXACT);
  EXPECT_NEAR(refit.fit.parameters[GaussianCurve::CENTRE], CENTRE, EXACT);
  EXPECT_EQ(refit.outcomes.size(), 2u);  // the given start and the scan
}

TEST(ProfileRefit, AFixedBaselineStaysAndCarriesNoUncertainty) {
  const ProfileRefit refit = refitProfile(profile(0.01, 2), {}, BASELINE);
  ASSERT_TRUE(refit.fit.converged);
  EXPECT_EQ(refit.fit.parameters[GaussianCurve::BASELINE], BASELINE);
  EXPECT_EQ(refit.fit.sigma[GaussianCurve::BASELINE], 0.0);
  EXPECT_GT(refit.fit.sigma[GaussianCurve::WIDTH], 0.0);
}

TEST(ProfileRefit, FixingTheBaselineShowsInTheAmplitudesUncertainty) {
  // Over the core of the mode alone, amplitude, width and baseline trade
  // off against each other; a known baseline removes most of that.
  const std::vector<Point> core = profile(0.01, 3, 47.0, 53.0);
  const ProfileRefit free = refitProfile(core, {}, std::nullopt);
  const ProfileRefit fixed = refitProfile(core, {}, BASELINE);
  ASSERT_TRUE(free.fit.converged && fixed.fit.converged);
  EXPECT_GT(free.fit.sigma[GaussianCurve::AMPLITUDE], 20.0 * fixed.fit.sigma[GaussianCurve::AMPLITUDE]);
}

TEST(ProfileRefit, OneSigmaCoversTheTruthAtTheNominalRateForWhiteNoise) {
  // With independent noise the curve fit's own covariance is right: over 200
  // noisy profiles the 1-sigma interval of the width covers the truth about
  // 68 % of the time (binomial 1-sigma 3.3 %, allowed 3 of those).
  int covered = 0;
  constexpr int TRIALS = 200;
  for (int k = 0; k < TRIALS; ++k) {
    const ProfileRefit refit = refitProfile(profile(0.05, 100 + static_cast<uint64_t>(k)), {}, std::nullopt);
    ASSERT_TRUE(refit.fit.converged);
    covered += std::abs(refit.fit.parameters[GaussianCurve::WIDTH] - WIDTH) <= refit.fit.sigma[GaussianCurve::WIDTH];
  }
  EXPECT_NEAR(static_cast<double>(covered) / TRIALS, 0.683, 0.10);
}

TEST(ProfileRefit, AProfileFlatterThanAnyGaussianDoesNotConverge) {
  // A parabola: the sum of squares keeps falling as the width grows.
  std::vector<Point> parabola;
  for (double x = 48.0; x <= 52.0; x += 0.1) parabola.push_back({x, 1.0 - 0.1 * (x - 50.0) * (x - 50.0)});
  const ProfileRefit refit = refitProfile(parabola, {}, std::nullopt);
  EXPECT_FALSE(refit.fit.converged);
  for (const StartOutcome& o : refit.outcomes) EXPECT_GT(o.end[GaussianCurve::WIDTH], 40.0);
}

TEST(ProfileRefit, GridStartLandsNearTheGlobalMinimum) {
  const GaussianParameters start = gridStart(profile(0.0, 1), std::nullopt);
  EXPECT_NEAR(start[GaussianCurve::CENTRE], CENTRE, 0.2);
  EXPECT_NEAR(start[GaussianCurve::WIDTH], WIDTH, 0.1 * WIDTH);
}

}  // namespace
}  // namespace wgindex::refit
