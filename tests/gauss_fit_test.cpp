// The pattern search on small synthetic ranges, through its console: how it
// ends (step test, answer 0, the move limit, all-negative backward candidates),
// which point and misfit it shows and leaves, and which answers let it go on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fit/gauss_fit.hpp"
#include "fit/gauss_misfit.hpp"
#include "textio/unit.hpp"

namespace wgindex::testing {
namespace {

using Records = std::vector<std::string>;
using Point = std::array<float, 4>;

const std::string QUESTION = "are you willing to go on ? Y/1/,N/0/";

// The console shows each record from its second character on; a record's CR LF
// comes only before the next one.
Records consoleRecords(const std::string& bytes) {
  Records records;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    records.push_back(bytes.substr(start, end - start));
  }
  records.push_back(bytes.substr(start));
  return records;
}

int countOf(const Records& records, const std::string& record) {
  int n = 0;
  for (const std::string& r : records) n += r == record ? 1 : 0;
  return n;
}

int fileWith(const std::string& text) {
  const int fd = ::fileno(std::tmpfile());
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string contentsOf(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

class GaussFit : public ::testing::Test {
 protected:
  void setRange(const std::vector<float>& positions, const std::vector<float>& values) {
    nn1 = 1;
    nn2 = static_cast<int32_t>(positions.size());
    for (int32_t i = 1; i <= nn2; ++i) {
      xSmooth(i) = positions[static_cast<std::size_t>(i - 1)];
      deltaN(i) = values[static_cast<std::size_t>(i - 1)];
    }
  }

  void setStart(Point start, Point steps) {
    for (int32_t j = 1; j <= 4; ++j) {
      gaussParam(j) = start[static_cast<std::size_t>(j - 1)];
      gaussStep(j) = steps[static_cast<std::size_t>(j - 1)];
    }
  }

  // Runs the fit with the console reading the answers and returns what the
  // console showed.
  std::string fit(const std::string& answers) {
    const int in = fileWith(answers);
    const int out = fileWith("");
    units().bindConsole(in, out, false);
    count = 0;
    gaussFit(count, FitData{{nn1, nn2, xSmooth, deltaN}, gaussParam, gaussStep, chi2}, state);
    const std::string shown = contentsOf(out);
    ::close(in);
    ::close(out);
    return shown;
  }

  float misfitOf(Point p) {
    ParamVector x;
    for (int32_t j = 1; j <= 4; ++j) x(j) = p[static_cast<std::size_t>(j - 1)];
    int32_t four = 4;
    float result = 0.0f;
    gaussMisfit(four, x, result, MisfitData{nn1, nn2, xSmooth, deltaN});
    return result;
  }

  Point fitted() const { return {gaussParam(1), gaussParam(2), gaussParam(3), gaussParam(4)}; }

  // Only x(1) + x(2) matters: every position sits at the centre, where the
  // Gaussian factor is exactly 1 whatever x(3), and a step of the centre moves
  // every point off it. The profile is far above the start, so each sweep
  // improves on the last and the search makes pattern move after pattern move.
  void setLongClimb() {
    setRange({5.0f, 5.0f}, {2.0e6f, 2.0e6f});
    setStart({1.0f, 1.0f, 1.0f, 5.0f}, {0.5f, 0.5f, 0.5f, 0.5f});
  }

  int32_t nn1 = 0;
  int32_t nn2 = 0;
  PointArray xSmooth;
  PointArray deltaN;
  GaussVector gaussParam;
  GaussVector gaussStep;
  float chi2 = -1.0f;
  int32_t count = 0;
  FitState state;
};

// The start reproduces the profile exactly (misfit 0.0), so no trial can be
// lower: the steps halve after every failed sweep until the step test on x(1)
// ends the search. The trials of x(3) tie the misfit exactly (every position is
// at the centre) and are rejected, so x(3) too is left at its start. Every
// value below is a short binary fraction, so the sweeps return each parameter
// to its start exactly.
TEST_F(GaussFit, StepsHalveUntilTheStepTestStopsWhenNoTrialBeatsTheStart) {
  struct Case {
    const char* what;
    Point start;
    Point steps;
    float lastStep1;          // xStep(1) when the step test stopped the search
    int64_t evaluations;      // start, 8 per failed sweep, finish
    std::string shownValues;  // x(1) to x(4) as the parameter lines show them
  };
  const Case cases[] = {
      // 0.125 / 0.5 > 0.05 twice more after halving; 0.015625 / 0.5 is not.
      {"relative form", {0.5f, 0.25f, 0.0625f, 2.0f}, {0.125f, 0.0625f, 0.03125f, 0.25f},
       0.015625f, 1 + 4 * 8 + 1, "    .50000|    .25000|    .06250|   2.00000"},
      {"a zero step of x(1) ends the first failed sweep", {0.5f, 0.25f, 0.0625f, 2.0f},
       {0.0f, 0.0625f, 0.03125f, 0.25f}, 0.0f, 1 + 8 + 1,
       "    .50000|    .25000|    .06250|   2.00000"},
      // x(1) = 0 is judged by the absolute form, which goes on until halving has
      // taken xStep(1) from 2^-3 to 0 (147 halvings, 148 sweeps).
      {"absolute form with x(1) = 0", {0.0f, 0.75f, 0.0625f, 2.0f},
       {0.125f, 0.0625f, 0.03125f, 0.25f}, 0.0f, 1 + 148 * 8 + 1,
       "    .00000|    .75000|    .06250|   2.00000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = FitState();
    setRange({2.0f, 2.0f, 2.0f, 2.0f, 2.0f}, {0.75f, 0.75f, 0.75f, 0.75f, 0.75f});
    setStart(c.start, c.steps);

    const std::string shown = fit("");

    std::string expected;
    std::size_t from = 0;
    for (int j = 1; j <= 4; ++j) {
      const std::size_t bar = c.shownValues.find('|', from);
      expected += "x( " + std::to_string(j) + ")=" + c.shownValues.substr(from, bar - from) + "\r\n";
      from = bar + 1;
    }
    expected += "the value of the hi2 function is    .00000\r\nnumber of iterations   0";
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(fitted(), c.start);
    EXPECT_EQ(chi2, 0.0f);
    EXPECT_EQ(state.nIter, 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(state.xStep(1), c.lastStep1);
    EXPECT_EQ(state.factors.claims(), c.evaluations);
  }
}

// Only x(1) can move (the other steps are 0.0 and their trials tie), toward 0.75
// in steps of 0.25: moves to 0.25 and to 0.75, where the misfit is 0.0; the sweep
// around the pattern point 1.25 fails and the search returns to the base point
// 0.75 with its steps unchanged; four failed sweeps there halve the step to
// 0.03125, at which 0.03125 / 0.75 ends the search. Every sweep costs 8
// evaluations, or 7 when the forward trial of x(1) succeeds.
TEST_F(GaussFit, FailedSweepAroundAPatternPointReturnsToTheBasePoint) {
  setRange({0.0f, 0.0f, 0.0f}, {0.75f, 0.75f, 0.75f});
  setStart({0.0f, 0.0f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.0f, 0.0f});
  const std::string shown = fit("");
  EXPECT_EQ(shown,
            "x( 1)=    .75000\r\nx( 2)=    .00000\r\nx( 3)=    .00000\r\nx( 4)=    .00000\r\n"
            "the value of the hi2 function is    .00000\r\nnumber of iterations   2");
  EXPECT_EQ(state.nIter, 2);
  EXPECT_EQ(state.xStep(1), 0.03125f);
  EXPECT_EQ(state.factors.claims(), 1 + 7 + 7 + 8 + 4 * 8 + 1);
}

// At the 100th move the report shows the new pattern point and the misfit of
// the new base point; the answer 0 ends the fit at once, on that pattern point
// with its own (here lower) misfit.
TEST_F(GaussFit, AnswerZeroAtTheFirstReportFinishesOnThePatternPoint) {
  setLongClimb();
  const std::string shown = fit("0\n");
  const Records records = consoleRecords(shown);

  // Each sweep adds one step of 0.5 to the move the pattern repeats: the 100th
  // base point lies 0.5 (1 + 2 + ... + 100) = 2525 above the start, its pattern
  // point one move of 50 beyond.
  const Records parameters = {"x( 1)=2576.00000", "x( 2)=2576.00000", "x( 3)=   1.00000",
                              "x( 4)=   5.00000"};
  ASSERT_EQ(records.size(), 12u) << shown;
  EXPECT_EQ(Records(records.begin(), records.begin() + 4), parameters);
  EXPECT_EQ(records[5], QUESTION);
  EXPECT_EQ(Records(records.begin() + 6, records.begin() + 10), parameters);
  EXPECT_EQ(records[11], "number of iterations 100");

  EXPECT_EQ(fitted(), (Point{2576.0f, 2576.0f, 1.0f, 5.0f}));
  EXPECT_EQ(chi2, misfitOf(fitted()));
  EXPECT_NE(records[4], records[10]) << "the report shows the base point's misfit";
  EXPECT_EQ(state.nIter, 100);
}

TEST_F(GaussFit, AnyAnswerButZeroGoesOn) {
  for (const char* answer : {"1", "2", "-1"}) {
    SCOPED_TRACE(answer);
    state = FitState();
    setLongClimb();
    const Records records = consoleRecords(fit(std::string(answer) + "\n0\n"));
    EXPECT_EQ(countOf(records, QUESTION), 2);
    EXPECT_EQ(records.back(), "number of iterations 200");
  }
}

// After the 1000th move the fit still asks; going on, it makes one more move and
// ends there without asking again (an eleventh answer is there and not read).
TEST_F(GaussFit, MoveLimitEndsTheFitAfterTheThousandAndFirstMove) {
  setLongClimb();
  std::string answers;
  for (int k = 0; k < 11; ++k) answers += "1\n";
  const Records records = consoleRecords(fit(answers));
  EXPECT_EQ(countOf(records, QUESTION), 10);
  EXPECT_EQ(records.back(), "number of iterations1001");
  EXPECT_EQ(state.nIter, 1001);
}

// The forward step from -0.5 makes the misfit worse, and every backward
// candidate from the forward value -0.4 is negative: x(1) becomes 0.0 and the fit
// ends there, with that point's misfit.
TEST_F(GaussFit, NegativeStartWithFailedForwardTrialEndsWithTheParameterAtZero) {
  setRange({0.0f, 1.0f}, {-1.0f, -1.0f});
  setStart({-0.5f, 0.25f, 0.0f, 0.0f}, {0.1f, 0.1f, 0.1f, 0.1f});
  const std::string shown = fit("");
  // At (0, 0.25, 0, 0) both residuals are -1.25: sqrt(2 * 1.5625) / 2.
  EXPECT_EQ(shown,
            "x( 1)=    .00000\r\nx( 2)=    .25000\r\nx( 3)=    .00000\r\nx( 4)=    .00000\r\n"
            "the value of the hi2 function is    .88388\r\nnumber of iterations   0");
  EXPECT_EQ(fitted(), (Point{0.0f, 0.25f, 0.0f, 0.0f}));
  EXPECT_EQ(state.factors.claims(), 3);  // start, the forward trial, finish
}

// A backward trial lands x(1) exactly on 0.0 and is accepted; the pattern value
// 2 * 0.0 - 0.1 is negative for every factor, so the pattern coordinate is 0.0.
TEST_F(GaussFit, PatternCoordinateThatNoFactorMakesNonNegativeIsZero) {
  setRange({0.0f, 0.0f}, {0.25f, 0.25f});
  setStart({0.1f, 0.25f, 0.0f, 0.0f}, {0.1f, 0.125f, 0.125f, 0.125f});
  fit("");
  EXPECT_EQ(state.nIter, 1);
  EXPECT_EQ(state.xPattern(1), 0.0f);
  EXPECT_EQ(fitted()[0], 0.0f);
}

// With a signed mean the misfits of this range would be negative, and keeping
// the lower one would drive the search away from the profile.
TEST_F(GaussFit, RangeOfNegativeIndexDifferencesIsFittedTowardTheProfile) {
  setRange({0.0f, 1.0f, 2.0f}, {-2.0f, -2.0f, 1.0f});
  const Point start = {0.5f, 0.25f, 1.0f, 2.0f};
  setStart(start, {0.1f, 0.05f, 0.1f, 0.1f});
  const Records records = consoleRecords(fit("0\n"));

  EXPECT_GT(misfitOf(start), 0.0f);
  EXPECT_LT(chi2, misfitOf(start));
  EXPECT_LT(fitted()[0], start[0]) << "the baseline comes down toward the negative points";
  const std::string misfitLine = records[records.size() - 2];
  ASSERT_EQ(misfitLine.rfind("the value of the hi2 function is", 0), 0u) << misfitLine;
  EXPECT_EQ(misfitLine.find('-'), std::string::npos) << misfitLine;
}

}  // namespace
}  // namespace wgindex::testing
