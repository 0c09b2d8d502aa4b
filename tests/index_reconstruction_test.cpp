// The reconstruction step in-process: the range question, the listing and the
// replacement of negative smoothed values, the index difference from the
// curvature of the smoothed field, and the table splin.dat.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/index_reconstruction.hpp"
#include "driver/run_state.hpp"
#include "runfiles/run_files.hpp"
#include "tests/support/console_session.hpp"
#include "tests/support/run_program.hpp"

namespace wgindex::testing {
namespace {

// A run as the smoothing leaves it: a smoothed profile on its grid.
RunState smoothedRun(const std::vector<float>& ySmooth, float dx) {
  RunState run;
  run.dx = dx;
  run.npts = static_cast<int32_t>(ySmooth.size());
  run.guideDepth = 12.5f;
  run.lambda = 0.6328f;
  run.nSub = 2.2f;
  run.waveNumber = static_cast<float>(6.28L / 0.6328f);
  for (int32_t k = 1; k <= run.npts; ++k) {
    run.xSmooth(k) = static_cast<float>(k) * dx;
    run.ySmooth(k) = ySmooth[static_cast<std::size_t>(k - 1)];
    run.yMeas(k) = 0.25f;
    run.yRaw(k) = 0.0625f;
  }
  return run;
}

float indexScaleOf(const RunState& run) {
  return static_cast<float>(static_cast<long double>(run.nSub) * run.waveNumber * run.waveNumber *
                            2.0L);
}

TEST(IndexReconstruction, ASampledParabolaGivesTwoCOverFieldTimesIndexScale) {
  // E = 1 - c x^2 with c = 1/1024 at x = k/2: every value and the second
  // difference -2c dx^2 are exact in 32 bits, so only the division rounds.
  std::vector<float> parabola;
  for (int k = 1; k <= 30; ++k) parabola.push_back(1.0f - static_cast<float>(k * k) / 4096.0f);
  RunState run = smoothedRun(parabola, 0.5f);
  ConsoleSession session("5\n25\n");
  runfiles::openRunFile(runfiles::RECONSTRUCTION_TABLE);
  reconstructIndex(run);
  const long double scale = indexScaleOf(run);
  for (int32_t i = 6; i <= 23; ++i) {
    SCOPED_TRACE(i);
    const long double expected = (2.0L / 1024.0L) / (static_cast<long double>(run.ySmooth(i)) * scale);
    EXPECT_EQ(run.deltaN(i), static_cast<float>(expected));
  }
  for (int32_t i : {5, 24, 25}) EXPECT_EQ(run.deltaN(i), 0.0f) << i;
}

TEST(IndexReconstruction, ZeroNegativeAndTinyFieldValuesFollowTheirOwnRules) {
  std::vector<float> field(12, 0.5f);
  field[4] = 0.0f;     // point 5: kept, too dark to divide by
  field[6] = -0.3f;    // point 7: listed as read, replaced by 1.0E-5, divided
  field[8] = 5.0e-6f;  // point 9: positive but too dark
  RunState run = smoothedRun(field, 0.5f);
  ConsoleSession session("2\n12\n");
  runfiles::openRunFile(runfiles::RECONSTRUCTION_TABLE);
  reconstructIndex(run);
  const std::vector<std::string> shown = recordLines(session.finish());

  // Eleven listed values after the six records of the table and the question.
  ASSERT_GE(shown.size(), 6u + 11u);
  EXPECT_EQ(shown[6 + 3], "   0.000000E+00");
  EXPECT_EQ(shown[6 + 5], "  -3.000000E-01");
  EXPECT_EQ(shown[6 + 7], "   5.000000E-06");

  EXPECT_EQ(run.ySmooth(5), 0.0f);
  EXPECT_EQ(run.ySmooth(7), 1.0e-5f);
  EXPECT_EQ(run.ySmooth(9), 5.0e-6f);
  // Where no division is made the bare second difference stays.
  const auto bareSecondDifference = [&](int32_t i) {
    return static_cast<float>(((static_cast<long double>(run.ySmooth(i - 1)) - 2.0L * run.ySmooth(i)) +
                               run.ySmooth(i + 1)) / run.dx / run.dx);
  };
  EXPECT_EQ(run.deltaN(5), bareSecondDifference(5));
  EXPECT_EQ(run.deltaN(9), bareSecondDifference(9));
  // The replaced point is divided by 1.0E-5: a huge index difference.
  EXPECT_GT(std::fabs(run.deltaN(7)), 100.0f);

  // Reconstruction lines: points 3 to 10, less 5 and 9 (too dark).
  std::vector<std::string> reconstructed(shown.begin() + 6 + 11, shown.end());
  ASSERT_EQ(reconstructed.size(), 6u);
  EXPECT_EQ(reconstructed[3].substr(0, 15), "       3.500000");
  EXPECT_EQ(reconstructed[3].substr(31), "    1.000000E-05");
}

TEST(IndexReconstruction, ARangeOfFewerThanFourPointsComputesNothing) {
  RunState run = smoothedRun(std::vector<float>(8, 0.5f), 0.5f);
  run.ySmooth(4) = 0.7f;
  ConsoleSession session("3\n5\n");
  runfiles::openRunFile(runfiles::RECONSTRUCTION_TABLE);
  reconstructIndex(run);
  const std::vector<std::string> shown = recordLines(session.finish());
  EXPECT_EQ(shown.size(), 6u + 3u);  // the listing only
  for (int32_t i = 1; i <= 8; ++i) EXPECT_EQ(run.deltaN(i), 0.0f);
}

TEST(IndexReconstruction, TheRangeTenToTwentyListsElevenValuesAndComputesElevenToEighteen) {
  std::vector<float> hump;
  for (int k = 1; k <= 30; ++k) hump.push_back(std::exp(-std::pow((k - 15) / 6.0f, 2.0f)));
  RunState run = smoothedRun(hump, 0.5f);
  ConsoleSession session("10\n20\n");
  runfiles::openRunFile(runfiles::RECONSTRUCTION_TABLE);
  reconstructIndex(run);
  const std::vector<std::string> shown = recordLines(session.finish());
  EXPECT_EQ(shown.size(), 6u + 11u + 8u);
  for (int32_t i = 11; i <= 18; ++i) EXPECT_NE(run.deltaN(i), 0.0f) << i;
  for (int32_t i : {10, 19, 20}) EXPECT_EQ(run.deltaN(i), 0.0f) << i;
}

TEST(IndexReconstruction, TheTableHasALineForEverySampleWithZerosBeyondTheSmoothedPoints) {
  RunState run = smoothedRun(std::vector<float>(6, 0.5f), 0.5f);
  run.xSmooth(6) = 0.0f;  // the smoothing produced five points
  run.ySmooth(6) = 0.0f;
  run.guideDepth = 100.0f;
  ConsoleSession session("1\n3\n");
  runfiles::openRunFile(runfiles::RECONSTRUCTION_TABLE);
  reconstructIndex(run);
  const std::vector<std::string> shown = recordLines(session.finish());
  // The parameter line: a depth of 100 um does not fit its field.
  EXPECT_EQ(shown[3], "   .5000000 **********   .6328000  2.2000000");
  const std::vector<std::string> table = recordLines(readFile(session.directory() / "splin.dat"));
  ASSERT_EQ(table.size(), 6u);
  EXPECT_EQ(table[0], "     .500000     .250000     .500000     .062500     .250000");
  EXPECT_EQ(table[5], "     .000000     .250000     .000000     .062500     .000000");
}

}  // namespace
}  // namespace wgindex::testing
