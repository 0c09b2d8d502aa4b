#include "tools/refit/program_runner.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string_view>

#include "numeric/one_based_array.hpp"
#include "runfiles/file_text.hpp"
#include "runfiles/fingerprint.hpp"
#include "runfiles/measured_samples.hpp"
#include "runfiles/run_files.hpp"
#include "tools/common/child_process.hpp"
#include "tools/common/interruption.hpp"
#include "tools/common/output_file.hpp"
#include "tools/refit/input_error.hpp"
#include "tools/refit/prepared_offset.hpp"

namespace wgindex::refit {
namespace {

constexpr int32_t FEWEST_SAMPLES = 4;

// A run of the program takes milliseconds; one that has not ended in this
// time never will.
constexpr std::chrono::seconds RUN_TIME_LIMIT{30};

// Why the program's run in the directory failed; nothing when it ended with
// status 0. Other threads may be running other copies meanwhile.
std::string runIn(const std::string& program, const std::filesystem::path& directory) {
  tools::ChildRun run(program, {}, directory);
  run.input = runfiles::ANSWERS;
  run.output = tools::ChildOutput::fresh(runfiles::CONSOLE_CAPTURE);
  run.error = tools::ChildOutput::fresh("errors.txt");
  run.timeLimit = RUN_TIME_LIMIT;
  return tools::runChild(run).failure();
}

// A fresh directory for one run of the program, removed with everything in
// it when the run is done, or abandoned because the calibration is
// interrupted or fails.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* tmpdir = std::getenv("TMPDIR");
    const bool given = tmpdir != nullptr && *tmpdir != '\0';
    // mkdtemp overwrites the six X in place, so the pattern must be a writable string; afterwards
    // it holds the real path. An empty TMPDIR counts as unset.
    std::string pattern = (std::filesystem::path(given ? tmpdir : "/tmp") / "wgindex-refit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw InputError("cannot make a scratch directory for the calibration's runs in " +
                       (given ? "TMPDIR=" + std::string(tmpdir) : std::string("/tmp")) + ": " + std::strerror(errno));
    }
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal without throwing, as a destructor
    // that may run during unwinding must not throw.
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the directory while the other object still used it.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

RunMeasurement readRunMeasurement(const std::string& answersPath) {
  using namespace runfiles;
  RunMeasurement m;
  m.description = readRunDescription(fileText(RUN_DESCRIPTION.name, RUN_DESCRIPTION.name));
  const int32_t npts = m.description.npts;
  if (npts < FEWEST_SAMPLES || npts > MAX_POINTS) {
    throw InputError("xdat, line 3: a count of " + std::to_string(npts) + " samples");
  }
  m.answers = readRunAnswers(fileText(answersPath, answersPath), m.description.dx, answersPath);
  const std::string dfield = fileText(MEASURED_PROFILE.name, MEASURED_PROFILE.name);
  m.fingerprint = fnv1a64(dfield);
  m.samples = readMeasuredSamples(dfield, npts).values;
  for (std::size_t i = 0; i < m.samples.size(); ++i) {
    if (m.intensities() && m.samples[i] < 0.0f) {
      throw InputError("dfield.dat, sample " + std::to_string(i + 1) + ": a negative intensity");
    }
  }
  if (std::filesystem::exists(PREPARE_RECORD)) {
    const std::string name(PREPARE_RECORD);
    m.noise = preparedNoise(fileText(name, name), m.description);
  }
  return m;
}

ProgramRun runOnSamples(const std::string& program, const RunMeasurement& measurement,
                        const std::vector<double>& samples) {
  tools::throwIfInterrupted();
  // Declared outside the try block, so the directory is still there while the outputs are read and
  // is removed on each way out, by return or exception.
  const ScratchDirectory scratch;
  const std::filesystem::path& directory = scratch.path();
  ProgramRun run;
  try {
    using namespace runfiles;
    std::vector<float> values;
    for (const double v : samples) values.push_back(static_cast<float>(v));
    // The answers are changed in a copy, so the measurement can serve further runs.
    RunAnswers answers = measurement.answers;
    answers.goOn = {0};  // the fit stops at its first question
    const auto writeText = [&directory](std::string_view name, const std::string& text) {
      tools::writeWholeFile(directory / name, text, (directory / name).string());
    };
    writeText(RUN_DESCRIPTION.name, runDescriptionText(measurement.description));
    writeText(MEASURED_PROFILE.name, measuredSamplesText(values));
    writeText(ANSWERS, runAnswersText(answers));
    run.failure = runIn(program, directory);
    // Output is read only after a run that ended with status 0, since a failed one may have left
    // its files partial or absent.
    if (run.failure.empty()) {
      const std::filesystem::path indy = directory / INDEX_PROFILE.name;
      const std::filesystem::path console = directory / CONSOLE_CAPTURE;
      run.records = readIndexProfile(fileText(indy, indy.string()));
      run.log = readConsoleCapture(fileText(console, console.string()), console.string());
    }
  } catch (const std::exception& e) {
    run.failure = e.what();
    // The records may have been read before the console output failed; clearing them keeps a
    // failed run from offering a profile.
    run.records.clear();
  }
  // A signal that ended the run ends the calibration, its directory removed.
  tools::throwIfInterrupted();
  return run;
}

}  // namespace wgindex::refit
