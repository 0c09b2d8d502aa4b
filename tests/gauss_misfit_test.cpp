// The misfit of a Gaussian index distribution over the fitted range: its value
// on small ranges where it can be worked out by hand, what it ignores, the
// stored Gaussian factors reproducing it bit for bit, and the divisions by zero
// that end the run.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "fit/gauss_misfit.hpp"
#include "fit/model_exponentials.hpp"
#include "numeric/floating_point.hpp"

namespace wgindex::testing {
namespace {

// The hand-worked values below hold to a few units in the last place of a
// float: the data and the parameters are themselves rounded to floats.
constexpr double FLOAT_ROUNDING = 1.0e-6;

// A fitted range laid into otherwise absurd data, so that a point read outside
// the range shows in the result.
struct Range {
  static constexpr int32_t FIRST = 3;
  static constexpr float OUTSIDE = 99.0f;

  Range(const std::vector<float>& positions, const std::vector<float>& values) {
    for (int32_t i = 1; i <= MAX_POINTS; ++i) {
      xSmooth(i) = OUTSIDE;
      deltaN(i) = OUTSIDE;
    }
    nn1 = FIRST;
    nn2 = FIRST + static_cast<int32_t>(positions.size()) - 1;
    for (std::size_t k = 0; k < positions.size(); ++k) {
      xSmooth(FIRST + static_cast<int32_t>(k)) = positions[k];
      deltaN(FIRST + static_cast<int32_t>(k)) = values[k];
    }
  }
  MisfitData data() const { return {nn1, nn2, xSmooth, deltaN}; }

