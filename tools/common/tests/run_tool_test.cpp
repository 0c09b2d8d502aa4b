// The one mapping of what a tool throws to its message and exit status.

#include "tools/common/run_tool.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::tools {
namespace {

// Runs small bodies through runTool inside the test process and checks the status it returns and
// what it prints on standard error. The helper builds an argv from strings it holds by value, so
// the pointers stay valid and writable during the call. Since runTool flushes and checks the real
// standard output after a body returns, the last test redirects that descriptor and has to put it
// back.
int run(const ToolBody& body, std::vector<std::string> arguments = {"wgindex-test"}) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  return runTool("wgindex-test", static_cast<int>(argv.size()), argv.data(), body);
}

struct Ending {
  const char* name;
  std::function<void()> fault;  // throws
  int status;
  const char* report;
};

class ToolEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(ToolEnding, GivesItsStatusAndNamesTheTool) {
  ::testing::internal::CaptureStderr();
  const int status = run([](const std::vector<std::string>&) {
    GetParam().fault();
    // Reached only if the fault does not throw; the status 0 then fails the comparison.
    return 0;
  });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().report);
  EXPECT_EQ(status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ToolEnding,
    ::testing::Values(
        Ending{"BadUsage", [] { throw UsageError("--dn is given twice"); }, 2,
               "wgindex-test: --dn is given twice\nTry 'wgindex-test --help'.\n"},
        Ending{"BadInput", [] { throw InputError("xdat line 3: not a count"); }, 1,
               "wgindex-test: xdat line 3: not a count\n"},
        Ending{"LibraryFailure", [] { throw std::invalid_argument("mode solver needs at least three nodes"); }, 1,
               "wgindex-test: mode solver needs at least three nodes\n"},
        Ending{"NoMemory", [] { throw std::bad_alloc(); }, 1, "wgindex-test: not enough memory\n"},
        Ending{"NotAnException", [] { throw 42; }, 1, "wgindex-test: an unexpected failure\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunTool, PassesTheArgumentsAfterTheProgramNameAndTheBodysStatus) {
  std::vector<std::string> seen;
  // The body's 3 differs from the 0, 1 and 2 that runTool's own endings use, so it can only have
  // been passed through.
  const int status = run(
      [&seen](const std::vector<std::string>& arguments) {
        seen = arguments;
        return 3;
      },
      {"wgindex-test", "--log", "console.txt"});
  EXPECT_EQ(status, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"--log", "console.txt"}));
}

TEST(RunTool, AnAnswerThatCannotBeWrittenIsAFailure) {
  const int full = open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  // Text already buffered must go out before the descriptor changes, or it would be lost to
  // /dev/full and cause the failure itself.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(full, STDOUT_FILENO);
  ::testing::internal::CaptureStderr();
  const int status = run([](const std::vector<std::string>&) {
    // This may only fill the buffer, in which case the error first appears at runTool's flush.
    std::fputs("s = 0.1606\n", stdout);
    return 0;
  });
  const std::string report = ::testing::internal::GetCapturedStderr();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(full);
  // The stream's error mark is sticky and runTool tests it, so a later run in this process would
  // fail without this.
  std::clearerr(stdout);
  EXPECT_EQ(status, 1);
  // Only the start is compared, which leaves the system's wording of the reason open.
  EXPECT_EQ(report.rfind("wgindex-test: cannot write standard output", 0), 0u) << report;
}

}  // namespace
}  // namespace wgindex::tools
