// The decay into the substrate against closed-form exponential tails: which
// samples the stretch takes, and the rate fitted over them.

#include "tools/refit/substrate_decay.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace wgindex::refit {
namespace {

// Samples every 0.1 um from 0 to 29.9 um of a field peaked at 15 um that
// falls as exp(-0.8 (15 - x)) on the left and exp(-0.5 (x - 15)) on the
// right, as a mode does into a uniform substrate, with one noise level on
// every intensity.
constexpr double DX = 0.1;
constexpr std::size_t SAMPLES = 300;
constexpr double PEAK = 15.0;
constexpr double LEFT_RATE = 0.8;
constexpr double RIGHT_RATE = 0.5;
constexpr double NOISE = 1e-4;  // of an intensity of peak 1

DecayField tails(double noise = NOISE, bool intensities = true) {
  DecayField f;
  f.intensities = intensities;
  for (std::size_t k = 0; k < SAMPLES; ++k) {
    const double x = static_cast<double>(k) * DX;
    f.x.push_back(x);
    f.field.push_back(std::exp(x < PEAK ? -LEFT_RATE * (PEAK - x) : -RIGHT_RATE * (x - PEAK)));
    f.noise.push_back(noise);
  }
  return f;
}

// The exact tails' rates: the minimum of a sum of squares is found to about
// the square root of a double's precision in its argument.
constexpr double RATE_DIGITS = 1e-7;

TEST(SubstrateStretch, RunsFromTheEdgeToTheLastSampleClearOfTheNoise) {
  const DecayField f = tails();
  // Right: from the first sample at or beyond 17 um (k = 170) to the last
  // whose amplitude's relative noise NOISE / (2 A^2) is at most 0.1, that is
  // A^2 >= 5 NOISE: x - 15 <= ln(1 / (5 NOISE)) / (2 * 0.5) = 7.6009 um, so
  // up to 22.6 um (k = 226).
  const StretchChoice right = substrateStretch(f, Side::Right, 17.0);
  ASSERT_TRUE(right.stretch) << right.reason;
  EXPECT_EQ(right.stretch->first, 170u);
  EXPECT_EQ(right.stretch->last, 226u);
  // Left: from the last sample at or below 13 um (k = 130) down to
  // 15 - x <= 7.6009 / (2 * 0.8) = 4.7506 um, that is 10.3 um (k = 103).
  const StretchChoice left = substrateStretch(f, Side::Left, 13.0);
  ASSERT_TRUE(left.stretch) << left.reason;
  EXPECT_EQ(left.stretch->first, 103u);
  EXPECT_EQ(left.stretch->last, 130u);
}

TEST(SubstrateStretch, OfAFieldGivenAsAmplitudesJudgesTheAmplitudesNoise) {
  // Amplitudes with noise 1e-3: clear while A >= 1e-2, x - 15 <= ln(100) / 0.5
  // = 9.2103 um, so up to 24.2 um (k = 242).
  const StretchChoice right = substrateStretch(tails(1e-3, false), Side::Right, 17.0);
  ASSERT_TRUE(right.stretch) << right.reason;
  EXPECT_EQ(right.stretch->last, 242u);
}

TEST(SubstrateStretch, KeepsClearOfTheFreeEndsWithoutNoise) {
  // Without noise every sample is clear; the stretch stops twelve samples
  // inside the last (k = 299 - 12) and the first (k = 12).
  EXPECT_EQ(substrateStretch(tails(0.0), Side::Right, 17.0).stretch->last, 287u);
  EXPECT_EQ(substrateStretch(tails(0.0), Side::Left, 13.0).stretch->first, 12u);
}

TEST(SubstrateStretch, SaysWhyThereIsNone) {
  const DecayField f = tails();
  const struct {
    Side side;
    double edge;
    const char* reason;
  } cases[] = {
      // The substrate begins where the field is already in the noise.
      {Side::Right, 23.0, "the field is within the noise where the substrate begins"},
      // From 22.2 um (k = 222) to 22.6: five samples.
      {Side::Right, 22.2, "only 5 samples of the substrate are clear of the noise (10 needed)"},
      // Beyond the last sample clear of the free end (28.7 um).
      {Side::Right, 29.0,
       "the substrate begins beyond the samples 12 or more inside the frame's end, clear of the spline's free end"},
      {Side::Left, 0.5,
       "the substrate begins beyond the samples 12 or more inside the frame's end, clear of the spline's free end"},
  };
  for (const auto& c : cases) {
    const StretchChoice choice = substrateStretch(f, c.side, c.edge);
    EXPECT_FALSE(choice.stretch) << c.edge;
    EXPECT_EQ(choice.reason, c.reason) << c.edge;
  }
}

TEST(DecayRate, IsTheTailsOwnRateOnEitherSide) {
  const DecayField f = tails();
  const std::optional<double> right = decayRate(f, *substrateStretch(f, Side::Right, 17.0).stretch);
  const std::optional<double> left = decayRate(f, *substrateStretch(f, Side::Left, 13.0).stretch);
  ASSERT_TRUE(right && left);
  EXPECT_NEAR(*right, RIGHT_RATE, RATE_DIGITS);
  EXPECT_NEAR(*left, LEFT_RATE, RATE_DIGITS);
}

// The slope of ln A by unweighted least squares over the samples first to
// last: what a fit without the constant makes of them.
double plainSlope(const DecayField& f, std::size_t first, std::size_t last) {
  double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  for (std::size_t k = first; k <= last; ++k) {
    const double y = std::log(f.field[k]);
    n += 1.0;
    sx += f.x[k];
    sy += y;
    sxx += f.x[k] * f.x[k];
    sxy += f.x[k] * y;
  }
  return std::abs((sxy - sx * sy / n) / (sxx - sx * sx / n));
}

TEST(DecayRate, IsHardlyMovedByAConstantTheBackgroundLeft) {
  // Half a noise level of light left in every intensity bends ln A at the
  // stretches' dim ends; the fit's constant takes most of it.
  DecayField f = tails();
  for (std::size_t k = 0; k < SAMPLES; ++k) f.field[k] = std::sqrt(f.field[k] * f.field[k] + 0.5 * NOISE);
  const std::optional<double> right = decayRate(f, DecayStretch{Side::Right, 170, 226});
  const std::optional<double> left = decayRate(f, DecayStretch{Side::Left, 103, 130});
  ASSERT_TRUE(right && left);
  EXPECT_LT(std::abs(*right - RIGHT_RATE), 0.1 * std::abs(plainSlope(f, 170, 226) - RIGHT_RATE));
  EXPECT_LT(std::abs(*left - LEFT_RATE), 0.1 * std::abs(plainSlope(f, 103, 130) - LEFT_RATE));
}

TEST(DecayRate, IsNoneForAFieldThatDoesNotFallAwayFromTheGuide) {
  DecayField f = tails();
  const DecayStretch stretch{Side::Right, 170, 226};
  // Rising away from the guide.
  for (std::size_t k = 170; k <= 226; ++k) f.field[k] = std::exp(0.1 * f.x[k]);
  EXPECT_FALSE(decayRate(f, stretch));
  // Not positive somewhere: no logarithm.
  f = tails();
  f.field[200] = 0.0;
  EXPECT_FALSE(decayRate(f, stretch));
}

}  // namespace
}  // namespace wgindex::refit
