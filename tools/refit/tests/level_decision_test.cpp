// The level of n(x) from calibrated estimates: the substrate decays combined
// with their copies' correlation when they agree, checked against the refit's
// baseline, published when good to a tenth of dn, and otherwise undetermined
// with the reason.

#include "tools/refit/level_decision.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace wgindex::refit {
namespace {

constexpr double N_SUB = 1.5;
constexpr double DN = 0.01;      // a tolerance of 0.001
constexpr double TRUTH = 0.002;  // the copies' guide's own neff - nSub

// An estimate with the copies' misses given (in units of 1e-4), its 1-sigma
// their root-mean-square.
LevelEstimate estimate(bool substrate, double value, std::vector<double> misses) {
  LevelEstimate e;
  e.method = substrate ? "a decay" : "the refit's baseline";
  e.substrate = substrate;
  e.value = value;
  e.copyTruth = TRUTH;
  double squares = 0.0;
  for (const double m : misses) {
    e.copyValues.push_back(TRUTH + 1e-4 * m);
    squares += 1e-8 * m * m;
  }
  e.sigma = std::sqrt(squares / static_cast<double>(misses.size()));
  return e;
}

LevelEstimate decay(double value, std::vector<double> misses) { return estimate(true, value, std::move(misses)); }
LevelEstimate baseline(double value, std::vector<double> misses) { return estimate(false, value, std::move(misses)); }
LevelEstimate none() {
  LevelEstimate e;
  e.method = "the refit's baseline";
  return e;
}

// Tolerances: sums of a few terms of order 1e-3 and their squares.
constexpr double DIGITS = 1e-15;

TEST(Level, CombinesTheSubstrateDecaysKeepingTheCorrelationOfTheirCopies) {
  // Misses (1e-4) of the copies on the left 2, 0, 2, 0 and on the right
  // 2, 0, 0, 2: second moments M = 1e-8 [[2, 1], [1, 2]], so
  // M^-1 = 1e8 / 3 [[2, -1], [-1, 2]], equal weights, 1-sigma
  // (1' M^-1 1)^(-1/2) = sqrt(1.5e-8) (not the 1e-4 of two independent
  // estimates of 1-sigma sqrt(2e-8)), and for 0.0020 and 0.0022 the mean
  // 0.0021 with residuals -+1e-4: chi-square 1e8 / 3 (2 + 2 + 2) 1e-8 = 2,
  // below 3.841. The baseline agrees, (0.0023 - 0.0021)^2 / (4e-8 + 1.5e-8) =
  // 0.727, and is not combined.
  const Level level = decideLevel({decay(0.0020, {2, 0, 2, 0}), decay(0.0022, {2, 0, 0, 2})},
                                  baseline(0.0023, {2, -2, 2, -2}), DN, N_SUB);
  ASSERT_TRUE(level.determined) << level.reason;
  EXPECT_NEAR(*level.neffMinusNsub, 0.0021, DIGITS);
  EXPECT_NEAR(level.sigma, std::sqrt(1.5e-8), DIGITS);
  EXPECT_NEAR(level.chiSquare, 2.0, 1e-9);
  EXPECT_EQ(level.chiSquareLimit, 3.841);
  EXPECT_NEAR(*level.baselineChiSquare, 4e-8 / 5.5e-8, 1e-9);
  EXPECT_EQ(level.combined, (std::vector<std::size_t>{0, 1}));
  EXPECT_NEAR(level.tolerance, 0.001, DIGITS);
}

TEST(Level, IsUndeterminedWhereTheDataCannotBackIt) {
  const struct {
    const char* name;
    std::vector<LevelEstimate> decays;
    LevelEstimate baseline;
    const char* reason;
  } cases[] = {
      // Uncorrelated misses of 1e-4 each: 0.002 and 0.003 give chi-square
      // 25 + 25.
      {"disagreeing decays",
       {decay(0.002, {1, -1, 1, -1}), decay(0.003, {1, -1, -1, 1})},
       none(),
       "the substrate decays disagree: chi-square 50 above 3.84, the 95 % point"},
      // (0.003 - 0.002)^2 / (1e-8 + 1e-8) = 50.
      {"a disagreeing baseline", {decay(0.002, {1, -1})}, baseline(0.003, {1, -1}),
       "the refit's baseline disagrees with the substrate decay: chi-square 50 above 3.84, the 95 % point"},
      {"too wide", {decay(0.002, {15, -15})}, none(), "its 1-sigma 0.0015 exceeds 0.001, 0.1 of the guide's dn 0.01"},
      {"no guided mode", {decay(-0.0005, {1, -1})}, none(),
       "it lies at or below the substrate index, where no mode is guided"},
      {"the baseline alone", {}, baseline(0.002, {1, -1}),
       "no substrate decay has a value with a calibrated 1-sigma, and the refit's baseline alone does not give the "
       "level (its copies' bias holds only for the calibrated guide's shape)"},
      {"nothing calibrated", {}, none(), "no estimate has a value with a calibrated 1-sigma"},
  };
  for (const auto& c : cases) {
    const Level level = decideLevel(c.decays, c.baseline, DN, N_SUB);
    EXPECT_FALSE(level.determined) << c.name;
    EXPECT_FALSE(level.neffMinusNsub) << c.name;
    EXPECT_EQ(level.reason, c.reason) << c.name;
  }
}

TEST(Level, GivenIsExactAndDetermined) {
  const Level level = givenLevel(0.00228);
  EXPECT_TRUE(level.given && level.determined);
  EXPECT_EQ(*level.neffMinusNsub, 0.00228);
  EXPECT_EQ(level.sigma, 0.0);
}

}  // namespace
}  // namespace wgindex::refit
