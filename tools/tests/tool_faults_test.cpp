// What happens around the companion tools, shown on the built tools as child
// processes in a run directory made by the program: values out of all
// proportion, a directory or a device where a file is expected, an unusable
// TMPDIR, standard output or a written file on a full disk, the files of a
// failed run beside those of a good one, --output naming a file of the run,
// and a signal during the calibration. And around the tools that make a run
// directory from a measurement, wgindex-prepare and wgindex-analyse: damaged
// and absurd sources, absurd options, a full disk, a reader gone, an
// existing DIR and signals (during a step, and between two). After each, the tool ended with its status (or
// its signal), the message names what failed, every input holds the bytes it
// held, no DIR is left after a failure, and no scratch directory or
// part-written file is left. Every child has a time limit, so a tool that
// would hang fails instead.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/run_program.hpp"

namespace wgindex::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

const fs::path EXAMPLE = fs::path(WGINDEX_SOURCE_DIR) / "examples" / "buried-crystal";
constexpr std::chrono::seconds TIME_LIMIT{10};
// A tool refuses what it cannot take at once: the advisor on values out of
// all proportion used to run for ever.
constexpr auto PROMPTLY = std::chrono::seconds(1);

struct Launch {
  std::vector<std::string> argv;
  std::string out = "";                    // standard output to this file; empty: captured by the test
  std::map<std::string, std::string> env;  // set in the child
  rlim_t fileSizeLimit = RLIM_INFINITY;
  bool outToAPipeWithoutReader = false;    // instead: a pipe whose reading end is closed
};

// A tool as a child process in `dir`, standard input from /dev/null, within
// the time limit.
ChildSetup toolIn(const fs::path& dir, const Launch& launch) {
  ChildSetup setup;
  setup.argv = launch.argv;
  setup.directory = dir;
  setup.in = Channel::file("/dev/null", O_RDONLY);
  if (!launch.out.empty()) setup.out = Channel::file(launch.out, O_WRONLY | O_CREAT | O_TRUNC);
  if (launch.outToAPipeWithoutReader) setup.out = Channel::readerGone();
  setup.environment = launch.env;
  setup.fileSizeLimit = launch.fileSizeLimit;
  setup.timeLimit = TIME_LIMIT;
  return setup;
}

Ending run(const fs::path& dir, const Launch& launch) { return runChild(toolIn(dir, launch)); }

// Waits until `shows` holds, for at most the children's time limit.
bool waitUntil(const std::function<bool()>& shows) {
  const auto deadline = steady_clock::now() + TIME_LIMIT;
  while (!shows() && steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return shows();
}

// Every entry below a directory: its path and, for a regular file, its
// bytes; for anything else its kind.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).string();
    entries[name] = entry.is_symlink()        ? "-> " + fs::read_symlink(entry.path()).string()
                    : entry.is_regular_file() ? readFile(entry.path())
                    : entry.is_directory()    ? "(directory)"
                                              : "(special file)";
  }
  return entries;
}

// A scratch directory for a tool to work in, with a private TMPDIR beside it.
class ScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(tmp); }
  void TearDown() override {
    fs::remove_all(dir);
    fs::remove_all(tmp);
  }

  Launch tool(const char* program, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), program);
    Launch launch;
    launch.argv = arguments;
    launch.env["TMPDIR"] = tmp.string();
    return launch;
  }

  // What the tool left: nothing in its TMPDIR, no part of a file and no
  // staging directory (a name beginning with a dot) anywhere below.
  void expectNothingLeft() const {
    EXPECT_TRUE(fs::is_empty(tmp)) << listDirectory(tmp).front();
    for (const auto& [name, bytes] : snapshot(dir)) EXPECT_NE(fs::path(name).filename().string().front(), '.') << name;
  }

  fs::path dir = makeScratchDirectory();
  fs::path tmp = dir.string() + "-tmp";
};

// A run of the program on the shipped buried guide (200 intensity samples, a
// grid of a fifth of the spacing, the range 387 to 603) in the scratch
// directory.
class ToolFaults : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    for (const char* name : {"xdat", "dfield.dat", "answers.txt"}) fs::copy_file(EXAMPLE / name, dir / name);
    runTheProgram();
    ASSERT_TRUE(readFile(dir / "console.txt").ends_with("Stop - Program terminated.\r\n\r\n"));
  }

  void runTheProgram() {
    const ProgramResult r = runProgram(dir, readFile(dir / "answers.txt"));
    writeFile(dir / "console.txt", r.out);
    lastRunStatus = r.status;
  }

  int lastRunStatus = -1;
};

