// The level of n(x) from calibrated estimates: combined when they agree,
// published when good to a tenth of dn, and otherwise undetermined with the
// reason.

#include "tools/refit/level_decision.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace wgindex::refit {
namespace {

constexpr double N_SUB = 1.5;
constexpr double DN = 0.01;  // a tolerance of 0.001

LevelEstimate estimate(const char* method, std::optional<double> value, std::optional<double> sigma) {
  LevelEstimate e;
  e.method = method;
  e.value = value;
  e.sigma = sigma;
  return e;
}

TEST(Level, CombinesAgreeingEstimatesByTheirWeights) {
  // 0.0020 +- 0.0001 and 0.0022 +- 0.0002: weights 1e8 and 2.5e7, mean
  // (2e5 + 5.5e4) / 1.25e8 = 0.00204, 1-sigma 1 / sqrt(1.25e8) = 8.944e-5,
  // chi-square 0.4^2 + 0.8^2 = 0.8, below 3.841 (one degree of freedom). The
  // third has no calibrated 1-sigma and takes no part.
  const Level level = decideLevel({estimate("left", 0.0020, 0.0001), estimate("right", 0.0022, 0.0002),
                                   estimate("baseline", 0.0150, std::nullopt)},
                                  DN, N_SUB);
  ASSERT_TRUE(level.determined) << level.reason;
  EXPECT_NEAR(*level.neffMinusNsub, 0.00204, 1e-15);
  EXPECT_NEAR(level.sigma, 1.0 / std::sqrt(1.25e8), 1e-15);
  EXPECT_NEAR(level.chiSquare, 0.8, 1e-10);
  EXPECT_EQ(level.chiSquareLimit, 3.841);
  EXPECT_EQ(level.combined, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(level.source, "the weighted mean of left and right");
  EXPECT_NEAR(level.tolerance, 0.001, 1e-15);
}

TEST(Level, IsUndeterminedWhereTheDataCannotBackIt) {
  const struct {
    const char* name;
    std::vector<LevelEstimate> estimates;
    const char* reason;
  } cases[] = {
      // 0.002 and 0.003, each +- 0.0001: mean 0.0025, chi-square 25 + 25.
      {"disagreeing",
       {estimate("left", 0.002, 0.0001), estimate("right", 0.003, 0.0001)},
       "the estimates disagree: chi-square 50 above 3.84, the 95 % point for 1 degree(s) of freedom"},
      // One estimate, its 1-sigma above a tenth of dn.
      {"too wide", {estimate("baseline", 0.002, 0.0015)}, "its 1-sigma 0.0015 exceeds 0.001, 0.1 of the guide's dn 0.01"},
      {"no guided mode", {estimate("baseline", -0.0005, 0.0001)},
       "it lies at or below the substrate index, where no mode is guided"},
      {"uncalibrated",
       {estimate("left", std::nullopt, std::nullopt), estimate("baseline", 0.002, std::nullopt)},
       "no estimate has a value with a calibrated 1-sigma"},
  };
  for (const auto& c : cases) {
    const Level level = decideLevel(c.estimates, DN, N_SUB);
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
