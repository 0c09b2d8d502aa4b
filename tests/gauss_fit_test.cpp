// The pattern search on small synthetic ranges, with no console: how it ends
// (step test, a Stop at a report, the move limit, all-negative backward
// candidates) and which points and misfits it reports to its caller.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fit/gauss_fit.hpp"
#include "fit/gauss_misfit.hpp"

namespace wgindex::testing {
namespace {

using Point = std::array<float, 4>;

Point pointOf(const ParamVector& x) { return {x(1), x(2), x(3), x(4)}; }

// The caller's side of the search: answers the reports from a script and keeps
// what the search handed over.
class ScriptedCaller final : public FitCallback {
 public:
  explicit ScriptedCaller(std::vector<FitDecision> answers = {}) : answers_(std::move(answers)) {}

  struct Report {
    Point x;
    float chi2;
  };

  FitDecision atReport(const ParamVector& x, int32_t count, float chi2) override {
    EXPECT_EQ(count, 4);
    reports.push_back({pointOf(x), chi2});
    if (reports.size() > answers_.size()) {
      ADD_FAILURE() << "a report the script has no answer for";
      return FitDecision::Stop;
    }
    return answers_[reports.size() - 1];
  }
  void atStop(const ParamVector& x, int32_t count) override {
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(stopped) << "the search stops once";
    stopped = true;
    stoppedAt = pointOf(x);
  }
  void atEnd(float chi2, int32_t moves) override {
    EXPECT_TRUE(stopped) << "the end follows the stop";
    endChi2 = chi2;
    endMoves = moves;
  }

  std::vector<Report> reports;
  bool stopped = false;
  Point stoppedAt{};
  float endChi2 = -1.0f;
  int32_t endMoves = -1;

 private:
  std::vector<FitDecision> answers_;
};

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

