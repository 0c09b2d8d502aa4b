#include "tools/advise/grid_increment.hpp"

#include <gtest/gtest.h>

#include <string>

#include "numeric/floating_point.hpp"
#include "numeric/one_based_array.hpp"
#include "tests/support/case_name.hpp"

namespace wgindex::advise {
namespace {

float position(int32_t i, float dx) { return round32(static_cast<long double>(i) * dx); }

struct IncrementCase {
  float dx;
  int32_t npts;
  float increment;
  int32_t gridPoints;
};

class SuggestedIncrement : public ::testing::TestWithParam<IncrementCase> {};

TEST_P(SuggestedIncrement, IsAFifthOfTheSpacingWhereTheGridHoldsIt) {
  const IncrementCase& c = GetParam();
  const float first = position(1, c.dx);
  const float last = position(c.npts, c.dx);
  const float increment = suggestIncrement(c.dx, first, last);
  EXPECT_EQ(increment, c.increment);
  EXPECT_EQ(gridPointCount(first, last, increment), c.gridPoints);
}

INSTANTIATE_TEST_SUITE_P(
    Spacings, SuggestedIncrement,
    ::testing::Values(
        // 199.5 um in steps of 0.1f, a little above 0.1: 1994 whole increments,
        // one grid point fewer.
        IncrementCase{0.5f, 400, 0.1f, 1993},
        // A fifth of 0.33 to three digits.
        IncrementCase{0.33f, 100, 0.066f, 494},
        // 999.5 um would need 9994 points at 0.1 um; 0.5 um is the smallest
        // three-digit increment that keeps within 2000.
        IncrementCase{0.5f, 2000, 0.5f, 1998},
        // 399.8 um over 2001 is 0.1998; 0.2f, a little above 0.2, gives 1998
        // whole increments and 1997 points.
        IncrementCase{0.2f, 2000, 0.2f, 1997}),
    [](const auto& info) {
      return "Spacing" + wgindex::testing::numberName(info.param.dx) + "Samples" + std::to_string(info.param.npts);
    });

TEST(GridPointCount, IsTheWholeIncrementsLessOneAsTheProgramCountsThem) {
  // With the increment equal to the spacing the grid has n - 2 points; an
  // increment too fine for 32 bits saturates instead of wrapping around.
  EXPECT_EQ(gridPointCount(position(1, 0.5f), position(400, 0.5f), 0.5f), 398);
  EXPECT_EQ(gridPointCount(position(1, 0.5f), position(2000, 0.5f), 1e-30f), INT32_MAX);
}

}  // namespace
}  // namespace wgindex::advise
