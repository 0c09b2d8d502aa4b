// wgindex-refit: refits the reconstructed index profile of a wgindex run with
// a free baseline and gives the parameters with their uncertainties (see
// --help).

#include <glog/logging.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runfiles/console_capture.hpp"
#include "runfiles/file_text.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/run_records.hpp"
#include "tools/common/interruption.hpp"
#include "tools/common/one_run.hpp"
#include "tools/common/output_file.hpp"
#include "runfiles/profile_table.hpp"
#include "runfiles/run_description.hpp"
#include "tools/common/run_tool.hpp"
#include "tools/refit/calibration_progress.hpp"
#include "tools/refit/guide_calibration.hpp"
#include "tools/refit/index_profile_table.hpp"
#include "tools/refit/input_error.hpp"
#include "tools/refit/prepared_offset.hpp"
#include "tools/refit/program_runner.hpp"
#include "tools/refit/refit_options.hpp"
#include "tools/refit/refit_report.hpp"
#include "tools/refit/refit_run.hpp"

namespace {

using namespace wgindex::refit;

// The wgindex built beside this tool.
std::string programBesideThisTool() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("wgindex") : (self.parent_path() / "wgindex").string();
}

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

// neff as given, else as the refit's baseline implies. The calibrated guide's
// neff is not taken: where the refit needs a calibration most, on a range of
// the mode's core alone, the calibration's search is the likeliest not to
// settle.
void chooseEffectiveIndex(const RefitOptions& options, const RefitSummary& summary, double nSub, ProfileRequest& p) {
  if (options.neff) {
    p.neff = *options.neff;
    p.neffSource = "given by --neff";
  } else {
    p.neff = nSub + summary.neffMinusNsub.value;
    p.neffSigma = summary.neffMinusNsub.sigma;
    p.neffSource = "the refit's baseline";
  }
}

// The measurement's coordinate, when the run was prepared from a measurement.
void choosePositions(ProfileRequest& p) {
  using namespace wgindex::runfiles;
  if (!std::filesystem::exists(PREPARE_RECORD)) {
    p.xFrom = "is the program's own";
    return;
  }
  const std::string name(PREPARE_RECORD);
  p.xOffset = preparedOffset(fileText(name, name),
                             readRunDescription(fileText(RUN_DESCRIPTION.name, RUN_DESCRIPTION.name)));
  p.xFrom = "in the measurement's coordinate (the offset of " + name + ")";
}

ProfileRequest profileRequest(const RefitOptions& options, const RefitRequest& request, const RefitSummary& summary,
                              std::optional<CalibratedGuide>& calibrated) {
  ProfileRequest p;
  p.records = request.records;
  p.log = *request.log;
  p.logName = request.logName;
  p.nSub = request.nSub;
  chooseEffectiveIndex(options, summary, request.nSub, p);
  choosePositions(p);
  if (calibrated) {
    p.copies = std::move(calibrated->curves);
    p.copiesGuide = {request.nSub, calibrated->dn.value, calibrated->width.value, calibrated->centre.value,
                     options.surface};
    p.copiesNeff = request.nSub + calibrated->neffMinusNsub.value;
  }
  return p;
}

void refit(const RefitOptions& options) {
  RefitRequest request;
  using namespace wgindex::runfiles;
  request.records = readIndexProfile(fileText(INDEX_PROFILE.name, INDEX_PROFILE.name));
  if (options.log) {
    request.log = readConsoleCapture(fileText(*options.log, *options.log), *options.log);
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
  const RefitSummary summary = refitRun(request);

  std::optional<CalibratedGuide> calibrated;
  if (options.copies > 0) {
    CalibrationRequest c;
    c.copies = options.copies;

    c.program = options.program ? *options.program : programBesideThisTool();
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
    // Ctrl-C or SIGTERM waits for the copy's run to end and its scratch
    // directory to go; the tool then dies of it.
    const wgindex::tools::InterruptionGuard scratchRunsRemoved;
    std::optional<CalibrationProgress> progress;
    if (options.progress) {
      progress.emplace();
      c.progress = [&progress](int simulation, int done, int copies) { progress->report(simulation, done, copies); };
    }
    calibrated = calibrateGuide(summary, c);
  }

  ReportContext context;
  context.logName = request.logName;
  context.nSub = request.nSub;
  if (request.log) context.lambda = request.log->lambda();
  std::string report = reportText(summary, context, calibrated);
  std::optional<std::string> profile, profileText;
  if (request.log) {
    const ProfileRequest p = profileRequest(options, request, summary, calibrated);
    const IndexProfileTable table = indexProfileTable(p);
    profileText = wgindex::runfiles::profileTableText(table.rows);
    profile = profileJson(p, table);
    report += profileReport(p, table);
  }
  // refit.json first: where it cannot be written, nothing of the refit is.
  wgindex::tools::writeWholeFile(REFIT_RECORD, reportJson(summary, calibrated, profile), REFIT_RECORD);
  if (profileText) wgindex::tools::writeWholeFile(PROFILE_TABLE, *profileText, PROFILE_TABLE);
  wgindex::tools::writeStandardOutput(report);
}

int refitCommand(const std::vector<std::string>& arguments) {
  const RefitOptions options = parseOptions(arguments);
  if (options.help) {
    wgindex::tools::writeStandardOutput(HELP_TEXT);
  } else {
    refit(options);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Ceres logs a rank-deficient covariance as an error of its own; the refit
  // says in its own words what it means for the fit.
  FLAGS_minloglevel = google::GLOG_FATAL;
  return wgindex::tools::runTool("wgindex-refit", argc, argv, refitCommand);
}
