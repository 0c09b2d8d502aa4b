/*
 * Checks the ticks that axisTicks chooses for a span of data and the text that tickLabel gives a
 * value. The spans run through one parameterised test, which compares the step, the axis ends and
 * the outermost ticks; the labels have a test of their own.
 */
#include "tools/plot/axis_ticks.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.hpp"

namespace wgindex::plot {
namespace {

struct TickCase {
  double low;
  double high;
  double step;
  double axisLow;
  double axisHigh;
};

class Ticks : public ::testing::TestWithParam<TickCase> {};

TEST_P(Ticks, StepByOneTwoOrFiveAndCoverTheData) {
  const TickCase& c = GetParam();
  const AxisTicks t = axisTicks(c.low, c.high, 8);
  EXPECT_DOUBLE_EQ(t.step, c.step);
  EXPECT_NEAR(t.low, c.axisLow, 1e-12);
  EXPECT_NEAR(t.high, c.axisHigh, 1e-12);
  EXPECT_NEAR(t.values.front(), t.low, 1e-12);
  EXPECT_NEAR(t.values.back(), t.high, 1e-12);
}

// The axis ends are multiples of the step at or beyond the data: -2.3 to 6.5 with step 2 gives -4
// to 8. The last span has no width and still gets an axis around its value.
INSTANTIATE_TEST_SUITE_P(Spans, Ticks,
                         ::testing::Values(TickCase{0.5, 100.0, 20.0, 0.0, 100.0},
                                           TickCase{-0.02, 1.003, 0.2, -0.2, 1.2},
                                           TickCase{17.86, 22.14, 1.0, 17.0, 23.0},
                                           TickCase{-2.3, 6.5, 2.0, -4.0, 8.0},
                                           TickCase{0.3, 0.3, 0.01, 0.27, 0.33}),
                         [](const auto& info) {
                           return "From" + wgindex::testing::numberName(info.param.low) + "To" +
                                  wgindex::testing::numberName(info.param.high);
                         });

TEST(TickLabel, ShowsTheDecimalsOfTheStep) {
  EXPECT_EQ(tickLabel(0.30000000000000004, 0.1), "0.3");
  EXPECT_EQ(tickLabel(0.05, 0.05), "0.05");
  EXPECT_EQ(tickLabel(-4.0, 2.0), "-4");
  EXPECT_EQ(tickLabel(250.0, 50.0), "250");
}

}  // namespace
}  // namespace wgindex::plot
