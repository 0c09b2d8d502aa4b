#include "tools/refit/program_runner.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "tools/refit/input_error.hpp"

namespace wgindex::refit {
namespace {

// The fit asks whether to go on after every 100th of at most 1001 pattern
// moves: eleven questions at most.
constexpr int MOST_QUESTIONS = 11;

void writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw InputError(file.string() + ": cannot be written");
}

std::string samplesText(const std::vector<double>& samples) {
  std::string text;
  char value[32];
  for (const double v : samples) {
    // Nine significant digits read back as the same 32-bit value.
    std::snprintf(value, sizeof value, "%.9g\n", static_cast<double>(static_cast<float>(v)));
    text += value;
  }
  return text;
}

// The exit status, or −1 when the program could not be started or ended by a
// signal.
int runIn(const std::string& program, const std::filesystem::path& directory) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    const int in = ::open("answers.txt", O_RDONLY);
    const int out = ::open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

ProgramRun runOnSamples(const std::string& program, const RunMeasurement& measurement,
                        const std::vector<double>& samples) {
  const std::filesystem::path directory = scratchDirectory();
  ProgramRun run;
  try {
    std::string answers = measurement.reconstructionAnswers;
    for (int q = 0; q < MOST_QUESTIONS; ++q) answers += "0\n";
    writeText(directory / "xdat", measurement.xdat);
    writeText(directory / "dfield.dat", samplesText(samples));
    writeText(directory / "answers.txt", answers);
    const int status = runIn(program, directory);
    if (status == 0) {
      run.records = readIndyFile((directory / "indy.dat").string());
      run.log = readConsoleLog((directory / "console.txt").string());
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
