// Which points of indy.dat the refit uses, with and without the console's
// listing of the reconstructed points.

#include "tools/refit/point_selection.hpp"

#include <gtest/gtest.h>

#include "tools/refit/input_error.hpp"

namespace wgindex::refit {
namespace {

// Range ends hold 0.0; 2.0 is below the field threshold and holds a bare
// second difference; 3.0 had its negative field replaced by 1e-5.
const std::vector<IndyRecord> RECORDS = {
    {1.0, 0.0, -9.0},   {1.5, -4.2, -8.0}, {2.0, 1.5e-4, -7.0}, {2.5, -3.9, -6.0},
    {3.0, 812.5, -5.0}, {3.5, 0.0, -4.0},  {4.0, 0.0, -3.0},
};

ConsoleLog listing(std::vector<ReconstructedPoint> points) {
  ConsoleLog log;
  log.reconstruction = std::move(points);
  return log;
}

TEST(PointSelection, WithoutTheConsoleOnlyZerosAreLeftOut) {
  const PointSelection s = selectPoints(RECORDS, nullptr, "");
  EXPECT_EQ(s.points.size(), 4u);
  EXPECT_EQ(s.zeros, 3);
  EXPECT_EQ(s.unlisted, 0);
}

TEST(PointSelection, WithTheConsoleUnlistedAndReplacedPointsAreLeftOut) {
  const ConsoleLog log = listing({{1.5, -4.2, 0.03}, {2.5, -3.9, 0.02}, {3.0, 812.5, 1.0e-5}});
  const PointSelection s = selectPoints(RECORDS, &log, "console.txt");
  ASSERT_EQ(s.points.size(), 2u);
  EXPECT_EQ(s.points[0].x, 1.5);
  EXPECT_EQ(s.points[1].y, -3.9);
  EXPECT_EQ(s.zeros, 3);
  EXPECT_EQ(s.unlisted, 1);
  EXPECT_EQ(s.replaced, 1);
}

TEST(PointSelection, AListedPointThatIsComputedAsZeroIsKept) {
  const ConsoleLog log = listing({{3.5, 0.0, 0.5}});
  EXPECT_EQ(selectPoints(RECORDS, &log, "console.txt").points.size(), 1u);
}

TEST(PointSelection, AConsoleOfAnotherRunIsRefused) {
  const ConsoleLog otherPosition = listing({{1.75, -4.2, 0.03}});
  const ConsoleLog otherValue = listing({{1.5, -4.3, 0.03}});
  EXPECT_THROW(selectPoints(RECORDS, &otherPosition, "console.txt"), InputError);
  EXPECT_THROW(selectPoints(RECORDS, &otherValue, "console.txt"), InputError);
}

}  // namespace
}  // namespace wgindex::refit
