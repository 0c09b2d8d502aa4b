// A line moved along itself by a fraction of a sample: what it passes
// through, and how its noise shrinks and correlates.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tools/prepare/line_shift.hpp"

namespace wgindex::prepare {
namespace {

TEST(LineShift, PassesThroughTheSamplesAndReproducesAQuadratic) {
  std::vector<double> quadratic;
  for (int32_t k = 0; k < 12; ++k) quadratic.push_back(3.0 - 0.5 * k + 0.25 * k * k);
  for (const double delta : {0.0, 0.3, 0.5, 1.75, -2.4}) {
    const LineShift s = lineShift(delta);
    for (int32_t k = 4; k < 8; ++k) {  // every tap within the 12 samples
      const double x = k + delta;
      // Keys' kernel with a = -1/2 is exact for polynomials up to the second degree.
      EXPECT_NEAR(shiftedValue(quadratic, s, k), 3.0 - 0.5 * x + 0.25 * x * x, 1e-12) << delta << " at " << k;
    }
  }
  const LineShift none = lineShift(0.0);
  EXPECT_EQ(none.firstTap(), 0);
  EXPECT_EQ(none.lastTap(), 0);
  EXPECT_EQ(shiftedValue(quadratic, none, 5), quadratic[5]);
}

// White noise of unit variance, shifted: the variance of its bins and of its
// neighbouring differences, counted over 300000 samples, against the gains.
// A variance from 100000 bins is good to sqrt(2 / 100000) = 0.45 %; 3 % is
// six of those.
TEST(LineShift, GainsAreTheVarianceOfShiftedWhiteNoise) {
  std::mt19937_64 engine(4);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> noise(300000);
  for (double& v : noise) v = normal(engine);
  for (const double delta : {0.0, 0.25, 0.5, 0.8}) {
    const LineShift s = lineShift(delta);
    for (const int32_t f : {1, 3}) {
      double squares = 0.0, bins = 0.0;
      for (int32_t start = 1; start + f + 2 < static_cast<int32_t>(noise.size()); start += f) {
        double sum = 0.0;
        for (int32_t k = start; k < start + f; ++k) sum += shiftedValue(noise, s, k);
        squares += sum * sum;
        bins += 1.0;
      }
      EXPECT_NEAR(squares / bins / binnedGain(s, f), 1.0, 0.03) << delta << ", bins of " << f;
    }
    double differences = 0.0, pairs = 0.0;
    for (int32_t k = 1; k + 3 < static_cast<int32_t>(noise.size()); ++k) {
      const double d = shiftedValue(noise, s, k + 1) - shiftedValue(noise, s, k);
      differences += d * d;
      pairs += 1.0;
    }
    EXPECT_NEAR(differences / pairs / (2.0 * differenceGain(s)), 1.0, 0.03) << delta;
  }
}

}  // namespace
}  // namespace wgindex::prepare
