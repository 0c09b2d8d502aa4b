#include "fit/gauss_fit.hpp"

#include <cmath>
#include <optional>

#include "numeric/floating_point.hpp"

namespace wgindex {
namespace {

// Constants of the search, 32-bit values like every real of the run.
constexpr float BACK_DISPLACEMENT = 2.0f;  // the backward step is twice the forward one
constexpr float BACK_DIVISOR_START = 1.0f;
constexpr float BACK_DIVISOR_GROWTH = 2.0f;
constexpr int32_t MAX_BACK_TRIES = 100;
constexpr float PATTERN_FACTOR = 2.0f;  // pattern point: 2 * new base - old base
constexpr float PATTERN_ENLARGEMENT = 1.5f;
constexpr float STEP_HALVING = 2.0f;
constexpr float ABSOLUTE_TEST_BOUND = 1.0E-4f;  // below it x(1) is judged by magnitude
constexpr float ABSOLUTE_TEST_DIVISOR = 50.0f;
constexpr float REL_STEP_MIN = 0.05f;
constexpr float REPORT_PERIOD = 100.0f;
constexpr float REPORT_TOLERANCE = 0.01f;
constexpr int32_t MOVE_LIMIT = 1000;  // the fit ends once more moves than this are made
constexpr int32_t PARAMETER_COUNT = 4;

// The steps of the search. Each does its work and names the step that follows;
// a sweep around the base point and one around a pattern point differ only in
// baseSweep, which decides where a failed sweep leads.
enum class Step {
  Start,
  Sweep,
  StepTest,
  Restore,
  PatternMove,
  ReportTest,
  Report,
  ContinueTest,
  Finish,
  Done,
};

enum class Turn { Ended, AllCandidatesNegative };

class PatternSearch {
 public:
  PatternSearch(int32_t& count, const FitData& data, FitState& state, FitCallback& callback)
      : count_(count), data_(data), s_(state), callback_(callback) {}

  void run() {
    Step step = Step::Start;
    while (step != Step::Done) step = take(step);
  }

 private:
  Step take(Step step) {
    switch (step) {
      case Step::Start: return start();
      case Step::Sweep: return sweep();
      case Step::StepTest: return stepTest();
      case Step::Restore: return restore();
      case Step::PatternMove: return patternMove();
      case Step::ReportTest: return reportTest();
      case Step::Report: return report();
      case Step::ContinueTest: return continueTest();
      case Step::Finish: return finish();
      case Step::Done: break;
    }
    return Step::Done;
  }

  Step start() {
    s_.relStepMin = REL_STEP_MIN;
    count_ = PARAMETER_COUNT;
    // Factors held from another fit may belong to other positions.
    s_.factors.clear();
    for (int32_t j = 1; j <= count_; ++j) {
      s_.x(j) = data_.gaussParam(j);
      s_.xPattern(j) = data_.gaussParam(j);
      s_.xPrevBase(j) = data_.gaussParam(j);
      s_.xBase(j) = data_.gaussParam(j);
      s_.xStep(j) = data_.gaussStep(j);
    }
    evaluateInto(data_.chi2);
    s_.chi2Base = data_.chi2;
    s_.baseSweep = 1;
    return Step::Sweep;
  }

  // Each parameter in turn, one step forward and, failing that, one backward.
  Step sweep() {
    for (int32_t j = 1; j <= count_; ++j) {
      if (turnOf(j) == Turn::AllCandidatesNegative) return Step::Finish;
    }
    if (data_.chi2 < s_.chi2Base) return Step::PatternMove;
    if (s_.baseSweep != 1) return Step::Restore;
    return Step::StepTest;
  }

  Turn turnOf(int32_t j) {
    const float h = s_.xStep(j);
    s_.x(j) = round32(ext(s_.x(j)) + h);
    if (trialAccepted()) return Turn::Ended;
    const std::optional<long double> y = firstBackwardCandidate(j, h);
    if (!y) {
      s_.x(j) = 0.0f;
      return Turn::AllCandidatesNegative;
    }
    s_.x(j) = round32(*y);
    if (trialAccepted()) return Turn::Ended;
    // Back by the forward step: to the start value after the plain backward
    // candidate, beyond it after a shortened one.
    s_.x(j) = round32(ext(s_.x(j)) + h);
    return Turn::Ended;
  }

  // With x(j) at the forward value: x(j) - D, x(j) - D/2, x(j) - D/4, ..., the
  // first that is not negative, judged before it is rounded.
  std::optional<long double> firstBackwardCandidate(int32_t j, float h) {
    const float d = round32(ext(BACK_DISPLACEMENT) * h);
    s_.backDivisor = BACK_DIVISOR_START;
    s_.backTries = 1;
    while (s_.backTries <= MAX_BACK_TRIES) {
      const long double y = ext(s_.x(j)) - ext(d) / s_.backDivisor;
      if (y >= 0.0L) return y;
      s_.backTries = s_.backTries + 1;
      s_.backDivisor = round32(ext(BACK_DIVISOR_GROWTH) * s_.backDivisor);
    }
    return std::nullopt;
  }