  // Runs the fit with the caller answering its reports from the script.
  ScriptedCaller fit(std::vector<FitDecision> answers = {}) {
    ScriptedCaller caller(std::move(answers));
    count = 0;
    gaussFit(count, FitData{{nn1, nn2, xSmooth, deltaN}, gaussParam, gaussStep, chi2}, state,
             caller);
    EXPECT_EQ(caller.endChi2, chi2) << "the caller is told the misfit the fit leaves";
    EXPECT_EQ(caller.stoppedAt, fitted()) << "the caller is told the point the fit leaves";
    return caller;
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
  };
  const Case cases[] = {
      // 0.125 / 0.5 > 0.05 twice more after halving; 0.015625 / 0.5 is not.
      {"relative form", {0.5f, 0.25f, 0.0625f, 2.0f}, {0.125f, 0.0625f, 0.03125f, 0.25f},
       0.015625f, 1 + 4 * 8 + 1},
      {"a zero step of x(1) ends the first failed sweep", {0.5f, 0.25f, 0.0625f, 2.0f},
       {0.0f, 0.0625f, 0.03125f, 0.25f}, 0.0f, 1 + 8 + 1},
      // x(1) = 0 is judged by the absolute form, which goes on until halving has
      // taken xStep(1) from 2^-3 to 0 (147 halvings, 148 sweeps).
      {"absolute form with x(1) = 0", {0.0f, 0.75f, 0.0625f, 2.0f},
       {0.125f, 0.0625f, 0.03125f, 0.25f}, 0.0f, 1 + 148 * 8 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = FitState();
    setRange({2.0f, 2.0f, 2.0f, 2.0f, 2.0f}, {0.75f, 0.75f, 0.75f, 0.75f, 0.75f});
    setStart(c.start, c.steps);

    const ScriptedCaller caller = fit();

    EXPECT_TRUE(caller.reports.empty());
    EXPECT_EQ(caller.endMoves, 0);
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
  const ScriptedCaller caller = fit();
  EXPECT_EQ(fitted(), (Point{0.75f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(chi2, 0.0f);
  EXPECT_EQ(caller.endMoves, 2);
  EXPECT_EQ(state.nIter, 2);
  EXPECT_EQ(state.xStep(1), 0.03125f);
  EXPECT_EQ(state.factors.claims(), 1 + 7 + 7 + 8 + 4 * 8 + 1);
}

// At the 100th move the report hands over the new pattern point and the
// misfit of the new base point; a Stop ends the fit at once, on that pattern
// point with its own (here lower) misfit.
TEST_F(GaussFit, AStopAtTheFirstReportFinishesOnThePatternPoint) {
  setLongClimb();
  const ScriptedCaller caller = fit({FitDecision::Stop});

  // Each sweep adds one step of 0.5 to the move the pattern repeats: the 100th
  // base point lies 0.5 (1 + 2 + ... + 100) = 2525 above the start, its pattern
  // point one move of 50 beyond.
  const Point patternPoint = {2576.0f, 2576.0f, 1.0f, 5.0f};
  ASSERT_EQ(caller.reports.size(), 1u);
  EXPECT_EQ(caller.reports[0].x, patternPoint);
  EXPECT_EQ(fitted(), patternPoint);
  EXPECT_EQ(caller.endMoves, 100);
  EXPECT_EQ(chi2, misfitOf(fitted()));
  EXPECT_NE(caller.reports[0].chi2, chi2) << "the report hands over the base point's misfit";
  EXPECT_EQ(state.nIter, 100);
}

TEST_F(GaussFit, ContinuingAtAReportMakesAnotherHundredMoves) {
  setLongClimb();
  const ScriptedCaller caller = fit({FitDecision::Continue, FitDecision::Stop});
  EXPECT_EQ(caller.reports.size(), 2u);
  EXPECT_EQ(caller.endMoves, 200);
}

// After the 1000th move the fit still reports; going on, it makes one more move
// and ends there without reporting again.
TEST_F(GaussFit, MoveLimitEndsTheFitAfterTheThousandAndFirstMove) {
  setLongClimb();
  const ScriptedCaller caller = fit(std::vector<FitDecision>(10, FitDecision::Continue));
  EXPECT_EQ(caller.reports.size(), 10u);
  EXPECT_EQ(caller.endMoves, 1001);
  EXPECT_EQ(state.nIter, 1001);
}

// The forward step from -0.5 makes the misfit worse, and every backward
// candidate from the forward value -0.4 is negative: x(1) becomes 0.0 and the fit
// ends there, with that point's misfit.
TEST_F(GaussFit, NegativeStartWithFailedForwardTrialEndsWithTheParameterAtZero) {
  setRange({0.0f, 1.0f}, {-1.0f, -1.0f});
  setStart({-0.5f, 0.25f, 0.0f, 0.0f}, {0.1f, 0.1f, 0.1f, 0.1f});
  const ScriptedCaller caller = fit();
  // At (0, 0.25, 0, 0) both residuals are 1.25 and the index differences sum
  // to -2; with the divisor m = nn2 - nn1 = 1 the misfit is
  // sqrt(2 * 1.5625 / 1) / |-2 / 1|, here to within the float's rounding.
  constexpr double FLOAT_ROUNDING = 1.0e-7;
  EXPECT_NEAR(chi2, std::sqrt(2.0 * 1.5625) / 2.0, FLOAT_ROUNDING);
  EXPECT_EQ(caller.endMoves, 0);
  EXPECT_EQ(fitted(), (Point{0.0f, 0.25f, 0.0f, 0.0f}));
  EXPECT_EQ(state.factors.claims(), 3);  // start, the forward trial, finish
}

// A backward trial lands x(1) exactly on 0.0 and is accepted; the pattern value
// 2 * 0.0 - 0.1 is negative for every factor, so the pattern coordinate is 0.0.
TEST_F(GaussFit, PatternCoordinateThatNoFactorMakesNonNegativeIsZero) {
  setRange({0.0f, 0.0f}, {0.25f, 0.25f});
  setStart({0.1f, 0.25f, 0.0f, 0.0f}, {0.1f, 0.125f, 0.125f, 0.125f});
  fit();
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
  fit({FitDecision::Stop});

  EXPECT_GT(misfitOf(start), 0.0f);
  EXPECT_GE(chi2, 0.0f);
  EXPECT_LT(chi2, misfitOf(start));
  EXPECT_LT(fitted()[0], start[0]) << "the baseline comes down toward the negative points";
}

}  // namespace
}  // namespace wgindex::testing
