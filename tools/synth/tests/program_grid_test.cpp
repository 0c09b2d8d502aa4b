// The program's resampling grid as the generator predicts it, and its
// default range.

#include <gtest/gtest.h>

#include <cmath>

#include "tools/synth/program_grid.hpp"

namespace wgindex::synth {
namespace {

struct GridCase {
  float dx;
  int32_t npts;
  float increment;
  std::size_t points;
};

TEST(ProgramGrid, HasOneIncrementLessThanTheWholeIncrementsOfTheMeasuredStretch) {
  const GridCase cases[] = {
      {0.5f, 400, 0.5f, 398},   // the typical run: 199.5 µm in 399 increments
      {0.5f, 4, 0.5f, 2},       // 1.5 µm, three increments
      {0.2f, 200, 0.04f, 994},  // the shipped crystal guide at a fifth of the spacing
      {0.1f, 10, 0.9f, 0},      // one whole increment: no grid point
      {0.1f, 10, 2.0f, 0},      // none at all
      {0.1f, 2000, 0.09f, 0},   // 2220 points: the program refuses the increment
  };
  for (const GridCase& c : cases) {
    const auto positions = gridPositions(c.dx, c.npts, c.increment);
    EXPECT_EQ(positions.size(), c.points) << c.dx << " " << c.npts << " " << c.increment;
    if (!positions.empty()) {
      EXPECT_FLOAT_EQ(positions.front(), c.dx + c.increment);
    }
  }
}

TEST(RangeAbove, SpansThePointsAboveTheThresholdAwayFromTheEnds) {
  // Samples at 1..10 µm, grid points k = 1..17 at 1 + k/2 µm.
  const auto positions = gridPositions(1.0f, 10, 0.5f);
  ASSERT_EQ(positions.size(), 17u);
  const auto peakAt = [](double centre) {
    return [centre](double x) { return std::exp(-(x - centre) * (x - centre)); };
  };
  struct Case {
    double centre, threshold, margin;
    int32_t nn1, nn2;
  };
  const Case cases[] = {
      {5.0, 0.1, 0.0, 5, 11},  // |x − 5| ≤ 1.5: 3.5 to 6.5
      {5.0, 0.1, 2.0, 5, 11},  // the margin reaches no point above the threshold
      {2.0, 0.1, 1.5, 3, 5},   // from 2.5, the first point the margin leaves, to 3.5
      {5.0, 2.0, 0.0, 0, 0},   // nothing reaches the threshold
  };
  for (const Case& c : cases) {
    const Range r = rangeAbove(positions, 1.0f, 10, peakAt(c.centre), c.threshold, c.margin);
    EXPECT_EQ(r.nn1, c.nn1) << c.centre << " " << c.threshold << " " << c.margin;
    EXPECT_EQ(r.nn2, c.nn2) << c.centre << " " << c.threshold << " " << c.margin;
  }
}

}  // namespace
}  // namespace wgindex::synth
