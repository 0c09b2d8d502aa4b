// wgindex-refit: refits the reconstructed index profile of a wgindex run with
// a free baseline and gives the parameters with their uncertainties (see
// --help).

#include <glog/logging.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runfiles/console_capture.hpp"
#include "runfiles/file_text.hpp"
#include "runfiles/fingerprint.hpp"
#include "runfiles/refit_record.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/run_records.hpp"
#include "tools/common/child_process.hpp"
#include "tools/common/interruption.hpp"
#include "tools/common/one_run.hpp"
#include "tools/common/output_file.hpp"
#include "runfiles/profile_table.hpp"
#include "runfiles/run_description.hpp"
#include "tools/common/run_tool.hpp"
#include "tools/refit/calibration_progress.hpp"
#include "tools/refit/guide_calibration.hpp"
#include "tools/guide/index_relation.hpp"
#include "tools/refit/index_profile_table.hpp"
#include "tools/refit/level_decision.hpp"
#include "tools/refit/level_estimate.hpp"
#include "tools/refit/input_error.hpp"
#include "tools/refit/prepared_offset.hpp"
#include "tools/refit/program_runner.hpp"
#include "tools/refit/refit_options.hpp"
#include "tools/refit/refit_report.hpp"
#include "tools/refit/refit_run.hpp"
#include "tools/refit/self_check.hpp"
#include "tools/refit/surface_index.hpp"

