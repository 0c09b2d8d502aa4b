// Whole runs of the program on small measurements whose every byte can be told
// in advance: the intake's echo, the smoothing's dialogue and grid, the
// reconstruction's listing and table, and the ways such runs end.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace wgindex::testing {
namespace {

namespace fs = std::filesystem;

const std::string QUESTION = "the input data are intensities(1)/field(0)";
const std::string S_QUESTION = "the parameter s value";
const std::string INCREMENT_QUESTION = "the increment of the x coordinate [um]";
const std::string TABLE_HEADING =
    " space      waveguide  lightwave  substrate \r\n"
    " increment   depth     lenght     ref. index\r\n"
    "  [um]       [um]       [um] \r\n";
const std::string RANGE_QUESTION =
    " the fitting of the index to a Gaussian profile\r\n"
    "give the limit of the range to be fitted,nn1<nn2\r\n";

std::string xdat(const std::string& dx, const std::string& npts) {
  return dx + "\n99.0\n" + npts + "\n0.6328\n2.2\n0.0\n0.01\n2.0\n1.5\n0.001\n0.001\n0.1\n0.1\n";
}

class WholeRun : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeScratchDirectory(); }
  void TearDown() override { fs::remove_all(dir); }
  ProgramResult run(const std::string& description, const std::string& samples,
                    const std::string& answers) {
    writeFile(dir / "xdat", description);
    writeFile(dir / "dfield.dat", samples);
    return runProgram(dir, answers);
  }
  fs::path dir;
};

// Samples on the line y = x: the interpolating spline is that line, every grid
// value is exact, and the curvature is zero everywhere, so the index
// difference of the range sums to zero and the fit's first misfit divides by it.
TEST_F(WholeRun, ASampledStraightLineIsEchoedSmoothedListedAndTabulatedToTheByte) {
  const ProgramResult r = run(xdat("0.5", "6"), "0.5\n1.0\n1.5\n2.0\n2.5\n3.0\n", "0\n0\n0.25\n2\n8\n");
  const std::vector<std::string> echo = {
      "    5.000000E-01    5.000000E-01", "        1.000000        1.000000",
      "        1.500000        1.500000", "        2.000000        2.000000",
      "        2.500000        2.500000", "        3.000000        3.000000"};
  std::string console = QUESTION + "\r\n";
  std::string dfiel;
  for (const std::string& record : echo) {
    console += record.substr(1) + "\r\n";
    dfiel += record + "\r\n";
  }
  console += S_QUESTION + "\r\n" + INCREMENT_QUESTION + "\r\n" + TABLE_HEADING +
             "   .2500000  2.5000000   .6328000  2.2000000\r\n" + RANGE_QUESTION;
  // The grid starts one increment after the first sample: points 2 to 8 lie at
  // 1.0, 1.25, ..., 2.5.
  for (const char* value : {"1.000000", "1.250000", "1.500000", "1.750000", "2.000000",
                            "2.250000", "2.500000"}) {
    console += std::string(15 - std::string(value).size(), ' ') + value + "\r\n";
  }
  // Points 3 to 6 are reconstructed; a zero curvature gives -0.0, shown unsigned.
  for (const char* value : {"1.250000", "1.500000", "1.750000", "2.000000"}) {
    const std::string v(value);
    console += std::string(15 - v.size(), ' ') + v + "    0.000000E+00" +
               std::string(16 - v.size(), ' ') + v + "\r\n";
  }
  EXPECT_EQ(r.out, console);
  EXPECT_EQ(readFile(dir / "dfiel.dat"), dfiel);
  EXPECT_EQ(readFile(dir / "splin.dat"),
            "     .750000     .500000     .750000     .500000     .562500\r\n"
            "    1.000000    1.000000    1.000000    1.000000    1.000000\r\n"
            "    1.250000    1.500000    1.250000    1.500000    1.562500\r\n"
            "    1.500000    2.000000    1.500000    2.000000    2.250000\r\n"
            "    1.750000    2.500000    1.750000    2.500000    3.062500\r\n"
            "    2.000000    3.000000    2.000000    3.000000    4.000000\r\n");
  EXPECT_EQ(r.err, errorReport("M6103", "MATH", "floating-point error: divide by 0"));
  EXPECT_EQ(r.status, 131);
  EXPECT_EQ(fs::file_size(dir / "indy.dat"), 0u);
}

