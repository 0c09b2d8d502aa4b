// The tools' child processes: endings put in words, the directory and the
// channels as asked and nothing more, a replaced output named only after an
// end by itself, what cannot be started, the signals of an InterruptionGuard
// sent on, and the program beside this one. The children are /bin/sh and
// the programs every system has.

#include "tools/common/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/common/interruption.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::tools {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

ChildRun shell(const std::string& script, const fs::path& directory = ".") {
  return ChildRun("/bin/sh", {"-c", script}, directory);
}

class ChildProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wgindex-child-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // The names in the directory, for what a run left there.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path dir;
};

TEST_F(ChildProcess, PutsEachEndingInWordsNamingTheProgram) {
  struct Case {
    ChildRun run;
    std::string failure;
    int shellStatus;  // a shell's: the status, or 128 + the signal
  };
  ChildRun sleeper("/bin/sleep", {"10"});
  sleeper.timeLimit = std::chrono::seconds(1);
  const Case cases[] = {
      {shell("exit 0"), "", 0},
      {shell("exit 3"), "sh ended with status 3", 3},
      {shell("kill -TERM $$"), "sh was ended by signal 15 (SIGTERM)", 128 + 15},
      {sleeper, "sleep did not end within 1 s", 128 + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    const ChildEnding ending = runChild(c.run);
    EXPECT_EQ(ending.failure(), c.failure);
    EXPECT_EQ(ending.shellStatus(), c.shellStatus);
    EXPECT_EQ(ending.succeeded(), c.failure.empty());
  }
}

TEST_F(ChildProcess, RunsInItsDirectoryWithItsChannelsAsAsked) {
  writeFile(dir / "in.txt", "given\n");
  writeFile(dir / "out.txt", "an earlier run's output, longer than this one's\n");
  ChildRun run = shell("pwd; cat; echo complaint >&2", dir);
  run.input = "in.txt";
  run.output = ChildOutput::fresh("out.txt");
  run.error = ChildOutput::fresh("err.txt");
  ASSERT_TRUE(runChild(run).succeeded());
  EXPECT_EQ(readFile(dir / "out.txt"), fs::canonical(dir).string() + "\ngiven\n");
  EXPECT_EQ(readFile(dir / "err.txt"), "complaint\n");
  EXPECT_EQ(fs::status(dir / "err.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A descriptor opened without close-on-exec, as another thread may hold one,
// stays out of the child.
TEST_F(ChildProcess, PassesNothingButItsThreeChannels) {
  const int held = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(held, 0);
  const int stray = ::fcntl(held, F_DUPFD, 50);
  ::close(held);
  ASSERT_GE(stray, 0);
  const ChildEnding ending = runChild(shell("test ! -e /proc/self/fd/" + std::to_string(stray)));
  ::close(stray);
  EXPECT_TRUE(ending.succeeded()) << "descriptor " << stray << " reached the child";
}

TEST_F(ChildProcess, GivesAReplacedOutputItsNameOnlyWhenTheChildEndedByItself) {
  writeFile(dir / "report.txt", "before\n");
  ChildRun failing = shell("echo after; exit 1", dir);
  failing.output = ChildOutput::replacing("report.txt");
  EXPECT_EQ(runChild(failing).status, 1);
  EXPECT_EQ(readFile(dir / "report.txt"), "after\n");

  ChildRun killed = shell("echo cut; kill -KILL $$", dir);
  killed.output = ChildOutput::replacing("report.txt");
  EXPECT_EQ(runChild(killed).signal, SIGKILL);
  EXPECT_EQ(readFile(dir / "report.txt"), "after\n");
  EXPECT_EQ(names(), std::vector<std::string>{"report.txt"});
}

TEST_F(ChildProcess, SaysWhatCannotBeStartedOrOpened) {
  const auto message = [](const ChildRun& run) {
    try {
      runChild(run);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("started");
  };
  EXPECT_EQ(message(ChildRun("/nonexistent/program")),
            "cannot start /nonexistent/program: No such file or directory");
  ChildRun reading("/bin/cat", {}, dir);
  reading.input = "missing.txt";
  EXPECT_EQ(message(reading), "cannot read " + (dir / "missing.txt").string() + " for cat: No such file or directory");
  ChildRun writing("/bin/cat", {}, dir);
  writing.output = ChildOutput::fresh("none/out.txt");
  EXPECT_EQ(message(writing),
            "cannot write " + (dir / "none/out.txt").string() + " for cat: No such file or directory");
}

// In a death test's process of its own: the guard ends it by the signal. A
// child once started would be killed at once by the signal sent on to it:
// its output file, made before the start, shows whether it was.
TEST_F(ChildProcess, UnderAGuardASignalNotedBeforeTheStartStartsNoChild) {
  EXPECT_EXIT(
      {
        const InterruptionGuard guard;
        std::raise(SIGTERM);
        ChildRun run("/bin/echo", {"started"}, dir);
        run.output = ChildOutput::fresh("out.txt");
        try {
          runChild(run);
        } catch (const Interrupted&) {
        }
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(names().empty());
}

// The child signals this process, as a Ctrl-C reaches both; it would sleep
// for ten seconds more unless the signal is sent on to it. Its replaced
// output keeps what it held.
TEST_F(ChildProcess, UnderAGuardASignalWhileTheChildRunsIsSentOnAndEndsTheCallerAfterIt) {
  writeFile(dir / "report.txt", "before\n");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        const InterruptionGuard guard;
        ChildRun run = shell("echo cut; kill -TERM $PPID; exec sleep 10", dir);
        run.output = ChildOutput::replacing("report.txt");
        try {
          runChild(run);
        } catch (const Interrupted&) {
        }
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(readFile(dir / "report.txt"), "before\n");
  EXPECT_EQ(names(), std::vector<std::string>{"report.txt"});
}

TEST_F(ChildProcess, FindsTheProgramBesideThisOneOrSaysItIsNot) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(programBeside(self.filename().string()), self);
  try {
    programBeside("wgindex-none");
    ADD_FAILURE() << "found wgindex-none";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "wgindex-none is not beside " + self.filename().string() + " (" +
                                         (self.parent_path() / "wgindex-none").string() +
                                         "): build it with the tools");
  }
}

}  // namespace
}  // namespace wgindex::tools
