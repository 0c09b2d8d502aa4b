// What happens around the companion tools, shown on the built tools as child
// processes in a run directory made by the program: values out of all
// proportion, a directory or a device where a file is expected, an unusable
// TMPDIR, standard output or a written file on a full disk, the files of a
// failed run beside those of a good one, --output naming a file of the run,
// and a signal during the calibration. After each, the tool ended with its
// status (or its signal), the message names what failed, the run's files hold
// the bytes they held, and no scratch directory or part-written file is left.
// Every child has a time limit, so a tool that would hang fails instead.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.hpp"

namespace wgindex::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

const fs::path EXAMPLE = fs::path(WGINDEX_SOURCE_DIR) / "examples" / "buried-crystal";
constexpr unsigned TIME_LIMIT_SECONDS = 10;
// A tool refuses what it cannot take at once: the advisor on values out of
// all proportion used to run for ever.
constexpr auto PROMPTLY = std::chrono::seconds(1);

struct Launch {
  std::vector<std::string> argv;
  std::string out = "";                    // standard output to this file; empty: a file of the test
  std::map<std::string, std::string> env;  // set in the child
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

struct Ending {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  std::string out, err;
  steady_clock::duration took{};
};

// A tool as a child process in `dir`, standard input from /dev/null.
class Tool {
 public:
  Tool(const fs::path& dir, const Launch& launch) : capture_(makeScratchDirectory()) {
    const fs::path out = launch.out.empty() ? capture_ / "out" : fs::path(launch.out);
    const fs::path err = capture_ / "err";
    start_ = steady_clock::now();
    pid_ = ::fork();
    if (pid_ != 0) return;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE}) ::signal(s, SIG_DFL);
    ::alarm(TIME_LIMIT_SECONDS);
    const rlimit size = {launch.fileSizeLimit, launch.fileSizeLimit};
    for (const auto& [name, value] : launch.env) ::setenv(name.c_str(), value.c_str(), 1);
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || ::chdir(dir.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(125);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::close_range(3, ~0U, 0);
    std::vector<std::string> copies = launch.argv;
    std::vector<char*> pointers;
    for (auto& a : copies) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    ::_exit(126);
  }
  ~Tool() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(capture_);
  }
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  void send(int signal) const { ::kill(pid_, signal); }

  Ending end() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    Ending e;
    e.took = steady_clock::now() - start_;
    if (WIFEXITED(status)) e.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    e.out = readFile(capture_ / "out");
    e.err = readFile(capture_ / "err");
    return e;
  }

 private:
  fs::path capture_;
  pid_t pid_ = -1;
  steady_clock::time_point start_;
};

Ending run(const fs::path& dir, const Launch& launch) { return Tool(dir, launch).end(); }

// The names and bytes of the regular files in a directory.
std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}

// A run of the program on the shipped buried guide (200 intensity samples, a
// grid of a fifth of the spacing, the range 387 to 603), in a directory with a
// private TMPDIR beside it.
class ToolFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"xdat", "dfield.dat", "answers.txt"}) fs::copy_file(EXAMPLE / name, dir / name);
    runTheProgram();
    ASSERT_TRUE(readFile(dir / "console.txt").ends_with("Stop - Program terminated.\r\n\r\n"));
    fs::create_directory(tmp);
  }
  void TearDown() override {
    fs::remove_all(dir);
    fs::remove_all(tmp);
  }

  void runTheProgram() {
    const ProgramResult r = runProgram(dir, readFile(dir / "answers.txt"));
    writeFile(dir / "console.txt", r.out);
    lastRunStatus = r.status;
  }

  Launch tool(const char* program, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), program);
    Launch launch;
    launch.argv = arguments;
    launch.env["TMPDIR"] = tmp.string();
    return launch;
  }

  // What the tool left: nothing in its TMPDIR, no part of a file beside the
  // run's (a name beginning with a dot).
  void expectNothingLeft() const {
    EXPECT_TRUE(fs::is_empty(tmp)) << listDirectory(tmp).front();
    for (const std::string& name : listDirectory(dir)) EXPECT_NE(name.front(), '.') << name;
  }

  fs::path dir = makeScratchDirectory();
  fs::path tmp = dir.string() + "-tmp";
  int lastRunStatus = -1;
};

