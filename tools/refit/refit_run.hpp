#pragma once
// One refit of a run's reconstructed index profile, from the files as read to
// the parameters in the units the program shows (index units and µm).
//
// refitRun(request) selects the points (point_selection.hpp), fixes the
// baseline at the value the effective index implies when one is given, and
// runs refitProfile from the program's own fitted parameters (when the console
// shows them all), from any further starts of the request, and from the scan
// of the data. Throws InputError when the console output is not this run's,
// FitFailure when no start leads to a converged fit with a covariance (too few
// points, or data that no Gaussian describes).

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runfiles/console_capture.hpp"
#include "runfiles/run_records.hpp"
#include "tools/refit/profile_refit.hpp"

namespace wgindex::refit {

class FitFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Estimate {
  double value = 0.0;
  double sigma = 0.0;
};

struct RefitRequest {
  std::vector<runfiles::IndexRecord> records;
  std::optional<runfiles::ConsoleCapture> log;
  std::string logName;
  double nSub = 0.0;
  std::optional<double> neff;
  std::vector<StartValues> extraStarts;  // in the file's units, like the points
};

struct RefitSummary {
  int pointsUsed = 0;
  int zeros = 0;
  int unlisted = 0;
  int replaced = 0;
  double xLow = 0.0;  // stretch covered by the points used
  double xHigh = 0.0;

  std::optional<double> neff;  // given, when the baseline is fixed

  Estimate amplitude;  // index units
  Estimate width;      // µm
  Estimate centre;     // µm
  Estimate baseline;   // index units; sigma 0 when fixed
  double residualRms = 0.0;
  Estimate neffMinusNsub;

  std::string origin;
  std::vector<StartOutcome> outcomes;
  GaussianParameters fitted{};  // in the file's units (1000 · index), as fitted
  // centre, index difference, distribution length, baseline, as the program
  // reported them; absent when the console does not show all four
  std::optional<std::array<double, 4>> programFit;

  bool centreOutside() const { return centre.value < xLow || centre.value > xHigh; }
};

RefitSummary refitRun(const RefitRequest& request);

}  // namespace wgindex::refit
