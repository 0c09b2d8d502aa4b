// The result report in-process: the result line in its own order, the width
// given back as a length, and indy.dat over the fitted range.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/result_report.hpp"
#include "driver/run_state.hpp"
#include "tests/support/console_session.hpp"
#include "tests/support/run_program.hpp"
#include "textio/floating_point.hpp"
#include "textio/unit.hpp"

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
  units().openUnit(18, "indy.dat");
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
  units().openUnit(18, "indy.dat");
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

TEST(ResultReport, ACentreOfAHundredMicrometresFillsItsFieldWithAsterisks) {
  RunState run = fittedRun();
  run.gaussParam(4) = 100.0f;
  ConsoleSession session("");
  units().openUnit(18, "indy.dat");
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
          units().openUnit(18, "indy.dat");
          enableFloatingPointTraps();
          reportResult(run);
        },
        ::testing::ExitedWithCode(c.status), c.report);
  }
}

}  // namespace
}  // namespace wgindex::testing
