// Whole runs of the program on arbitrary bytes. The input is split at the
// first two separators "\x1e\x1e" into xdat, dfield.dat and the console input;
// a part left out (fewer separators) is a file that does not exist, or no
// console input. Each input runs the sanitizer-built program as a child in a
// scratch directory, and the run must end as every run must (run_outcome.hpp)
// within the time limit; any other end aborts with a description, which makes
// libFuzzer keep the input. The child's coverage counters come back through
// shared memory into libFuzzer's extra counters, so the search is guided by the
// coverage of the whole run.

#include <sys/mman.h>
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
#include <stdexcept>
#include <string_view>

#include "fuzz/run_outcome.hpp"
#include "tests/support/child_process.hpp"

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
  fs::path run;  // the child's working directory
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
  fs::create_directory(workspace.run);
  std::atexit(removeWorkspace);

  // Passed to the child, which maps it by number.
  workspace.coverageFd = ::memfd_create("wgindex-coverage", MFD_CLOEXEC);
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
}

// The run as a child, the console input on its standard input and its output
// and error captured, within the time limit: a run that does not end is a
// finding of its own.
wgindex::testing::Ending runTheProgram(const Parts& parts) {
  wgindex::testing::ChildSetup setup;
  setup.argv = {WGINDEX_FUZZ_CHILD};
  setup.directory = workspace.run;
  setup.in = wgindex::testing::Channel::captured(parts.console);
  // The program's own SIGFPE handler reports the floating-point errors; a
  // sanitizer report gets an exit status of its own. The coverage memory is
  // the child's descriptor 3.
  setup.ownEnvironment = false;
  setup.environment = {{"ASAN_OPTIONS", "handle_sigfpe=0:detect_leaks=0:exitcode=86"},
                       {"UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1:exitcode=87"},
                       {"WGINDEX_COVERAGE_FD", "3"}};
  setup.passed = {workspace.coverageFd};
  setup.timeLimit = TIME_LIMIT;
  try {
    const wgindex::testing::Ending ended = wgindex::testing::runChild(setup);
    if (ended.timedOut) fault("the run did not end within the time limit");
    return ended;
  } catch (const std::runtime_error& e) {
    fault(e.what());
  }
}

RunOutcome runProgram(const Parts& parts) {
  prepareRunDirectory(parts);
  std::memset(workspace.coverage, 0, COVERAGE_BYTES);
  const wgindex::testing::Ending ended = runTheProgram(parts);
  std::memcpy(childCoverage, workspace.coverage, COVERAGE_BYTES);

  RunOutcome run;
  run.exited = ended.signal == 0;
  run.status = run.exited ? ended.status : ended.signal;
  run.out = ended.out;
  run.err = ended.err;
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