// A fault made in the run directory, the tool run there, and how it must end.
struct Fault {
  const char* name;
  std::function<void(const fs::path& dir, const fs::path& tmp, Launch& launch)> make;
  const char* program;
  std::vector<std::string> arguments;
  int status;
  std::string message;       // a part of standard error
  bool inTheReport = false;  // a part of standard output instead: the check's report
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

void replaceLine(const fs::path& file, int line, const std::string& text) {
  std::string bytes = readFile(file);
  std::size_t start = 0;
  for (int k = 1; k < line; ++k) start = bytes.find('\n', start) + 1;
  bytes.replace(start, bytes.find('\n', start) - start, text);
  writeFile(file, bytes);
}

// Every value of a file of one value per line, times the factor.
void scaleSamples(const fs::path& file, double factor) {
  std::istringstream values(readFile(file));
  std::string scaled;
  char text[32];
  for (double v; values >> v;) {
    std::snprintf(text, sizeof text, "%.9g\n", v * factor);
    scaled += text;
  }
  writeFile(file, scaled);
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
    // Values a run cannot hold (runfiles/run_range.hpp), named where they
    // stand; the shipped guide's brightest sample, 1, is line 100.
    {"CheckASpacingOfTwentyDecades", [](auto& d, auto&, auto&) { replaceLine(d / "xdat", 1, "1e20"); },
     WGINDEX_ADVISE_PROGRAM, {"--check"}, 1, "xdat lines 1, 3, 4 and 5: 200 samples 1e+20 um apart", true},
    {"CheckAWavelengthThatOverflowsTheDivisor", [](auto& d, auto&, auto&) { replaceLine(d / "xdat", 4, "1e-20"); },
     WGINDEX_ADVISE_PROGRAM, {"--check"}, 1,
     "xdat lines 4 and 5: the wavelength 1e-20 um and the substrate index 2.2 make the reconstruction's divisor", true},
    {"CheckSamplesTooFaint", [](auto& d, auto&, auto&) { scaleSamples(d / "dfield.dat", 1e-12); },
     WGINDEX_ADVISE_PROGRAM, {"--check"}, 1, "dfield.dat line 100: the brightest sample, 1e-12", true},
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
  const auto before = snapshot(dir);
  const Ending e = run(dir, launch);
  EXPECT_EQ(e.signal, 0) << (e.timedOut ? "killed at the time limit" : "ended by a signal");
  EXPECT_EQ(e.status, fault.status) << e.err;
  const std::string& said = fault.inTheReport ? e.out : e.err;
  EXPECT_NE(said.find(fault.message), std::string::npos) << said;
  EXPECT_LT(e.took, PROMPTLY);
  EXPECT_EQ(snapshot(dir), before) << "a file of the run changed, or one was added";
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
    const auto before = snapshot(dir);
    const Ending e = run(dir, tool(c.program, c.arguments));
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
    EXPECT_EQ(snapshot(dir), before);
  }
  expectNothingLeft();
}

// The calibration runs the program some hundred times, each in a scratch
// directory of its own; a signal waits until the current one is gone.
TEST_F(ToolFaults, ASignalDuringTheCalibrationRemovesItsScratchDirectoriesAndEndsTheToolByIt) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const auto before = snapshot(dir);
    Child refit(toolIn(dir, tool(WGINDEX_REFIT_PROGRAM, {"--log", "console.txt", "--calibrate", "50"})));
    // Under way once its first scratch directory shows.
    ASSERT_TRUE(waitUntil([&] { return !fs::is_empty(tmp); })) << "the calibration never started";
    refit.send(signal);
    const Ending e = refit.finish();
    EXPECT_EQ(e.signal, signal) << "status " << e.status << ": " << e.err;
    EXPECT_EQ(snapshot(dir), before);
    expectNothingLeft();
  }
}


#if defined(WGINDEX_PREPARE_PROGRAM)