TEST_F(WholeRun, IntensitiesAreEchoedAsReadAndTurnedIntoAmplitudes) {
  struct Case {
    std::string dataKind;
    std::string amplitude;  // column 2 of splin.dat for the sample 4.0
  };
  const Case cases[] = {{"1", "    2.000000"}, {"0", "    4.000000"}, {"2", "    4.000000"},
                        {"-1", "    4.000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataKind);
    const ProgramResult r = run(xdat("0.5", "2"), "4.0\n0.0\n", c.dataKind + "\n0\n0.5\n1\n1\n");
    EXPECT_NE(r.out.find("\r\n   5.000000E-01        4.000000\r\n"), std::string::npos);
    const std::string splin = readFile(dir / "splin.dat");
    EXPECT_EQ(splin.substr(12, 12), c.amplitude);
    EXPECT_EQ(splin.substr(36, 12), "    4.000000");
  }
}

TEST_F(WholeRun, ANegativeIntensityIsEchoedBeforeItsSquareRootEndsTheRun) {
  const ProgramResult r = run(xdat("0.5", "3"), "1.0\n-0.25\n1.0\n", "1\n");
  EXPECT_EQ(r.out, QUESTION + "\r\n   5.000000E-01        1.000000\r\n" +
                       "       1.000000   -2.500000E-01\r\n");
  EXPECT_EQ(readFile(dir / "dfiel.dat"),
            "    5.000000E-01        1.000000\r\n        1.000000   -2.500000E-01\r\n");
  EXPECT_EQ(r.err, errorReport("M6201", "MATH", "sqrt: DOMAIN error"));
  EXPECT_EQ(r.status, 1);
}

TEST_F(WholeRun, TheDepthShownIsTheMeasuredRangeNeverTheDescriptionsLineTwo) {
  struct Case {
    std::string npts;
    std::string samples;
    std::string depthField;
  };
  const Case cases[] = {{"1", "1.0\n", "  .0000000"}, {"4", "1\n1\n1\n1\n", " 1.5000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.npts);
    // The run ends at the range question, unanswered.
    const ProgramResult r = run(xdat("0.5", c.npts), c.samples, "0\n0\n0.5\n");
    const std::string table = TABLE_HEADING + "   .5000000 " + c.depthField;
    EXPECT_NE(r.out.find(table), std::string::npos) << r.out;
    EXPECT_EQ(r.err, endOfInputReport("CON", 3));
  }
}

TEST_F(WholeRun, SmoothingAnswersThatTheGridCannotTakeEndTheRunAsDecided) {
  struct Case {
    std::string dx;
    std::string increment;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"0.5", "0", errorReport("M6103", "MATH", "floating-point error: divide by 0"), 131},
      {"0.5", "0.0001",
       "\r\nwgindex: the increment needs 24999 grid points, more than the 2000 a run holds\r\n", 1},
      {"-0.5", "0.5",
       "\r\nwgindex: the sample positions decrease from sample 1 to sample 2; the smoothing "
       "needs increasing positions\r\n",
       1},
      {"0.0", "0.5", errorReport("M6103", "MATH", "floating-point error: divide by 0"), 131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx + " / " + c.increment);
    const ProgramResult r = run(xdat(c.dx, "6"), "1\n2\n3\n4\n5\n6\n", "0\n0\n" + c.increment + "\n");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(r.out.size() - INCREMENT_QUESTION.size() - 2), INCREMENT_QUESTION + "\r\n");
  }
}

TEST_F(WholeRun, ANegativeIncrementProducesNoGridPointAndTheRunGoesOn) {
  const ProgramResult r = run(xdat("0.5", "6"), "1\n2\n3\n4\n5\n6\n", "0\n0\n-0.5\n");
  // On to the parameter table, with the answer as the increment.
  EXPECT_NE(r.out.find(TABLE_HEADING + "  -.5000000  2.5000000"), std::string::npos) << r.out;
  EXPECT_EQ(readFile(dir / "splin.dat"), "");
  EXPECT_EQ(r.err, endOfInputReport("CON", 3));
}

