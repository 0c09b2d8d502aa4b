#pragma once
// The refit's results as text for the console (refit.txt, when wgindex-analyse
// runs it) and as the JSON of refit.json.
//
// Every position is shown in the coordinate the context gives
// (prepared_offset.hpp): u, the measurement's, labelled so, with the program's
// x beside it, when the run was prepared from a measurement; else the
// program's own x.
//
// reportText lists, in order:
//   - the positions' coordinate, the points used and left out, nSub and λ;
//   - the refit: the start that won, the four parameters with their 1-sigma
//     (the curve fit's), the residual RMS, neff − nSub from the baseline with
//     the relation it comes from, the program's own fit beside them, and the
//     notes the numbers need (a centre outside the points used, the
//     smoothing's bias); or, when no fit converged, why not;
//   - the calibration: the calibrated guide with its 1-sigma; or, when it
//     found no guide, what it tried (each simulation's candidate and what came
//     of it), why it failed, and what the user can do (--neff, more copies, a
//     wider crop);
//   - the level of n(x) (level_decision.hpp), with --log: given, or each
//     estimate with its calibrated 1-sigma, the agreement test and the
//     decision; when undetermined it says so and that --neff gives it;
//   - profile.csv's paragraph, with --log.
// reportJson writes refit.json, whose keys, format and fingerprints are its
// contract with stored runs and scripts (runfiles/refit_record.hpp): the
// refit's members, then those the caller adds, in order, then the
// fingerprints of context.files. The keys are listed in wgindex-refit --help.

#include <optional>
#include <string>
#include <vector>

#include "runfiles/refit_record.hpp"
#include "tools/refit/guide_calibration.hpp"
#include "tools/refit/index_profile_table.hpp"
#include "tools/refit/level_decision.hpp"
#include "tools/refit/prepared_offset.hpp"
#include "tools/refit/refit_run.hpp"

namespace wgindex::refit {

struct ReportContext {
  std::string logName;  // empty without console output
  double nSub = 0.0;
  std::optional<double> lambda;
  ReportedPositions positions;
  bool neffGiven = false;
  runfiles::RefitFiles files;  // what the refit read and wrote
};

struct CalibrationOutcome {
  int32_t copies = 0;  // asked per simulation; 0: no calibration
  std::optional<CalibratedGuide> guide;
  std::string failure;                       // why no guide was found
  std::vector<CalibrationAttempt> attempts;  // what was tried then
};

struct RefitResults {
  std::optional<RefitSummary> summary;  // none when no fit converged
  std::string refitFailure;             // why, then
  CalibrationOutcome calibration;
  // Without a given neff, where the substrate decay gives a level: the refit
  // and the calibration with neff fixed there (copies 0: not run).
  std::optional<RefitSummary> levelRefit;
  CalibrationOutcome levelCalibration;
  std::optional<Level> level;                // with the console output
  std::optional<IndexProfileTable> profile;  // with the console output
};

// printf's formatting into a string of at most 1023 characters, as the
// report's lines are made.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// A member of refit.json beside the refit's own: its key and its JSON text.
struct RecordMember {
  std::string key;
  std::string json;
};

std::string reportText(const RefitResults& results, const ReportContext& context);
std::string reportJson(const RefitResults& results, const ReportContext& context,
                       const std::vector<RecordMember>& more = {});

}  // namespace wgindex::refit