// wgindex-prepare and wgindex-analyse make the run directory "run" from a
// source in a directory of their own: the shipped camera frame (128 x 400
// pixels of 3.45 um behind a 40x objective), or a line scan written here.
const fs::path CAMERA_FRAME = fs::path(WGINDEX_SOURCE_DIR) / "examples" / "camera-buried-crystal" / "frame.tif";
const std::vector<std::string> FRAME_OPTIONS = {"frame.tif", "run", "--lambda", "0.633", "--nsub", "2.2",
                                                "--pixel", "3.45", "--magnification", "40"};
const std::vector<std::string> SCAN_OPTIONS = {"scan.csv", "run", "--lambda", "0.633", "--nsub", "2.2"};

// A line scan of a Gaussian mode on a background of a hundredth of its peak:
// row k (file line k + 2) at `step` k um holds the intensity scale (0.01 +
// exp(-((k - rows / 2) / (rows / 15))^2)). Of 120 rows the brightest is
// k = 60, line 62.
void writeScan(const fs::path& file, int rows, double step, double scale) {
  std::string text = "x_um,intensity\n";
  char row[80];
  for (int k = 0; k < rows; ++k) {
    const double fromPeak = (k - rows / 2.0) / (rows / 15.0);
    std::snprintf(row, sizeof row, "%.17g,%.17g\n", step * k, scale * (0.01 + std::exp(-fromPeak * fromPeak)));
    text += row;
  }
  writeFile(file, text);
}

class MeasurementFaults : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    fs::copy_file(CAMERA_FRAME, dir / "frame.tif");
    writeScan(dir / "scan.csv", 120, 0.5, 1000.0);
  }
};

struct MeasurementFault {
  const char* name;
  std::function<void(const fs::path& dir, Launch& launch)> make;
  const char* program;
  std::vector<std::string> arguments;
  int status;   // -1: ended by a signal
  int signal;   // the signal that ended it, or 0
  std::string message;  // a part of standard error
};

void PrintTo(const MeasurementFault& fault, std::ostream* out) { *out << fault.name; }

const auto AS_IS = [](const fs::path&, Launch&) {};
const auto FRAME_CUT_IN_HALF = [](const fs::path& d, Launch&) {
  fs::resize_file(d / "frame.tif", fs::file_size(d / "frame.tif") / 2);
};
const auto RUN_HOLDING_A_FILE = [](const fs::path& d, Launch&) {
  fs::create_directory(d / "run");
  writeFile(d / "run" / "notes.txt", "mine\n");
};

std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// The camera frame's options with another pitch (in the object plane).
std::vector<std::string> frameAtPitch(const std::string& pitch) {
  return {"frame.tif", "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", pitch};
}

std::vector<std::string> frameWithLambda(const std::string& lambda) {
  return {"frame.tif", "run", "--lambda", lambda, "--nsub", "2.2", "--pixel", "3.45", "--magnification", "40"};
}