namespace {

using namespace wgindex::refit;

// The calibration runs the program some hundred times: one that cannot be
// run is said at once, not after every copy failed.
void requireExecutable(const std::string& program) {
  struct stat status{};
  if (::stat(program.c_str(), &status) != 0) {
    throw InputError("cannot run " + program + " for the calibration: " + std::strerror(errno));
  }
  if (!S_ISREG(status.st_mode) || ::access(program.c_str(), X_OK) != 0) {
    throw InputError("cannot run " + program + " for the calibration: not an executable file");
  }
}

double substrateIndex(const RefitOptions& options, const std::optional<wgindex::runfiles::ConsoleCapture>& log) {
  if (options.nSub) return *options.nSub;
  if (log && log->nSub() && *log->nSub() > 0.0) return *log->nSub();
  throw InputError(*options.log + ": shows no substrate index in its parameter table; give --nsub N");
}

CalibrationRequest calibrationRequest(const RefitOptions& options, const RefitRequest& request,
                                      const RefitSummary& summary) {
  CalibrationRequest c;
  c.copies = options.copies;
  c.program = options.program ? *options.program : wgindex::tools::programBeside("wgindex").string();
  c.surface = options.surface;
  if (!request.log->lambda() || !(*request.log->lambda() > 0.0)) {
    throw InputError(*options.log + ": shows no wavelength in its parameter table, which --calibrate needs");
  }
  c.lambda = *request.log->lambda();
  c.measurement = readRunMeasurement(options.answers);
  c.seed = options.seed ? *options.seed : c.measurement.fingerprint;
  c.refit.nSub = request.nSub;
  c.refit.neff = request.neff;
  c.refit.extraStarts.push_back({"the refit of the run", summary.fitted});
  c.jobs = options.jobs.value_or(0);
  requireExecutable(c.program);
  return c;
}

// The calibrated guide, or what was tried and why it failed; c is what it
// was asked with.
CalibrationOutcome calibration(const RefitOptions& options, const RefitRequest& request,
                               const std::optional<RefitSummary>& summary, CalibrationRequest& c) {
  CalibrationOutcome outcome;
  outcome.copies = options.copies;
  if (!summary) {
    outcome.failure = "it matches the run's refit, and no fit of the run converged";
    return outcome;
  }
  c = calibrationRequest(options, request, *summary);
  // Ctrl-C or SIGTERM waits for the copy's run to end and its scratch
  // directory to go; the tool then dies of it.
  const wgindex::tools::InterruptionGuard scratchRunsRemoved;
  std::optional<CalibrationProgress> progress;
  if (options.progress) {
    progress.emplace();
    c.progress = [&progress](int simulation, int done, int copies) { progress->report(simulation, done, copies); };
  }
  try {
    outcome.guide = calibrateGuide(*summary, c);
  } catch (const CalibrationFailure& e) {
    outcome.failure = e.why;
    outcome.attempts = e.attempts;
  }
  return outcome;
}

double meanOf(const std::vector<LevelEstimate>& estimates) {
  double sum = 0.0;
  int count = 0;
  for (const LevelEstimate& e : estimates) {
    if (!e.value) continue;
    sum += *e.value;
    ++count;
  }
  return sum / count;
}

bool anyValue(const std::vector<LevelEstimate>& estimates) {
  return std::any_of(estimates.begin(), estimates.end(), [](const LevelEstimate& e) { return e.value.has_value(); });
}

// The level of n(x) without a given neff. The free calibration's copies give
// the noise and the guide's reach, and so the substrate's stretches, and
// calibrate the refit's baseline. Where the run's field gives a substrate
// decay, the run is refitted and calibrated again with neff at that decay's
// level: those copies have the run's own decay into the substrate, so their
// estimates' spread is that of the run's, whatever the free guide's shape;
// they calibrate the decays and give the band.
Level estimatedLevel(const RefitOptions& options, const RefitRequest& request, RefitResults& results,
                     CalibrationRequest& c) {
  LevelInputs inputs;
  inputs.measurement = &c.measurement;
  inputs.lambda = request.log->lambda().value_or(0.0f);
  inputs.nSub = request.nSub;
  inputs.surface = options.surface;
  inputs.refit = results.summary ? &*results.summary : nullptr;
  inputs.calibrated = results.calibration.guide ? &*results.calibration.guide : nullptr;
  inputs.calibrationRun = options.copies > 0;
  const LevelEstimate baseline = baselineEstimate(inputs);
  std::vector<LevelEstimate> decays = substrateDecayEstimates(inputs);
  const double decayLevel = anyValue(decays) ? meanOf(decays) : 0.0;
  if (inputs.calibrated != nullptr && decayLevel > 0.0) {
    RefitRequest atLevel = request;
    atLevel.neff = request.nSub + decayLevel;
    results.levelCalibration.copies = options.copies;
    try {
      results.levelRefit = refitRun(atLevel);
    } catch (const FitFailure& e) {
      results.levelCalibration.failure = std::string("no refit with neff at that level converged: ") + e.what();
    }
    if (results.levelRefit) {
      CalibrationRequest second;
      results.levelCalibration = calibration(options, atLevel, results.levelRefit, second);
    }
    if (results.levelCalibration.guide) {
      inputs.calibrated = &*results.levelCalibration.guide;
      for (LevelEstimate& e : decays) {
        if (e.value) calibrateDecay(e, inputs);
      }
    } else {
      for (LevelEstimate& e : decays) {
        e.sigma.reset();
        if (e.value) e.note = "the calibration at its level found no guide, whose copies would calibrate its 1-sigma";
      }
    }
  }
  const CalibratedGuide* guide = results.levelCalibration.guide ? &*results.levelCalibration.guide : inputs.calibrated;
  // The guide's height: the calibrated guide's, else the refit's amplitude over rho.
  double dn = 0.0;
  if (guide != nullptr) {
    dn = guide->dn.value;
  } else if (inputs.refit != nullptr) {
    dn = inputs.refit->amplitude.value / wgindex::guide::waveNumberRatio();
  }
  return decideLevel(std::move(decays), baseline, dn, request.nSub);
}

// The calibrated guide whose copies give the band: the one at the level,
// when there is one (its copies have the run's own decay), else the free one.
const std::optional<CalibratedGuide>& bandGuide(const RefitResults& results) {
  return results.levelCalibration.guide ? results.levelCalibration.guide : results.calibration.guide;
}

ProfileRequest profileRequest(const RefitRequest& request, const RefitResults& results, const ReportContext& context,
                              bool surface) {
  ProfileRequest p;
  p.records = request.records;
  p.log = *request.log;
  p.logName = request.logName;
  p.nSub = request.nSub;
  if (results.level->neffMinusNsub) {
    p.neff = request.nSub + *results.level->neffMinusNsub;
    p.neffSigma = results.level->sigma;
  }
  p.xOffset = context.positions.offset;
  if (const auto& g = bandGuide(results)) {
    p.copies = g->curves;
    p.copiesGuide = {request.nSub, g->dn.value, g->width.value, g->centre.value, surface};
    p.copiesNeff = request.nSub + g->neffMinusNsub.value;
  }
  return p;
}

// The self-check judges the calibrated guide at the level the profile has,
// or, where that is undetermined, at its own mode's.
SelfCheckRequest selfCheckRequest(const RefitOptions& options, const CalibrationRequest& c,
                                  const CalibratedGuide& calibrated, const ProfileRequest& p,
                                  const IndexProfileTable& table, std::optional<double> atSurface) {
  SelfCheckRequest r;
  r.measurement = c.measurement;
  r.lambda = c.lambda;
  r.nSub = p.nSub;
  r.neffUsed = p.neff.value_or(p.copiesNeff);
  r.neffSigma = p.neff ? p.neffSigma : calibrated.neffMinusNsub.sigma;
  r.guide = p.copiesGuide;
  r.guide.surface = options.surface;
  r.guideSigma = {0.0, calibrated.dn.sigma, calibrated.width.sigma, calibrated.centre.sigma, options.surface};
  r.profile = reportedProfile(p, table, atSurface);
  trustedDeltas(p, table, r);
  return r;
}

// n at the surface, for a guide under air whose level is known, and the
// self-check, for a calibrated run: refit.json's members beside the refit's
// own, with their paragraphs of the report.
struct Checks {
  std::vector<RecordMember> members;
  std::string report;
};

Checks surfaceAndSelfCheck(const RefitOptions& options, const CalibrationRequest& c, const RefitResults& results,
                           const ProfileRequest& p) {
  Checks checks;
  const IndexProfileTable& table = *results.profile;
  const std::optional<CalibratedGuide>& calibrated = bandGuide(results);
  std::optional<double> atSurface;
  if (options.surface && p.neff) {
    const wgindex::guide::GaussianGuide shapeSigma{
        0.0, 0.0, calibrated ? calibrated->width.sigma : 0.0, calibrated ? calibrated->centre.sigma : 0.0, true};
    const SurfaceIndex surface = surfaceIndex(p, table, shapeSigma);
    atSurface = surface.n;
    checks.members.push_back({"surface", surfaceJson(surface, p)});
    checks.report += surfaceReport(surface, p);
  }
  if (calibrated) {
    const SelfCheck check = selfCheck(selfCheckRequest(options, c, *calibrated, p, table, atSurface));
    checks.members.push_back({"self_check", selfCheckJson(check)});
    checks.report += selfCheckReport(check);
  }
  return checks;
}

void refit(const RefitOptions& options) {
  RefitRequest request;
  using namespace wgindex::runfiles;
  // refit.json records the bytes it was made from, as read.
  RefitFiles files;
  const std::string indy = fileText(INDEX_PROFILE.name, INDEX_PROFILE.name);
  request.records = readIndexProfile(indy);
  files.indexProfile = fingerprintOf(indy);
  if (options.log) {
    const std::string capture = fileText(*options.log, *options.log);
    request.log = readConsoleCapture(capture, *options.log);
    files.console = NamedFingerprint{*options.log, fingerprintOf(capture)};
    request.logName = *options.log;
    // A run that failed leaves the indy.dat of the run before it.
    wgindex::tools::requireFinished(*request.log, *options.log);
  }
  wgindex::tools::requireOnGrid(request.records,
                                wgindex::tools::readRunSetting(RUN_DESCRIPTION.name, options.answers, options.answers));
  request.nSub = substrateIndex(options, request.log);
  request.neff = options.neff;
  if (options.neff && !(*options.neff > request.nSub)) {
    throw UsageError("--neff must lie above the substrate index " + std::to_string(request.nSub) + " for a guided mode");
  }
  ReportContext context;
  context.logName = request.logName;
  context.nSub = request.nSub;
  if (request.log) context.lambda = request.log->lambda();
  context.positions = reportedPositions();
  context.neffGiven = options.neff.has_value();
  context.files = files;

  // Without a given neff the level is one of the results, and a refit or a
  // calibration that finds nothing leaves it undetermined; with one, the band
  // is what was asked for, and its failure is the tool's.
  const bool levelSought = !options.neff && request.log;
  RefitResults results;
  const auto failWithReport = [&](const std::string& why) {
    wgindex::tools::writeStandardOutput(reportText(results, context));
    throw FitFailure(why);
  };
  try {
    results.summary = refitRun(request);
  } catch (const FitFailure& e) {
    results.refitFailure = e.what();
    if (!levelSought) failWithReport(e.what());
  }
  CalibrationRequest c;
  if (options.copies > 0) {
    results.calibration = calibration(options, request, results.summary, c);
    if (!results.calibration.guide && !levelSought) {
      failWithReport("the calibration found no guide: " + results.calibration.failure);
    }
  }
  Checks checks;
  if (request.log) {
    results.level = options.neff ? givenLevel(*options.neff - request.nSub) : estimatedLevel(options, request, results, c);
    const ProfileRequest p = profileRequest(request, results, context, options.surface);
    results.profile = indexProfileTable(p);
    checks = surfaceAndSelfCheck(options, c, results, p);
  }
  const std::string profile = results.profile ? profileTableText(results.profile->rows) : std::string();
  if (results.profile) context.files.profileTable = fingerprintOf(profile);
  // refit.json first: where it cannot be written, nothing of the refit is.
  wgindex::tools::writeWholeFile(REFIT_RECORD, reportJson(results, context, checks.members), REFIT_RECORD);
  if (results.profile) wgindex::tools::writeWholeFile(PROFILE_TABLE, profile, PROFILE_TABLE);
  wgindex::tools::writeStandardOutput(reportText(results, context) + checks.report);
}

// The refit works where its run is: every file name it is given or reads is
// the run directory's, as when it runs there.
void enterRunDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::current_path(directory, error);
  if (error) throw InputError("cannot enter the run directory " + directory.string() + ": " + error.message());
}

int refitCommand(const std::vector<std::string>& arguments) {
  const std::optional<RefitOptions> options = parseOptions(arguments);
  if (!options) return 0;
  enterRunDirectory(options->directory);
  refit(*options);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Ceres logs a rank-deficient covariance as an error of its own; the refit
  // says in its own words what it means for the fit.
  FLAGS_minloglevel = google::GLOG_FATAL;
  return wgindex::tools::runTool(TOOL_NAME, argc, argv, refitCommand);
}