TEST_F(WholeRun, ARangeReachingOutsideThePointsIsRefusedBeforeTheListing) {
  for (const std::string range : {"0\n5\n", "3\n2001\n", "-4\n-9\n"}) {
    SCOPED_TRACE(range);
    const ProgramResult r = run(xdat("0.5", "6"), "1\n2\n3\n4\n5\n6\n", "0\n0\n0.5\n" + range);
    EXPECT_EQ(r.out.substr(r.out.size() - RANGE_QUESTION.size()), RANGE_QUESTION);
    EXPECT_NE(r.err.find("reaches outside the points 1 to 2000"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1);
  }
}

// A noisy mode-like hump, run from the first question to the closing message:
// the console and the three files are those of its regression snapshot
// (tests/data/README.md says which of its values were derived independently).
TEST_F(WholeRun, ANoisyModeProfileRunsToTheSameBytesAsItsRegressionSnapshot) {
  const fs::path hump = fs::path(WGINDEX_SOURCE_DIR) / "tests" / "data" / "hump";
  const ProgramResult r =
      run(readFile(hump / "xdat"), readFile(hump / "dfield.dat"), readFile(hump / "answers.txt"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, readFile(hump / "expected" / "console.txt"));
  for (const char* name : {"dfiel.dat", "splin.dat", "indy.dat"}) {
    EXPECT_EQ(readFile(dir / name), readFile(hump / "expected" / name)) << name;
  }
}

// The field E = exp(-((x - c)/w)^2) has -E''/E = 2/w^2 - 4 (x - c)^2 / w^4, so
// the reconstruction must give that curve divided by 2 nSub k^2. With s = 0 the
// spline interpolates; its second derivative errs by about dx^2 E''''/(12 E),
// 0.5 % of the peak curvature for dx = 0.5 and w = 5, and the second difference
// over a fifth of the spacing adds far less. Float rounding of the smoothed
// values, 6e-8 relative, divided by a second difference of about 1e-3 of E,
// adds under 1e-4. So 1 % of the peak holds wherever the field is strong; near
// the ends the spline's natural end conditions bend the curve, so the check
// keeps to the points where E is above 0.1.
TEST_F(WholeRun, TheReconstructedIndexOfAGaussianFieldFollowsItsCurvature) {
  constexpr double DX = 0.5, CENTRE = 20.0, WIDTH = 5.0, N_SUB = 2.2, LAMBDA = 0.6328;
  constexpr int SAMPLES = 80;
  std::string samples;
  for (int i = 1; i <= SAMPLES; ++i) {
    const double z = (i * DX - CENTRE) / WIDTH;
    char value[32];
    std::snprintf(value, sizeof value, "%.9e\n", std::exp(-2.0 * z * z));
    samples += value;
  }
  const ProgramResult r =
      run("0.5\n40\n80\n0.6328\n2.2\n0\n0.005\n5\n20\n0.0005\n0.0005\n0.5\n0.5\n", samples,
          "1\n0\n0.1\n60\n340\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
  ASSERT_EQ(r.status, 0) << r.err;

  const double k = 6.28 / LAMBDA;
  const double indexScale = 2.0 * N_SUB * k * k;
  const double peak = 2.0 / (WIDTH * WIDTH) / indexScale;
  std::istringstream indy(readFile(dir / "indy.dat"));
  int compared = 0;
  for (double x, delta1000, model1000; indy >> x >> delta1000 >> model1000;) {
    const double z = (x - CENTRE) / WIDTH;
    if (std::exp(-z * z) < 0.1) continue;
    const double expected = (2.0 / (WIDTH * WIDTH) - 4.0 * z * z / (WIDTH * WIDTH)) / indexScale;
    EXPECT_NEAR(delta1000 / 1000.0, expected, 0.01 * peak) << "at x = " << x;
    ++compared;
  }
  EXPECT_GT(compared, 60);
}

}  // namespace
}  // namespace wgindex::testing
