// Which points of indy.dat the refit uses, with and without the console's
// listing of the reconstructed points.

#include "tools/refit/point_selection.hpp"

#include <gtest/gtest.h>

#include "tools/refit/input_error.hpp"

namespace wgindex::refit {
namespace {

using runfiles::ConsoleCapture;
using runfiles::IndexRecord;
using runfiles::ReconstructedPoint;

// Range ends hold 0.0; 2.0 is below the field threshold and holds a bare
// second difference; 3.0 had its negative field replaced by 1e-5.
const std::vector<IndexRecord> RECORDS = {
    {1.0f, 0.0f, -9.0f},   {1.5f, -4.2f, -8.0f}, {2.0f, 1.5e-4f, -7.0f}, {2.5f, -3.9f, -6.0f},
    {3.0f, 812.5f, -5.0f}, {3.5f, 0.0f, -4.0f},  {4.0f, 0.0f, -3.0f},
};

ConsoleCapture listing(std::vector<ReconstructedPoint> points) {
  ConsoleCapture log;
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
  const ConsoleCapture log = listing({{1.5f, -4.2f, 0.03f}, {2.5f, -3.9f, 0.02f}, {3.0f, 812.5f, 1.0e-5f}});
  const PointSelection s = selectPoints(RECORDS, &log, "console.txt");
  ASSERT_EQ(s.points.size(), 2u);
  EXPECT_EQ(s.points[0].x, 1.5f);
  EXPECT_EQ(s.points[1].y, -3.9f);
  EXPECT_EQ(s.zeros, 3);
  EXPECT_EQ(s.unlisted, 1);
  EXPECT_EQ(s.replaced, 1);
}

TEST(PointSelection, AListedPointThatIsComputedAsZeroIsKept) {
  const ConsoleCapture log = listing({{3.5f, 0.0f, 0.5f}});
  EXPECT_EQ(selectPoints(RECORDS, &log, "console.txt").points.size(), 1u);
}

TEST(PointSelection, AConsoleOfAnotherRunIsRefused) {
  const ConsoleCapture otherPosition = listing({{1.75f, -4.2f, 0.03f}});
  const ConsoleCapture otherValue = listing({{1.5f, -4.3f, 0.03f}});
  EXPECT_THROW(selectPoints(RECORDS, &otherPosition, "console.txt"), InputError);
  EXPECT_THROW(selectPoints(RECORDS, &otherValue, "console.txt"), InputError);
}

}  // namespace
}  // namespace wgindex::refit
