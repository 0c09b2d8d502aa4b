// The result report in-process: the result line in its own order, the width
// given back as a length, and indy.dat over the fitted range.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "driver/result_report.hpp"
#include "driver/run_state.hpp"
#include "tests/support/console_session.hpp"
#include "tests/support/run_program.hpp"
#include "numeric/floating_point.hpp"
#include "runfiles/run_files.hpp"

namespace wgindex::testing {
namespace {

RunState fittedRun() {
  RunState run;
  for (int32_t k = 1; k <= 30; ++k) {
    run.xSmooth(k) = static_cast<float>(k);
    if (k >= 11 && k <= 18) run.deltaN(k) = 0.004f;
  }
  run.nn1 = 10;
  run.nn2 = 20;
  run.gaussParam(1) = 0.001f;   // baseline
  run.gaussParam(2) = 0.01f;    // index difference
  run.gaussParam(3) = 0.25f;    // 1/w^2: w = 2
  run.gaussParam(4) = 15.0f;    // centre
  return run;
}

TEST(ResultReport, ShowsCentreDifferenceLengthAndBaselineInThatOrder) {
  const RunState run = fittedRun();
  ConsoleSession session("");
  runfiles::openRunFile(runfiles::INDEX_PROFILE);
  reportResult(run);
  const std::vector<std::string> shown = recordLines(session.finish());
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], " center of  refractive  distrib.  substrat ");
  EXPECT_EQ(shown[1], " distrib    index diff. lenght    refract-inx ");
  EXPECT_EQ(shown[2], "  [um]                  [um]              ");
  EXPECT_EQ(shown[3], "15.0000000     .0100000    2.0000000     .0010000");
}

TEST(ResultReport, WritesEveryPointOfTheRangeWithTheModelAtTheCentreBeingBaselinePlusDifference) {
  const RunState run = fittedRun();
  ConsoleSession session("");
  runfiles::openRunFile(runfiles::INDEX_PROFILE);
  reportResult(run);
  session.finish();
  const std::vector<std::string> indy = recordLines(readFile(session.directory() / "indy.dat"));
  ASSERT_EQ(indy.size(), 11u);
  // Points 10, 19 and 20 carry the 0.0 the reconstruction left there.
  EXPECT_EQ(indy[0].substr(16, 16), "    0.000000E+00");
  EXPECT_EQ(indy[9].substr(16, 16), "    0.000000E+00");
  EXPECT_EQ(indy[1].substr(16, 16), "        4.000000");
  // Point 15 sits on the centre: 1000 (0.001 + 0.01).
  EXPECT_EQ(indy[5], "       15.000000        4.000000       11.000000");
}

// A guide centred off the grid's binary fractions, so that the distance to the
// centre is not always a 32-bit value and its square is not, with points far
// in the tail where the exponent is large enough for its last bit to show.
// Each expected third column was worked out with exact rational arithmetic from
// the model's rule: t = x - centre in extended precision, its square t times
// the 32-bit value of t, kept extended, times the coefficient and stored as the
// exponent e; then 0.01 exp(-e) stored, and times 1000 stored. Beside it, what
// the two other readings of the square would print: the square stored as a
// 32-bit value, and the plain extended square t * t.
TEST(ResultReport, TheSquareOfTheDistanceStaysExtendedUntilTheExponentIsStored) {
  struct Row {
    float x;
    const char* line;
    const char* storedSquare;
    const char* plainSquare;
  };
  const Row rows[] = {
      {0.3f, "    3.000000E-01    0.000000E+00    4.843089E-29", "    4.843089E-29", "    4.843052E-29"},
      {2.0f, "        2.000000    0.000000E+00    8.980334E-23", "    8.980368E-23", "    8.980334E-23"},
      {14.0f, "       14.000000    0.000000E+00        6.022997", "        6.022996", "        6.022997"},
      {15.3f, "       15.300000    0.000000E+00       10.000000", "       10.000000", "       10.000000"},
      {22.75f, "       22.750000    0.000000E+00    5.870451E-07", "    5.870440E-07", "    5.870451E-07"},
  };
  RunState run;
  run.nn1 = 1;
  run.nn2 = static_cast<int32_t>(std::size(rows));
  for (int32_t i = 1; i <= run.nn2; ++i) run.xSmooth(i) = rows[i - 1].x;
  run.gaussParam(1) = 0.0f;
  run.gaussParam(2) = 0.01f;
  run.gaussParam(3) = 0.3f;
  run.gaussParam(4) = 15.3f;
  ConsoleSession session("");
  runfiles::openRunFile(runfiles::INDEX_PROFILE);
  reportResult(run);
  session.finish();
  const std::vector<std::string> indy = recordLines(readFile(session.directory() / "indy.dat"));
  ASSERT_EQ(indy.size(), std::size(rows));
  bool storedSquareShows = false;
  bool plainSquareShows = false;
  for (std::size_t i = 0; i < indy.size(); ++i) {
    EXPECT_EQ(indy[i], rows[i].line);
    const std::string_view model = std::string_view(rows[i].line).substr(32);
    storedSquareShows = storedSquareShows || model != rows[i].storedSquare;
    plainSquareShows = plainSquareShows || model != rows[i].plainSquare;
  }
  // The fixture can tell the rule from either other reading.
  EXPECT_TRUE(storedSquareShows);
  EXPECT_TRUE(plainSquareShows);
}

TEST(ResultReport, ACentreOfAHundredMicrometresFillsItsFieldWithAsterisks) {
  RunState run = fittedRun();
  run.gaussParam(4) = 100.0f;
  ConsoleSession session("");
  runfiles::openRunFile(runfiles::INDEX_PROFILE);
  reportResult(run);
  EXPECT_EQ(recordLines(session.finish())[3].substr(0, 10), "**********");
}

TEST(ResultReport, AZeroOrNegativeWidthCoefficientEndsTheRunBeforeTheTable) {
  struct Case {
    float coefficient;
    int status;
    const char* report;
  };
  const Case cases[] = {
      {0.0f, 131, "run-time error M6103: MATH\r\n- floating-point error: divide by 0"},
      {-0.25f, 1, "run-time error M6201: MATH\r\n- sqrt: DOMAIN error"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          RunState run = fittedRun();
          run.gaussParam(3) = c.coefficient;
          ConsoleSession session("");
          runfiles::openRunFile(runfiles::INDEX_PROFILE);
          enableFloatingPointTraps();
          reportResult(run);
        },
        ::testing::ExitedWithCode(c.status), c.report);
  }
}

}  // namespace
}  // namespace wgindex::testing