const MeasurementFault MEASUREMENT_FAULTS[] = {
    // Option values a run cannot hold (runfiles/run_range.hpp): bad usage,
    // named by the option.
    {"PrepareWithAWavelengthThatRoundsToZero", AS_IS, WGINDEX_PREPARE_PROGRAM, frameWithLambda("1e-300"), 2, 0,
     "wgindex-prepare: --lambda 1e-300 lies outside the 32-bit reals a run holds"},
    {"PrepareWithAWavelengthBeyondTheRange", AS_IS, WGINDEX_PREPARE_PROGRAM, frameWithLambda("1e39"), 2, 0,
     "wgindex-prepare: --lambda 1e39 lies outside the 32-bit reals a run holds"},
    // 2 nSub (6.28 / 1e-20)^2 = 1.7e42.
    {"PrepareWithAWavelengthThatOverflowsTheDivisor", AS_IS, WGINDEX_PREPARE_PROGRAM, frameWithLambda("1e-20"), 2, 0,
     "wgindex-prepare: --lambda 1e-20 and --nsub 2.2: "},
    {"PrepareWithASubstrateIndexBeyondTheRange", AS_IS, WGINDEX_PREPARE_PROGRAM,
     {"frame.tif", "run", "--lambda", "0.633", "--nsub", "1e39", "--pixel", "3.45"}, 2, 0,
     "wgindex-prepare: --nsub 1e39 lies outside the 32-bit reals a run holds"},
    {"PrepareWithAMagnificationBeyondTheRange", AS_IS, WGINDEX_PREPARE_PROGRAM,
     {"frame.tif", "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "3.45", "--magnification", "1e-300"}, 2, 0,
     "wgindex-prepare: --magnification 1e-300 lies outside the 32-bit reals a run holds"},
    // Index differences 1 / (L^2 nSub k^2) beyond what the fit can square
    // and sum: at a pitch of 1e20 um the widest is 1e-48, at 1e-30 um the
    // narrowest 5e57.
    {"PrepareWithAPitchOfTwentyDecades", AS_IS, WGINDEX_PREPARE_PROGRAM, frameAtPitch("1e20"), 2, 0,
     "wgindex-prepare: --pixel 1e+20: 243 samples 1e+20 um apart"},
    {"PrepareWithAPitchOfThirtyDecades", AS_IS, WGINDEX_PREPARE_PROGRAM, frameAtPitch("1e30"), 2, 0,
     "wgindex-prepare: --pixel 1e+30: 243 samples 1e+30 um apart"},
    {"PrepareWithAPitchOfMinusThirtyDecades", AS_IS, WGINDEX_PREPARE_PROGRAM, frameAtPitch("1e-30"), 2, 0,
     "wgindex-prepare: --pixel 1e-30: 243 samples 1e-30 um apart"},
    // Within those, the program's smoothing itself overflows.
    {"PrepareWithAPitchTooFineForTheSmoothing", AS_IS, WGINDEX_PREPARE_PROGRAM, frameAtPitch("1e-4"), 2, 0,
     "wgindex-prepare: --pixel 0.0001: the program's smoothing of the run's 243 samples"},
    // Sources whose values a run cannot hold: a failure, named at the
    // source's line.
    {"PrepareATableOfIntensitiesNearTheSmallestDouble",
     [](const fs::path& d, Launch&) { writeScan(d / "scan.csv", 120, 0.5, 1e-297); }, WGINDEX_PREPARE_PROGRAM,
     SCAN_OPTIONS, 1, 0, "wgindex-prepare: scan.csv line 62: after the background, the brightest sample"},
    {"PrepareATableOfIntensitiesBeyondTheRange",
     [](const fs::path& d, Launch&) { writeScan(d / "scan.csv", 120, 0.5, 4e40); }, WGINDEX_PREPARE_PROGRAM,
     SCAN_OPTIONS, 1, 0, "wgindex-prepare: scan.csv line 62: the value 4.04e+40"},
    {"PrepareATableSpacedBeyondTheRange",
     [](const fs::path& d, Launch&) { writeScan(d / "scan.csv", 120, 1e40, 1000.0); }, WGINDEX_PREPARE_PROGRAM,
     SCAN_OPTIONS, 1, 0, "um binned by 1, 1e+40 um, lies outside the 32-bit reals a run holds"},
    // A mode one pixel wide: 0.6 um across on pixels of 4 um.
    {"PrepareAModeOnePixelWide",
     [](const fs::path& d, Launch&) {
       const ProgramResult r = runCommand(d, "", {WGINDEX_SYNTH_PROGRAM, ".", "--image", "stripe.tif", "--lambda",
                                                  "0.633", "--nsub", "2.2", "--dn", "0.01", "--width", "0.3",
                                                  "--centre", "200", "--dx", "4", "--npts", "100", "--lines", "16",
                                                  "--noise", "0.01"});
       ASSERT_EQ(r.status, 0) << r.err;
     },
     WGINDEX_PREPARE_PROGRAM, {"stripe.tif", "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "4"}, 1, 0,
     "wgindex-prepare: stripe.tif row 50: the mode is too narrow for the pixel pitch"},
    // Damaged and absent sources.
    {"PrepareATruncatedFrame", FRAME_CUT_IN_HALF, WGINDEX_PREPARE_PROGRAM, FRAME_OPTIONS, 1, 0,
     "wgindex-prepare: frame.tif: "},
    {"PrepareAnEmptySource", [](const fs::path& d, Launch&) { fs::resize_file(d / "frame.tif", 0); },
     WGINDEX_PREPARE_PROGRAM, FRAME_OPTIONS, 1, 0, "wgindex-prepare: frame.tif is empty"},
    {"PrepareASourceThatIsADevice", [](const fs::path& d, Launch&) { replaceByLink(d / "frame.tif", "/dev/zero"); },
     WGINDEX_PREPARE_PROGRAM, FRAME_OPTIONS, 1, 0, "frame.tif is a character device"},
    {"PrepareASourceThatIsADirectory", [](const fs::path& d, Launch&) { replaceByDirectory(d / "frame.tif"); },
     WGINDEX_PREPARE_PROGRAM, FRAME_OPTIONS, 1, 0, "frame.tif is a directory"},
    // A run directory that is not fresh is never written over.
    {"PrepareIntoADirectoryThatHoldsAFile", RUN_HOLDING_A_FILE, WGINDEX_PREPARE_PROGRAM, FRAME_OPTIONS, 1, 0,
     "run exists and is not empty; a run directory is never written over"},
    {"PrepareOverAFile", [](const fs::path& d, Launch&) { writeFile(d / "run", "mine\n"); }, WGINDEX_PREPARE_PROGRAM,
     FRAME_OPTIONS, 1, 0, "run exists and is not a directory"},
    {"PrepareOverALink", [](const fs::path& d, Launch&) { fs::create_directory_symlink("/tmp", d / "run"); },
     WGINDEX_PREPARE_PROGRAM, FRAME_OPTIONS, 1, 0, "run exists and is not a directory"},
    // The printout and the files where they cannot be written.
    {"PrepareWithItsSummaryToAFullDisk", [](const fs::path&, Launch& l) { l.out = "/dev/full"; },
     WGINDEX_PREPARE_PROGRAM, FRAME_OPTIONS, 1, 0, "cannot write standard output: No space left on device"},
    {"PrepareWithItsSummaryToAReaderGone", [](const fs::path&, Launch& l) { l.outToAPipeWithoutReader = true; },
     WGINDEX_PREPARE_PROGRAM, FRAME_OPTIONS, -1, SIGPIPE, ""},
    {"PrepareOverAFileSizeLimit", [](const fs::path&, Launch& l) { l.fileSizeLimit = 100; }, WGINDEX_PREPARE_PROGRAM,
     FRAME_OPTIONS, 1, 0, "File too large"},
    // wgindex-analyse refuses the same before it runs anything, in prepare's
    // words.
    {"AnalyseWithAWavelengthThatRoundsToZero", AS_IS, WGINDEX_ANALYSE_PROGRAM, frameWithLambda("1e-300"), 2, 0,
     "wgindex-analyse: --lambda 1e-300 lies outside the 32-bit reals a run holds"},
    {"AnalyseWithAPitchOfTwentyDecades", AS_IS, WGINDEX_ANALYSE_PROGRAM,
     with(frameAtPitch("1e20"), {"--neff", "2.209"}), 2, 0, "wgindex-prepare: --pixel 1e+20: "},
    {"AnalyseATruncatedFrame", FRAME_CUT_IN_HALF, WGINDEX_ANALYSE_PROGRAM, FRAME_OPTIONS, 1, 0,
     "wgindex-prepare ended with status 1; nothing was run"},
    {"AnalyseIntoADirectoryThatHoldsAFile", RUN_HOLDING_A_FILE, WGINDEX_ANALYSE_PROGRAM, FRAME_OPTIONS, 1, 0,
     "run exists and is not empty"},
    {"AnalyseToAFullDisk", [](const fs::path&, Launch& l) { l.out = "/dev/full"; }, WGINDEX_ANALYSE_PROGRAM,
     with(FRAME_OPTIONS, {"--neff", "2.209"}), 1, 0, "cannot write standard output"},
};

class EachMeasurementFault : public MeasurementFaults, public ::testing::WithParamInterface<MeasurementFault> {};

TEST_P(EachMeasurementFault, EndsWithItsStatusNamesWhatFailedAndMakesNoRunDirectory) {
  const MeasurementFault& fault = GetParam();
  Launch launch = tool(fault.program, fault.arguments);
  fault.make(dir, launch);
  const auto before = snapshot(dir);
  const Ending e = run(dir, launch);
  EXPECT_EQ(e.signal, fault.signal) << (e.timedOut ? "killed at the time limit" : "ended by a signal");
  EXPECT_EQ(e.status, fault.status) << e.err;
  EXPECT_NE(e.err.find(fault.message), std::string::npos) << e.err;
  EXPECT_LT(e.took, PROMPTLY);
  EXPECT_EQ(snapshot(dir), before) << "an input changed, or something was added";
  expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Matrix, EachMeasurementFault, ::testing::ValuesIn(MEASUREMENT_FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

bool stagingShows(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with(".run.prepare-")) return true;
  }
  return false;
}

// wgindex-prepare stages the run directory beside it while the advisor
// works on the prepared line (for a line of 2000 samples some tens of
// milliseconds); a signal then waits until the staging directory is gone.
TEST_F(MeasurementFaults, ASignalWhileTheRunIsStagedLeavesNoDirectoryAndEndsPrepareByIt) {
  writeScan(dir / "scan.csv", 6000, 0.01, 1000.0);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    const auto before = snapshot(dir);
    Child prepare(toolIn(dir, tool(WGINDEX_PREPARE_PROGRAM, SCAN_OPTIONS)));
    ASSERT_TRUE(waitUntil([&] { return stagingShows(dir); })) << "no staging directory showed";
    prepare.send(signal);
    const Ending e = prepare.finish();
    EXPECT_EQ(e.signal, signal) << "status " << e.status << ": " << e.err;
    EXPECT_EQ(snapshot(dir), before);
    expectNothingLeft();
  }
}

// wgindex-analyse sends the signal on to the step that runs, here the
// calibration, which removes its scratch directories and ends by it; then
// analyse ends by it too. What the finished steps made stays in DIR; of the
// step interrupted, its report refit.txt, nothing.
TEST_F(MeasurementFaults, ASignalDuringTheAnalysisIsSentOnAndEndsEveryStepByIt) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string source = readFile(dir / "frame.tif");
    Child analyse(toolIn(dir, tool(WGINDEX_ANALYSE_PROGRAM, with(FRAME_OPTIONS, {"--neff", "2.20907617691"}))));
    ASSERT_TRUE(waitUntil([&] { return !fs::is_empty(tmp); })) << "the calibration never started";
    analyse.send(signal);
    const Ending e = analyse.finish();
    EXPECT_EQ(e.signal, signal) << "status " << e.status << ": " << e.err;
    EXPECT_EQ(readFile(dir / "frame.tif"), source);
    EXPECT_TRUE(fs::exists(dir / "run" / "console.txt"));
    EXPECT_FALSE(fs::exists(dir / "run" / "refit.txt"));
    expectNothingLeft();
    fs::remove_all(dir / "run");
  }
}

