/*
 * Starts the Gaussian fit on the run's smoothed positions and index differences and acts as its
 * console side. The search calls back into a dialogue object that holds no state of its own: it
 * prints what it is handed and, at a report, returns the operator's decision. The range, both
 * profiles, the start values and the steps must already stand in the run state.
 */
#include "driver/fit_dialogue.hpp"

#include "fit/gauss_fit.hpp"
#include "runfiles/dialogue.hpp"
#include "runfiles/run_files.hpp"
#include "textio/read_free.hpp"
#include "textio/write_formatted.hpp"

namespace wgindex {
namespace {

using runfiles::CONSOLE_INPUT;
using runfiles::CONSOLE_OUTPUT;

class ConsoleDialogue final : public FitCallback {
 public:
  FitDecision atReport(const ParamVector& x, int32_t count, float chi2) override {
    showParameters(x, count);
    showMisfit(chi2);
    writeFormatted(CONSOLE_OUTPUT, runfiles::GO_ON_QUESTION, {});
    // The answer is read over 1, the value the search holds before it asks:
    // a null answer goes on.
    int32_t goOn = 1;
    readFree(CONSOLE_INPUT, {IoItem::into(goOn)});
    return goOn == 0 ? FitDecision::Stop : FitDecision::Continue;
  }

  // Shows the point without a misfit, since none is handed over here; atEnd receives chi2 and
  // prints that line.
  void atStop(const ParamVector& x, int32_t count) override { showParameters(x, count); }

  void atEnd(float chi2, int32_t moves) override {
    showMisfit(chi2);
    writeFormatted(CONSOLE_OUTPUT, runfiles::ITERATION_LINE, {IoItem::of(moves)});
  }

 private:
  static void showParameters(const ParamVector& x, int32_t count) {
    for (int32_t j = 1; j <= count; ++j) {
      writeFormatted(CONSOLE_OUTPUT, runfiles::FIT_PARAMETER_LINE, {IoItem::of(j), IoItem::of(x(j))});
    }
  }

  static void showMisfit(float chi2) {
    writeFormatted(CONSOLE_OUTPUT, runfiles::MISFIT_LINE, {IoItem::of(chi2)});
  }
};

}  // namespace

void fitRunProfile(RunState& run) {
  ConsoleDialogue dialogue;
  gaussFit(run.nParam,
           FitData{MisfitData{run.nn1, run.nn2, run.xSmooth, run.deltaN}, run.gaussParam,
                   run.gaussStep, run.chi2},
           dialogue);
}

}  // namespace wgindex