// A fault made in the run directory, the tool run there, and how it must end.
struct Fault {
  const char* name;
  std::function<void(const fs::path& dir, const fs::path& tmp, Launch& launch)> make;
  const char* program;
  std::vector<std::string> arguments;
  int status;
  std::string message;  // a part of standard error
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

void replaceLine(const fs::path& file, int line, const std::string& text) {
  std::string bytes = readFile(file);
  std::size_t start = 0;
  for (int k = 1; k < line; ++k) start = bytes.find('\n', start) + 1;
  bytes.replace(start, bytes.find('\n', start) - start, text);
  writeFile(file, bytes);
}

void replaceByDirectory(const fs::path& file) {
  fs::remove(file);
  fs::create_directory(file);
}

void replaceByLink(const fs::path& file, const fs::path& target) {
  fs::remove(file);
  fs::create_symlink(target, file);
}

const auto NOTHING = [](const fs::path&, const fs::path&, Launch&) {};

const Fault FAULTS[] = {
    // Values out of all proportion: each used to keep the advisor's smoothing
    // going for ever.
    {"AdviseOnATinySpacing", [](auto& d, auto&, auto&) { replaceLine(d / "xdat", 1, "1e-7"); },
     WGINDEX_ADVISE_PROGRAM, {}, 1, "ends in an overflow, where a run ends with M6104"},
    {"AdviseOnAHugeSample", [](auto& d, auto&, auto&) { replaceLine(d / "dfield.dat", 50, "1e30"); },
     WGINDEX_ADVISE_PROGRAM, {}, 1, "ends in an overflow, where a run ends with M6104"},
    {"AdviseOnNotANumber", [](auto& d, auto&, auto&) { replaceLine(d / "dfield.dat", 50, "NaN"); },
     WGINDEX_ADVISE_PROGRAM, {}, 1, "dfield.dat line 50: sample 50 of the 200"},
    {"AdviseOnAnInfiniteSpacing", [](auto& d, auto&, auto&) { replaceLine(d / "xdat", 1, "inf"); },
     WGINDEX_ADVISE_PROGRAM, {}, 1, "xdat line 1: the sample spacing (line 1) cannot be read"},
    {"RefitOnNotANumber", [](auto& d, auto&, auto&) { replaceLine(d / "indy.dat", 3, "  nan  1.0  2.0\r"); },
     WGINDEX_REFIT_PROGRAM, {"--nsub", "2.2"}, 1, "indy.dat line 3: expected 3 numbers"},
    // A directory, a device or a FIFO where a file is expected; a file larger
    // than any a run makes.
    {"AdviseOnADirectory", [](auto& d, auto&, auto&) { replaceByDirectory(d / "dfield.dat"); },
     WGINDEX_ADVISE_PROGRAM, {}, 1, "cannot read dfield.dat: Is a directory"},
    {"AdviseOnADevice", [](auto& d, auto&, auto&) { replaceByLink(d / "dfield.dat", "/dev/zero"); },
     WGINDEX_ADVISE_PROGRAM, {}, 1, "cannot read dfield.dat: not a regular file (a character device)"},
    {"AdviseOnAFifoWithoutWriter",
     [](auto& d, auto&, auto&) {
       fs::remove(d / "dfield.dat");
       ::mkfifo((d / "dfield.dat").c_str(), 0600);
     },
     WGINDEX_ADVISE_PROGRAM, {}, 1, "cannot read dfield.dat: not a regular file (a FIFO)"},
    {"RefitOnADirectory", [](auto& d, auto&, auto&) { replaceByDirectory(d / "indy.dat"); },
     WGINDEX_REFIT_PROGRAM, {"--nsub", "2.2"}, 1, "cannot read indy.dat: Is a directory"},
    {"RefitOnAConsoleThatIsADirectory", [](auto& d, auto&, auto&) { fs::create_directory(d / "log"); },
     WGINDEX_REFIT_PROGRAM, {"--log", "log"}, 1, "cannot read log: Is a directory"},
    {"RefitOnAConsoleThatNeverEnds", NOTHING, WGINDEX_REFIT_PROGRAM, {"--log", "/dev/zero"}, 1,
     "cannot read /dev/zero: not a regular file (a character device)"},
    {"PlotOnAConsoleThatNeverEnds", NOTHING, WGINDEX_PLOT_PROGRAM, {"--log", "/dev/zero"}, 1,
     "cannot read /dev/zero: not a regular file (a character device)"},
    {"RefitOnAFileLargerThanAnyRunMakes",
     [](auto& d, auto&, auto&) { fs::resize_file(d / "indy.dat", (std::uintmax_t{64} << 20) + 1); },
     WGINDEX_REFIT_PROGRAM, {"--nsub", "2.2"}, 1, "cannot read indy.dat: larger than 64 MiB"},
    // The calibration's scratch directories where none can be made.
    {"CalibrateWithoutTmpdir", [](auto&, auto&, Launch& l) { l.env["TMPDIR"] = "/nonexistent"; },
     WGINDEX_REFIT_PROGRAM, {"--log", "console.txt", "--calibrate", "2"}, 1,
     "cannot make a scratch directory for the calibration's runs in TMPDIR=/nonexistent: No such file or directory"},
    {"CalibrateWithTmpdirAFile", [](auto& d, auto&, Launch& l) { l.env["TMPDIR"] = (d / "xdat").string(); },
     WGINDEX_REFIT_PROGRAM, {"--log", "console.txt", "--calibrate", "2"}, 1, "/xdat: Not a directory"},
    {"CalibrateWithAProgramThatIsNone", NOTHING, WGINDEX_REFIT_PROGRAM,
     {"--log", "console.txt", "--calibrate", "2", "--program", "/dev/zero"}, 1,
     "cannot run /dev/zero for the calibration: not an executable file"},
    // Output that cannot be written.
    {"AdviseHelpToAFullDisk", [](auto&, auto&, Launch& l) { l.out = "/dev/full"; }, WGINDEX_ADVISE_PROGRAM,
     {"--help"}, 1, "cannot write standard output: No space left on device"},
    {"AdviceToAFullDisk", [](auto&, auto&, Launch& l) { l.out = "/dev/full"; }, WGINDEX_ADVISE_PROGRAM, {}, 1,
     "cannot write standard output: No space left on device"},
    {"RefitHelpToAFullDisk", [](auto&, auto&, Launch& l) { l.out = "/dev/full"; }, WGINDEX_REFIT_PROGRAM,
     {"--help"}, 1, "cannot write standard output: No space left on device"},
    {"PlotHelpToAFullDisk", [](auto&, auto&, Launch& l) { l.out = "/dev/full"; }, WGINDEX_PLOT_PROGRAM,
     {"--help"}, 1, "cannot write standard output: No space left on device"},
    {"SynthHelpToAFullDisk", [](auto&, auto&, Launch& l) { l.out = "/dev/full"; }, WGINDEX_SYNTH_PROGRAM,
     {"--help"}, 1, "cannot write standard output: No space left on device"},
    {"ProgramHelpToAFullDisk", [](auto&, auto&, Launch& l) { l.out = "/dev/full"; }, WGINDEX_PROGRAM, {"--help"},
     1, "wgindex: cannot write standard output: No space left on device"},
    {"RefitJsonOverAFileSizeLimit",
     [](auto& d, auto&, Launch& l) {
       writeFile(d / "refit.json", "{}\n");
       l.fileSizeLimit = 100;
     },
     WGINDEX_REFIT_PROGRAM, {"--log", "console.txt"}, 1, "cannot write refit.json: File too large"},
    {"RefitJsonToAFullDisk", [](auto& d, auto&, auto&) { fs::create_symlink("/dev/full", d / "refit.json"); },
     WGINDEX_REFIT_PROGRAM, {"--log", "console.txt"}, 1, "cannot write refit.json: No space left on device"},
    {"PictureOverAFileSizeLimit", [](auto&, auto&, Launch& l) { l.fileSizeLimit = 1000; }, WGINDEX_PLOT_PROGRAM,
     {"--log", "console.txt"}, 1, "cannot write ./profile.svg: File too large"},
    {"SynthesisToAFullDisk",
     [](auto& d, auto&, auto&) {
       fs::create_directory(d / "synthetic");
       fs::create_symlink("/dev/full", d / "synthetic" / "xdat");
     },
     WGINDEX_SYNTH_PROGRAM,
     {"synthetic", "--lambda", "0.633", "--nsub", "2.2", "--dn", "0.01", "--width", "5", "--centre", "20", "--dx",
      "0.2", "--npts", "200"},
     1, "cannot write synthetic/xdat: No space left on device"},
    // --output naming a file of the run.
    {"PictureOverTheIndexProfile", NOTHING, WGINDEX_PLOT_PROGRAM, {"--output", "indy.dat"}, 2,
     "--output ./indy.dat is indy.dat, a file of the run"},
    {"PictureOverTheAnswers", NOTHING, WGINDEX_PLOT_PROGRAM, {"--output", "answers.txt"}, 2,
     "is answers.txt, a file of the run"},
    {"PictureThroughALinkToTheMeasurement",
     [](auto& d, auto&, auto&) { fs::create_symlink("dfield.dat", d / "picture.svg"); }, WGINDEX_PLOT_PROGRAM,
     {"--output", "picture.svg"}, 2, "is the same file as ./dfield.dat, a file of the run"},
    {"PictureOverTheConsoleGiven",
     [](auto& d, auto&, auto&) { fs::copy_file(d / "console.txt", d / "log.txt"); }, WGINDEX_PLOT_PROGRAM,
     {"--log", "log.txt", "--output", "log.txt"}, 2, "is the same file as log.txt, a file of the run"},
};

class EachFault : public ToolFaults, public ::testing::WithParamInterface<Fault> {};

TEST_P(EachFault, EndsWithItsStatusNamesWhatFailedAndLeavesTheRunAsItWas) {
  const Fault& fault = GetParam();
  Launch launch = tool(fault.program, fault.arguments);
  fault.make(dir, tmp, launch);
  const auto before = contents(dir);
  const Ending e = run(dir, launch);
  EXPECT_EQ(e.signal, 0) << "ended by a signal (" << TIME_LIMIT_SECONDS << " s limit: SIGALRM)";
  EXPECT_EQ(e.status, fault.status) << e.err;
  EXPECT_NE(e.err.find(fault.message), std::string::npos) << e.err;
  EXPECT_LT(e.took, PROMPTLY);
  EXPECT_EQ(contents(dir), before) << "a file of the run changed, or one was added";
  expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Matrix, EachFault, ::testing::ValuesIn(FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that fails leaves the outputs it had not reached as the run before it
// wrote them: the new dfiel.dat and splin.dat beside the good run's indy.dat.
TEST_F(ToolFaults, TheFilesOfAFailedRunBesideAGoodOneAreRefusedNamingTheFileThatDoesNotBelong) {
  // Another increment and range, and "Y" at the fit's first go-on question:
  // the run ends there with F6101, before indy.dat.
  writeFile(dir / "answers.txt", "1\n0\n0.05\n300\n480\nY\n");
  runTheProgram();
  ASSERT_EQ(lastRunStatus, 1);
  const std::string good = readFile(EXAMPLE / "answers.txt");
  const struct {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    std::string answers;  // in answers.txt when the tool runs
    std::string message;
  } cases[] = {
      {"plot with the console", WGINDEX_PLOT_PROGRAM, {"--log", "console.txt"}, "", "console.txt: the run did not finish"},
      {"plot without it", WGINDEX_PLOT_PROGRAM, {}, "",
       "indy.dat holds 217 points, but the range 300 to 480 of answers.txt has 181"},
      {"plot with the good run's answers", WGINDEX_PLOT_PROGRAM, {}, good,
       "splin.dat line 1: the position 0.25 is not that of grid point 1, 0.24 (the increment 0.04 of answers.txt)"},
      {"refit with the console", WGINDEX_REFIT_PROGRAM, {"--log", "console.txt"}, "",
       "console.txt: the run did not finish"},
      {"refit without it", WGINDEX_REFIT_PROGRAM, {"--nsub", "2.2"}, "",
       "indy.dat holds 217 points, but the range 300 to 480 of answers.txt has 181"},
  };
  const std::string failed = readFile(dir / "answers.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "answers.txt", c.answers.empty() ? failed : c.answers);
    const auto before = contents(dir);
    const Ending e = run(dir, tool(c.program, c.arguments));
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
    EXPECT_EQ(contents(dir), before);
  }
  expectNothingLeft();
}

// The calibration runs the program some hundred times, each in a scratch
// directory of its own; a signal waits until the current one is gone.
TEST_F(ToolFaults, ASignalDuringTheCalibrationRemovesItsScratchDirectoriesAndEndsTheToolByIt) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const auto before = contents(dir);
    Tool refit(dir, tool(WGINDEX_REFIT_PROGRAM, {"--log", "console.txt", "--calibrate", "50"}));
    // Under way once its first scratch directory shows.
    const auto deadline = steady_clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
    while (fs::is_empty(tmp) && steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(fs::is_empty(tmp)) << "the calibration never started";
    refit.send(signal);
    const Ending e = refit.end();
    EXPECT_EQ(e.signal, signal) << "status " << e.status << ": " << e.err;
    EXPECT_EQ(contents(dir), before);
    expectNothingLeft();
  }
}

}  // namespace
}  // namespace wgindex::testing