// A signal that comes between two steps of wgindex-analyse ends it before the
// next step starts. Its test build pauses for a second before each step; the
// signal comes in the pause after the program's run, once console.txt has
// its name. The refit never starts: no heading, no scratch directory, no
// report. The program's files are whole: those of the same run made again.
TEST_F(MeasurementFaults, ASignalBetweenTwoStepsOfTheAnalysisEndsItBeforeTheNext) {
  Launch launch = tool(WGINDEX_ANALYSE_PAUSED_PROGRAM, with(FRAME_OPTIONS, {"--neff", "2.20907617691"}));
  launch.env["WGINDEX_ANALYSE_PAUSE"] = "1";
  Child analyse(toolIn(dir, launch));
  const fs::path run = dir / "run";
  ASSERT_TRUE(waitUntil([&] { return fs::exists(run / "console.txt"); })) << "the program never ran";
  analyse.send(SIGTERM);
  const Ending e = analyse.finish();
  EXPECT_EQ(e.signal, SIGTERM) << "status " << e.status << ": " << e.err;
  EXPECT_NE(e.out.find("== wgindex: the reconstruction"), std::string::npos) << e.out;
  EXPECT_EQ(e.out.find("== wgindex-refit"), std::string::npos) << e.out;
  EXPECT_FALSE(fs::exists(run / "refit.txt"));
  expectNothingLeft();

  const fs::path again = dir / "again";
  fs::create_directory(again);
  for (const char* input : {"xdat", "dfield.dat", "answers.txt"}) fs::copy_file(run / input, again / input);
  const ProgramResult made = runProgram(again, readFile(again / "answers.txt"));
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(readFile(run / "console.txt"), made.out);
  for (const char* output : {"dfiel.dat", "splin.dat", "indy.dat"}) {
    EXPECT_EQ(readFile(run / output), readFile(again / output)) << output;
  }
}

#endif  // WGINDEX_PREPARE_PROGRAM

}  // namespace
}  // namespace wgindex::testing
