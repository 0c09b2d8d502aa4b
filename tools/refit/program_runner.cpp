#include "tools/refit/program_runner.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <string_view>

#include "numeric/one_based_array.hpp"
#include "runfiles/file_text.hpp"
#include "runfiles/measured_samples.hpp"
#include "runfiles/run_files.hpp"
#include "tools/common/output_file.hpp"
#include "tools/refit/input_error.hpp"

namespace wgindex::refit {
namespace {

constexpr int32_t FEWEST_SAMPLES = 4;

// FNV-1a, 64 bits.
uint64_t fingerprintOf(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The exit status, or −1 when the program could not be started or ended by a
// signal.
int runIn(const std::string& program, const std::filesystem::path& directory) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    const int in = ::open(std::string(runfiles::ANSWERS).c_str(), O_RDONLY);
    const int out = ::open(std::string(runfiles::CONSOLE_CAPTURE).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::filesystem::path scratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wgindex-refit-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw InputError("cannot create a scratch directory " + pattern);
  return pattern;
}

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
  m.fingerprint = fingerprintOf(dfield);
  m.samples = readMeasuredSamples(dfield, npts).values;
  for (std::size_t i = 0; i < m.samples.size(); ++i) {
    if (m.intensities() && m.samples[i] < 0.0f) {
      throw InputError("dfield.dat, sample " + std::to_string(i + 1) + ": a negative intensity");
    }
  }
  return m;
}

ProgramRun runOnSamples(const std::string& program, const RunMeasurement& measurement,
                        const std::vector<double>& samples) {
  const std::filesystem::path directory = scratchDirectory();
  ProgramRun run;
  try {
    using namespace runfiles;
    std::vector<float> values;
    for (const double v : samples) values.push_back(static_cast<float>(v));
    RunAnswers answers = measurement.answers;
    answers.goOn = {0};  // the fit stops at its first question
    const auto writeText = [&directory](std::string_view name, const std::string& text) {
      tools::writeWholeFile(directory / name, text, (directory / name).string());
    };
    writeText(RUN_DESCRIPTION.name, runDescriptionText(measurement.description));
    writeText(MEASURED_PROFILE.name, measuredSamplesText(values));
    writeText(ANSWERS, runAnswersText(answers));
    const int status = runIn(program, directory);
    if (status == 0) {
      const std::filesystem::path indy = directory / INDEX_PROFILE.name;
      const std::filesystem::path console = directory / CONSOLE_CAPTURE;
      run.records = readIndexProfile(fileText(indy, indy.string()));
      run.log = readConsoleCapture(fileText(console, console.string()), console.string());
    } else {
      run.failure = program + (status < 0 ? " could not be run" : " ended with status " + std::to_string(status));
    }
  } catch (const std::exception& e) {
    run.failure = e.what();
    run.records.clear();
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return run;
}

}  // namespace wgindex::refit