  // A trial is kept only when strictly lower: a tie leaves chi2 as it was.
  bool trialAccepted() {
    evaluateInto(s_.chi2Trial);
    if (!(s_.chi2Trial < data_.chi2)) return false;
    data_.chi2 = s_.chi2Trial;
    return true;
  }

  // Only parameter 1 decides whether a failed sweep around the base point ends
  // the search; a baseline near zero is judged by the step's absolute size.
  Step stepTest() {
    const long double x1 = ext(s_.x(1));
    const long double step1 = std::fabs(ext(s_.xStep(1)));
    const bool goesOn = std::fabs(x1) < ext(ABSOLUTE_TEST_BOUND)
                            ? step1 > std::fabs(x1 / ABSOLUTE_TEST_DIVISOR)
                            : std::fabs(ext(s_.xStep(1)) / x1) > s_.relStepMin;
    if (!goesOn) return Step::Finish;
    for (int32_t j = 1; j <= count_; ++j) s_.xStep(j) = round32(ext(s_.xStep(j)) / STEP_HALVING);
    return Step::Restore;
  }

  Step restore() {
    for (int32_t j = 1; j <= count_; ++j) s_.x(j) = s_.xBase(j);
    s_.baseSweep = 1;
    return Step::Sweep;
  }

  // The point reached becomes the base, and the search jumps ahead along the
  // improvement. The pattern point itself is not evaluated: the next sweep
  // around it must beat the new base's misfit.
  Step patternMove() {
    for (int32_t j = 1; j <= count_; ++j) {
      const float e = s_.xPrevBase(j);
      s_.xBase(j) = s_.x(j);
      const float p = round32(patternValue(s_.xBase(j), e));
      s_.xPattern(j) = p;
      s_.x(j) = p;
      s_.xPrevBase(j) = s_.xBase(j);
      s_.chi2Base = data_.chi2;
    }
    s_.baseSweep = s_.baseSweep + 1;
    s_.nIter = s_.nIter + 1;
    s_.goOn = 1;
    return Step::ReportTest;
  }

  // base * f - previous with f = 2, enlarged by 1.5 while the value is negative,
  // so that pattern values are never negative. The factor stays extended. With a
  // positive base the enlargement always ends; with a base of zero or below no
  // factor helps, and the coordinate goes to 0.0 as a parameter does whose
  // backward candidates are all negative.
  static long double patternValue(float base, float previous) {
    long double f = ext(PATTERN_FACTOR);
    long double p = ext(base) * f - previous;
    if (p < 0.0L && base <= 0.0f) return 0.0L;
    while (p < 0.0L) {
      f = f * PATTERN_ENLARGEMENT;
      p = ext(base) * f - previous;
    }
    return p;
  }

  // A report after every 100th move: nIter / 100 lies within 0.01 of its integer
  // part only for multiples of 100.
  Step reportTest() {
    const long double q = static_cast<long double>(s_.nIter) / REPORT_PERIOD;
    const float whole = round32(static_cast<long double>(static_cast<int32_t>(q)));
    const long double frac = std::fabs(q - whole);
    return frac < ext(REPORT_TOLERANCE) ? Step::Report : Step::ContinueTest;
  }

  // The caller's answer: Stop ends the search on the point just made.
  Step report() {
    s_.goOn = callback_.atReport(s_.x, count_, data_.chi2) == FitDecision::Stop ? 0 : 1;
    return Step::ContinueTest;
  }

  // Any answer but Stop goes on, up to the move limit.
  Step continueTest() {
    if (s_.goOn == 0 || s_.nIter > MOVE_LIMIT) return Step::Finish;
    return Step::Sweep;
  }

  // The point the search stopped at, with its own misfit: after a Stop or
  // at the move limit that is the pattern point just made, not the best point.
  Step finish() {
    callback_.atStop(s_.x, count_);
    evaluateInto(data_.chi2);
    callback_.atEnd(data_.chi2, s_.nIter);
    for (int32_t j = 1; j <= count_; ++j) data_.gaussParam(j) = s_.x(j);
    return Step::Done;
  }

  void evaluateInto(float& result) {
    gaussMisfit(count_, s_.x, result, data_.misfit, s_.factors);
  }

  int32_t& count_;
  const FitData& data_;
  FitState& s_;
  FitCallback& callback_;
};

// The fit's state for the run: zero at program start, kept to its end.
constinit FitState runFitState;

}  // namespace

void gaussFit(int32_t& count, const FitData& data, FitState& state, FitCallback& callback) {
  PatternSearch(count, data, state, callback).run();
}

void gaussFit(int32_t& count, const FitData& data, FitCallback& callback) {
  gaussFit(count, data, runFitState, callback);
}

}  // namespace wgindex
