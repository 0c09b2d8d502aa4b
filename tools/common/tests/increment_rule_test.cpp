// The increment the tools answer and advise: a fifth of the spacing to three
// significant digits, or the smallest three-digit increment whose grid the
// program holds.

#include "tools/common/increment_rule.hpp"

#include <gtest/gtest.h>

#include "runfiles/sample_position.hpp"

namespace wgindex::tools {
namespace {

using runfiles::samplePosition;

struct IncrementCase {
  const char* name;
  float dx;
  int32_t npts;
  float increment;
  int32_t gridPoints;
  bool smallestThatFits;  // a fifth gives too many points
};

class Increment : public ::testing::TestWithParam<IncrementCase> {};

TEST_P(Increment, IsAFifthOfTheSpacingWhereTheGridHoldsIt) {
  const IncrementCase& c = GetParam();
  const float first = samplePosition(1, c.dx);
  const float last = samplePosition(c.npts, c.dx);
  const float increment = incrementForSpacing(c.dx, first, last);
  EXPECT_EQ(increment, c.increment);
  const GridCount grid = countGrid(first, last, increment);
  EXPECT_EQ(grid.outcome, GridCount::Outcome::Fits);
  EXPECT_EQ(grid.points, c.gridPoints);
  if (c.smallestThatFits) {
    const double unit = thirdDigitUnit(increment);
    EXPECT_FALSE(gridFits(first, last, static_cast<float>(increment - unit)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spacings, Increment,
    ::testing::Values(
        // 39.8 um at 0.04 um: 995 whole increments, one grid point fewer.
        IncrementCase{"ShippedCrystal", 0.2f, 200, 0.04f, 994, false},
        // 199.5 um in steps of 0.1f, a little above 0.1: 1994 whole
        // increments.
        IncrementCase{"HalfMicronSpacing", 0.5f, 400, 0.1f, 1993, false},
        // A fifth of 0.33 to three digits.
        IncrementCase{"ThreeDigitFifth", 0.33f, 100, 0.066f, 494, false},
        // A fifth of 0.1234 is 0.02468: the answer is 0.0247; 12.2166 um
        // hold 494 whole increments of it.
        IncrementCase{"FifthRoundedToThreeDigits", 0.1234f, 100, 0.0247f, 493, false},
        // 999.5 um would need 9994 points at 0.1 um; 0.5 um is the smallest
        // three-digit increment that keeps within 2000.
        IncrementCase{"LongStretch", 0.5f, 2000, 0.5f, 1998, true},
        // 399.8 um over 2002 is 0.1997: 0.2f, a little above 0.2, gives 1998
        // whole increments; 0.199 would give 2009.
        IncrementCase{"FifthOfAFifth", 0.2f, 2000, 0.2f, 1997, true},
        // 199.9 um: 0.0999 gives 2001 whole increments, exactly the 2000
        // points the program holds.
        IncrementCase{"ExactlyTheCapacity", 0.1f, 2000, 0.0999f, 2000, true},
        // 74.95 um over 2002 is 0.03744: 0.0375 gives 1998 whole increments.
        IncrementCase{"FineSpacing", 0.05f, 1500, 0.0375f, 1997, true},
        // 500.35 um: 0.25 gives 2001 whole increments, so 2000 points, though
        // it lies below the stretch over 2001.
        IncrementCase{"JustBelowTheStretchOver2001", 0.2503f, 2000, 0.25f, 2000, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wgindex::tools