  int32_t nn1 = 0;
  int32_t nn2 = 0;
  PointArray xSmooth;
  PointArray deltaN;
};

ParamVector params(std::array<float, 4> values) {
  ParamVector x;
  for (int32_t j = 1; j <= 4; ++j) x(j) = values[static_cast<std::size_t>(j - 1)];
  return x;
}

float misfit(const Range& range, const ParamVector& x) {
  int32_t count = 4;
  float result = -1.0f;
  gaussMisfit(count, x, result, range.data());
  return result;
}

TEST(GaussMisfit, SmallRangesGiveTheRmsResidualOverTheMagnitudeOfTheMean) {
  const float ln2 = 0.69314718f;
  struct Case {
    const char* what;
    std::vector<float> positions;
    std::vector<float> deltaN;
    std::array<float, 4> x;
    double expected;
  };
  const Case cases[] = {
      {"x(2) = 0: the constant x(1) reproduces the profile",
       {0.0f, 1.0f, 2.0f, 3.0f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.3f, 1.0f}, 0.0},
      {"x(3) = 0: the constant x(1) + x(2) reproduces the profile",
       {0.0f, 4.0f, 9.0f}, {0.75f, 0.75f, 0.75f}, {0.25f, 0.5f, 0.0f, 7.0f}, 0.0},
      // Both points one unit from the centre, where the factor is 1/2: the model
      // is 0.3 and the residuals 0.3 and -0.4. m = 1, not 2.
      {"two points: sqrt(r1^2 + r2^2) / (d1 + d2)",
       {2.0f, 4.0f}, {0.6f, -0.1f}, {0.1f, 0.4f, ln2, 3.0f}, 0.5 / 0.5},
      // The middle point was never computed: it is a data point 0.0 with the
      // residual -0.5. Sum of squares 0.75 and sum 2.0, both over m = 2.
      {"an uncomputed 0.0 inside the range counts with its full residual",
       {0.0f, 1.0f, 2.0f}, {1.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 0.0f}, std::sqrt(0.375) / 1.0},
      // Residuals -0.5 and 0.0 against a sum of -1.5: the misfit is positive.
      {"a range of negative index differences has a positive misfit",
       {0.0f, 1.0f}, {-1.0f, -0.5f}, {-0.5f, 0.0f, 0.0f, 0.0f}, 0.5 / 1.5},
  };
  for (const Case& c : cases) {
    const Range range(c.positions, c.deltaN);
    const float result = misfit(range, params(c.x));
    if (c.expected == 0.0) {
      EXPECT_EQ(result, 0.0f) << c.what;  // no rounding is left when the model is exact
    } else {
      EXPECT_NEAR(result, c.expected, FLOAT_ROUNDING * c.expected) << c.what;
    }
  }
}

TEST(GaussMisfit, ParameterCountAndEntriesBeyondTheFourthChangeNothing) {
  const Range range({0.0f, 0.5f, 1.0f, 1.5f}, {0.01f, 0.02f, 0.015f, 0.0f});
  ParamVector x = params({0.001f, 0.02f, 1.5f, 0.7f});
  int32_t four = 4;
  float reference = 0.0f;
  gaussMisfit(four, x, reference, range.data());

  for (int32_t j = 5; j <= ParamVector::size; ++j) x(j) = 1.0e30f;
  for (int32_t count : {0, 1, -3, 10, 1000}) {
    int32_t operand = count;
    float result = 0.0f;
    gaussMisfit(operand, x, result, range.data());
    EXPECT_EQ(std::bit_cast<uint32_t>(result), std::bit_cast<uint32_t>(reference)) << count;
    EXPECT_EQ(operand, count);
  }
}

// Evaluations mix moves of the baseline or amplitude only, which find the
// factors stored, with moves of the width, the centre or both, which store new
// ones; every result must carry the bits of the plain evaluation.
TEST(GaussMisfit, StoredGaussianFactorsGiveTheBitsOfThePlainEvaluation) {
  std::vector<float> positions;
  std::vector<float> values;
  for (int k = 0; k < 300; ++k) {
    const float xk = 0.05f * static_cast<float>(k);
    positions.push_back(xk);
    values.push_back(k % 37 == 0 ? 0.0f : 0.01f * std::exp(-0.2f * (xk - 4.0f) * (xk - 4.0f)));
  }
  const Range range(positions, values);
  std::mt19937 random(20240611u);
  std::uniform_real_distribution<float> level(-0.01f, 0.02f);
  std::uniform_real_distribution<float> width(0.0f, 40.0f);  // up to factors that underflow to 0
  std::uniform_real_distribution<float> centre(-5.0f, 20.0f);
  enum Move { Levels, Width, Centre, Both };
  std::discrete_distribution<int> move({5, 2, 2, 1});

  ModelExponentials factors;
  ParamVector x = params({0.001f, 0.01f, 0.2f, 4.0f});
  int64_t pairChanges = 1;  // the first evaluation finds nothing stored
  constexpr int EVALUATIONS = 400;
  for (int n = 0; n < EVALUATIONS; ++n) {
    const int kind = n == 0 ? Levels : move(random);
    if (kind == Levels) {
      x(1) = level(random);
      x(2) = level(random);
    } else {
      if (kind != Centre) x(3) = width(random);
      if (kind != Width) x(4) = centre(random);
      ++pairChanges;
    }
    int32_t count = 4;
    float plain = 0.0f;
    float stored = 0.0f;
    gaussMisfit(count, x, plain, range.data());
    gaussMisfit(count, x, stored, range.data(), factors);
    ASSERT_EQ(std::bit_cast<uint32_t>(stored), std::bit_cast<uint32_t>(plain)) << "evaluation " << n;
  }
  EXPECT_EQ(factors.claims(), EVALUATIONS);
  EXPECT_EQ(factors.refills(), pairChanges);
}

// A zero mean ends the run: a division by zero when some residual is left, 0/0
// when the model fits the zeros exactly.
TEST(GaussMisfitDeathTest, RangeWhoseIndexDifferencesSumToZeroEndsTheRun) {
  struct Case {
    std::vector<float> deltaN;
    std::array<float, 4> x;
    int status;
    const char* report;
  };
  const Case cases[] = {
      {{0.01f, -0.01f}, {0.0f, 0.0f, 0.0f, 0.0f}, 131, "divide by 0"},
      {{0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 129, "invalid"},
  };
  for (const Case& c : cases) {
    const Range range({0.0f, 1.0f}, c.deltaN);
    const ParamVector x = params(c.x);
    EXPECT_EXIT(
        {
          enableFloatingPointTraps();
          misfit(range, x);
        },
        ::testing::ExitedWithCode(c.status), c.report);
  }
}

}  // namespace
}  // namespace wgindex::testing
