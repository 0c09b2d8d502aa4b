#pragma once
// Hooke-Jeeves pattern search over the four Gaussian parameters, at most 1001
// pattern moves.
//
// The search reports to its caller through a FitCallback, which decides
// whether it goes on: after every 100th pattern move it hands over the point
// it is at and that point's misfit, and the answer Stop ends the search there.
// When the search ends it hands over the point it stopped at, then evaluates
// that point's misfit and hands over the misfit and the count of moves. The
// search itself writes nothing anywhere.

#include <cstdint>

#include "fit/gauss_misfit.hpp"
#include "fit/model_exponentials.hpp"
#include "numeric/one_based_array.hpp"

namespace wgindex {

using GaussVector = OneBasedArray<float, 4>;

// The run's data that the fit works on.
struct FitData {
  MisfitData misfit;
  GaussVector& gaussParam;       // start values in, fitted values out
  const GaussVector& gaussStep;  // initial steps
  float& chi2;                   // misfit of the final point out
};

// The search's own state. It lives for the whole run and starts at zero; the
// count of pattern moves is never reset, so a second fit with the same state
// carries on counting.
struct FitState {
  ParamVector x;          // current point: every evaluation's argument
  ParamVector xStep;      // working steps, halved together
  ParamVector xBase;      // point reached by the last successful sweep
  ParamVector xPrevBase;  // base point before the latest pattern move
  ParamVector xPattern;   // point made by the latest pattern move
  float chi2Trial = 0.0f;
  float chi2Base = 0.0f;  // chi2 when the current sweep began
  int32_t baseSweep = 0;  // 1 while sweeping around the base point
  int32_t nIter = 0;      // pattern moves made
  float relStepMin = 0.0f;
  int32_t goOn = 0;
  float backDivisor = 0.0f;
  int32_t backTries = 0;
  ModelExponentials factors;  // Gaussian factors of the latest (x(3), x(4)) pair
};

enum class FitDecision { Continue, Stop };

class FitCallback {
 public:
  // After every 100th pattern move: x(1) to x(count) and their misfit.
  virtual FitDecision atReport(const ParamVector& x, int32_t count, float chi2) = 0;
  // The point the search stopped at, before its misfit is evaluated (which
  // may end the run on a floating-point exception).
  virtual void atStop(const ParamVector& x, int32_t count) = 0;
  // That point's misfit and the pattern moves made.
  virtual void atEnd(float chi2, int32_t moves) = 0;

 protected:
  ~FitCallback() = default;
};

// Stores 4 into count and uses it as the number of parameters.
void gaussFit(int32_t& count, const FitData& data, FitCallback& callback);

// The same search on an explicit state (the one above keeps the run's own).
void gaussFit(int32_t& count, const FitData& data, FitState& state, FitCallback& callback);

}  // namespace wgindex
