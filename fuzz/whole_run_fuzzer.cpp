// Whole runs of the program on arbitrary bytes. The input is split at the
// first two separators "\x1e\x1e" into xdat, dfield.dat and the console input;
// a part left out (fewer separators) is a file that does not exist, or no
// console input. Each input runs the sanitizer-built program as a child in a
// scratch directory, and the run must end as every run must (run_outcome.hpp)
// within the time limit; any other end aborts with a description, which makes
// libFuzzer keep the input. The child's coverage counters come back through
// shared memory into libFuzzer's extra counters, so the search is guided by the
// coverage of the whole run.

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz/run_outcome.hpp"

namespace fs = std::filesystem;
using wgindex::fuzzing::RunOutcome;

// Read by libFuzzer after every input as coverage of its own; cleared by it
// before every input.
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t childCoverage[1 << 16];

namespace {

constexpr std::string_view SEPARATOR = "\x1e\x1e";
constexpr auto TIME_LIMIT = std::chrono::seconds(20);
constexpr std::size_t COVERAGE_BYTES = sizeof childCoverage;

struct Parts {
  std::optional<std::string> xdat;
  std::optional<std::string> dfield;
  std::string console;
};

Parts split(std::string_view input) {
  Parts parts;
  const std::size_t first = input.find(SEPARATOR);
  parts.xdat = std::string(input.substr(0, first));
  if (first == std::string_view::npos) return parts;
  input.remove_prefix(first + SEPARATOR.size());
  const std::size_t second = input.find(SEPARATOR);
  parts.dfield = std::string(input.substr(0, second));
  if (second == std::string_view::npos) return parts;
  parts.console = std::string(input.substr(second + SEPARATOR.size()));
  return parts;
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "whole_run_fuzzer: %s\n", what.c_str());
  std::abort();
}

// The scratch directories of this fuzzing process (removed when it exits) and
// the shared coverage memory.
struct Workspace {
  fs::path root;
  fs::path run;      // the child's working directory
  fs::path capture;  // its standard input, output and error
  int coverageFd = -1;
  uint8_t* coverage = nullptr;
};

Workspace workspace;

void removeWorkspace() {
  std::error_code ignored;
  fs::remove_all(workspace.root, ignored);
}

void makeWorkspace() {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "wgindex-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fault("cannot make a scratch directory");
  workspace.root = pattern;
  workspace.run = workspace.root / "run";
  workspace.capture = workspace.root / "capture";
  fs::create_directory(workspace.run);
  fs::create_directory(workspace.capture);
  std::atexit(removeWorkspace);

  // Inherited by the child (no close-on-exec), which maps it by number.
  workspace.coverageFd = ::memfd_create("wgindex-coverage", 0);
  if (workspace.coverageFd < 0 || ::ftruncate(workspace.coverageFd, COVERAGE_BYTES) != 0) {
    fault("cannot make the shared coverage memory");
  }
  void* map =
      ::mmap(nullptr, COVERAGE_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, workspace.coverageFd, 0);
  if (map == MAP_FAILED) fault("cannot map the shared coverage memory");
  workspace.coverage = static_cast<uint8_t*>(map);
}

void prepareRunDirectory(const Parts& parts) {
  for (const auto& entry : fs::directory_iterator(workspace.run)) fs::remove_all(entry.path());
  if (parts.xdat) writeFile(workspace.run / "xdat", *parts.xdat);
  if (parts.dfield) writeFile(workspace.run / "dfield.dat", *parts.dfield);
  writeFile(workspace.capture / "in", parts.console);
}

pid_t startChild() {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string in = (workspace.capture / "in").string();
  const std::string out = (workspace.capture / "out").string();
  const std::string err = (workspace.capture / "err").string();
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, workspace.run.c_str());

  // The program's own SIGFPE handler reports the floating-point errors; a
  // sanitizer report gets an exit status of its own.
  const std::string coverageFd = "WGINDEX_COVERAGE_FD=" + std::to_string(workspace.coverageFd);
  char asan[] = "ASAN_OPTIONS=handle_sigfpe=0:detect_leaks=0:exitcode=86";
  char ubsan[] = "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=87";
  char* environment[] = {asan, ubsan, const_cast<char*>(coverageFd.c_str()), nullptr};
  char program[] = WGINDEX_FUZZ_CHILD;
  char* arguments[] = {program, nullptr};

  pid_t child = -1;
  const int error = posix_spawn(&child, program, &actions, nullptr, arguments, environment);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) fault("cannot start the program: " + std::string(std::strerror(error)));
  return child;
}

// Waits for the child within the time limit; a run that does not end is a
// finding of its own.
int waitForChild(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + TIME_LIMIT;
  auto pause = std::chrono::microseconds(20);
  for (;;) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return status;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      fault("the run did not end within the time limit");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
}

RunOutcome runProgram(const Parts& parts) {
  prepareRunDirectory(parts);
  std::memset(workspace.coverage, 0, COVERAGE_BYTES);
  const int status = waitForChild(startChild());
  std::memcpy(childCoverage, workspace.coverage, COVERAGE_BYTES);

  RunOutcome run;
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  run.out = readFile(workspace.capture / "out");
  run.err = readFile(workspace.capture / "err");
  run.xdatGiven = parts.xdat;
  run.dfieldGiven = parts.dfield;
  for (const auto& entry : fs::directory_iterator(workspace.run)) {
    run.filesAfter.emplace_back(entry.path().filename().string(), readFile(entry.path()));
  }
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  makeWorkspace();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Parts parts = split({reinterpret_cast<const char*>(data), size});
  const RunOutcome run = runProgram(parts);
  if (const std::string fault = wgindex::fuzzing::judgeRun(run); !fault.empty()) {
    std::fprintf(stderr, "whole_run_fuzzer: %s\n--- exit status %d, standard error:\n%s\n---\n",
                 fault.c_str(), run.status, run.err.substr(0, 4000).c_str());
    std::abort();
  }
  return 0;
}
