// The calibration's copies as wgindex-refit makes and runs them: the same
// files for any number of jobs, the noise of prepare.json's model (or one
// level without it) in the samples the program is given, and an interruption
// that ends every run under way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runfiles/measured_samples.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/free_form_run.hpp"
#include "tests/support/run_program.hpp"

namespace wgindex::refit {
namespace {

namespace fs = std::filesystem;
using wgindex::testing::ProgramResult;
using wgindex::testing::readFile;
using wgindex::testing::writeFile;

constexpr int SAMPLES = 500;
// Without light a sample's noise is 0.005 of the peak (1 in dfield.dat), as
// wgindex-synth drew it; the model adds shot noise that at the peak has
// sixteen times that variance.
constexpr double RUN_A = 2.5e-5;
constexpr double RUN_B = 4e-4;

std::string preparedRecord(double a, double b) {
  char text[400];
  std::snprintf(text, sizeof text,
                "{\n  \"noise\": {\n    \"one_line\": 0.005,\n    \"model\": {\"method\": \"band spread\", \"a\": %g, "
                "\"b\": %g, \"run_a\": %g, \"run_b\": %g}\n  },\n  \"positions\": {\"reported_offset_um\": 0},\n"
                "  \"run\": {\"samples\": %d, \"dx_um\": 0.2}\n}\n",
                a, b, a, b, SAMPLES);
  return text;
}

// The buried guide of the refit's other tests at 0.5 % noise, sampled every
// 0.2 um so that some 27 samples lie clear of the noise, through the program:
// a run directory with its console output.
class CalibrationCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    const ProgramResult drawn = wgindex::testing::runCommand(
        "/", "",
        {WGINDEX_SYNTH_PROGRAM, run_.string(), "--lambda", "0.633", "--nsub", "2.2", "--dn", "0.01", "--width", "5",
         "--centre", "50", "--dx", "0.2", "--npts", std::to_string(SAMPLES), "--noise", "0.005", "--seed", "1"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const ProgramResult program = wgindex::testing::runProgram(run_, readFile(run_ / "answers.txt"));
    ASSERT_EQ(program.status, 0) << program.err;
    writeFile(run_ / "console.txt", program.out);
    fs::create_directory(capture_);
    fs::create_directory(scratch_);
  }
  void TearDown() override { fs::remove_all(top_); }

  // wgindex-refit with the calibration, its runs' scratch directories under
  // scratch_ and the environment the fake programs below read.
  std::vector<std::string> refit(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"/usr/bin/env", "TMPDIR=" + scratch_.string(), "CAPTURE=" + capture_.string(),
                                  std::string("WGINDEX=") + WGINDEX_PROGRAM, WGINDEX_REFIT_PROGRAM,
                                  "--log", "console.txt"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }

  // A program for --program: a shell script in the test's directory.
  fs::path script(const std::string& body) const {
    const fs::path file = top_ / "program.sh";
    writeFile(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }

  fs::path top_ = wgindex::testing::makeScratchDirectory();
  fs::path run_ = top_ / "run";
  fs::path capture_ = top_ / "capture";
  fs::path scratch_ = top_ / "tmp";
};

// With --neff on the fixture's run and prepare.json's model, eight copies on
// four jobs; and without --neff, where the free search solves three moved
// guides side by side for each step's differences, on a run whose free refit
// converges (a weakly guiding glass guide at 1.31 um), its noise one level
// from its own samples, with two copies (enough for the differences, and
// quick: the search takes some twenty simulations).
TEST_F(CalibrationCopies, GiveTheSameFilesByteForByteForAnyNumberOfJobs) {
  writeFile(run_ / "prepare.json", preparedRecord(RUN_A, RUN_B));
  const fs::path free = top_ / "free";
  const ProgramResult drawn = wgindex::testing::runCommand(
      "/", "",
      {WGINDEX_SYNTH_PROGRAM, free.string(), "--lambda", "1.31", "--nsub", "1.45", "--dn", "0.008", "--width", "4",
       "--centre", "20", "--dx", "0.1", "--npts", "400", "--noise", "0.005", "--seed", "1"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  wgindex::testing::runAsTheOperator(free);
  struct Case {
    fs::path run;
    std::vector<std::string> arguments;
    std::string noise;
  };
  for (const Case& c :
       {Case{run_, {"--neff", "2.20907617691", "--calibrate", "8"},
             "\"noise_model\": {\"source\": \"prepare.json\", \"a\": 2.5e-05, \"b\": 0.0004}"},
        Case{free, {"--calibrate", "2"}, "\"noise_model\": {\"source\": \"run's samples\""}}) {
    SCOPED_TRACE(c.run.filename().string());
    std::string json, profile, report;
    for (const char* jobs : {"1", "4"}) {
      std::vector<std::string> arguments = c.arguments;
      arguments.insert(arguments.end(), {"--jobs", jobs});
      const ProgramResult r = wgindex::testing::runCommand(c.run, "", refit(arguments));
      ASSERT_EQ(r.status, 0) << r.err;
      if (json.empty()) {
        json = readFile(c.run / "refit.json");
        profile = readFile(c.run / "profile.csv");
        report = r.out;
        continue;
      }
      EXPECT_EQ(readFile(c.run / "refit.json"), json) << "--jobs " << jobs;
      EXPECT_EQ(readFile(c.run / "profile.csv"), profile) << "--jobs " << jobs;
      EXPECT_EQ(r.out, report) << "--jobs " << jobs;
    }
    EXPECT_NE(json.find("\"calibrated\""), std::string::npos) << json;
    EXPECT_NE(json.find(c.noise), std::string::npos) << json;
  }
  EXPECT_TRUE(fs::is_empty(scratch_));
}

// The samples of the copies of the first simulation, which the calibration
// gives the program first: the program below keeps each copy's dfield.dat
// and runs wgindex on it, and fails every run after them, which ends the
// calibration there (with status 1: no refits in the second simulation).
std::vector<std::vector<float>> firstSimulationCopies(const fs::path& capture) {
  std::vector<std::vector<float>> copies;
  for (const auto& entry : fs::directory_iterator(capture)) {
    copies.push_back(runfiles::readMeasuredSamples(readFile(entry.path()), SAMPLES).values);
  }
  return copies;
}

struct Spread {
  double variance = 0.0;  // over the copies, pooled over the samples
  double expected = 0.0;  // the model's variance at the copies' mean, pooled alike
  int samples = 0;
};

// Bright samples (the copies' mean above half the peak) and dim ones (from
// ten levels of the noise without light, where none was clamped at zero, to
// half the peak).
struct Spreads {
  Spread bright, dim;
};

Spreads spreadsOf(const std::vector<std::vector<float>>& copies, double a, double b) {
  Spreads s;
  const double count = static_cast<double>(copies.size());
  for (int i = 0; i < SAMPLES; ++i) {
    double mean = 0.0, squares = 0.0;
    for (const auto& copy : copies) mean += copy[i] / count;
    for (const auto& copy : copies) squares += (copy[i] - mean) * (copy[i] - mean);
    if (mean < 10.0 * std::sqrt(RUN_A)) continue;
    Spread& into = mean > 0.5 ? s.bright : s.dim;
    into.variance += squares / (count - 1.0);
    into.expected += a + b * mean;
    ++into.samples;
  }
  return s;
}

// Each sample's variance over R = 100 copies scatters by √(2/99) = 14 % of
// itself; pooled over the 12 or more bright samples and as many dim ones, by
// 4.1 % at most. 20 % is nearly five of those; a uniform level where the
// model asks for one rising with the light would miss the bright samples'
// variance by a factor of 10 or more.
constexpr int COPIES = 100;
constexpr double POOLED_VARIANCE = 0.20;

TEST_F(CalibrationCopies, GetTheNoiseOfPrepareJsonsModelOrOneLevelWithoutIt) {
  const fs::path program = script("n=$(ls \"$CAPTURE\" | wc -l)\n[ \"$n\" -lt " + std::to_string(COPIES) +
                                  " ] || exit 1\ncp dfield.dat \"$(mktemp \"$CAPTURE/copy-XXXXXX\")\"\nexec \"$WGINDEX\"\n");
  for (const bool modelled : {true, false}) {
    SCOPED_TRACE(modelled ? "with prepare.json's model" : "without a model");
    fs::remove_all(capture_);
    fs::create_directory(capture_);
    if (modelled) writeFile(run_ / "prepare.json", preparedRecord(RUN_A, RUN_B));
    if (!modelled) fs::remove(run_ / "prepare.json");
    wgindex::testing::runCommand(run_, "",
                                 refit({"--neff", "2.20907617691", "--calibrate", std::to_string(COPIES), "--jobs",
                                        "4", "--program", program.string()}));
    const std::vector<std::vector<float>> copies = firstSimulationCopies(capture_);
    ASSERT_EQ(copies.size(), static_cast<std::size_t>(COPIES));
    if (modelled) {
      const Spreads s = spreadsOf(copies, RUN_A, RUN_B);
      ASSERT_GE(s.bright.samples, 12);
      ASSERT_GE(s.dim.samples, 12);
      EXPECT_NEAR(s.bright.variance / s.bright.expected, 1.0, POOLED_VARIANCE);
      EXPECT_NEAR(s.dim.variance / s.dim.expected, 1.0, POOLED_VARIANCE);
    } else {
      // One level, whatever it is: the bright samples' variance per sample is
      // the dim ones' (the ratio of two pooled estimates scatters by 5.8 %).
      const Spreads s = spreadsOf(copies, 1.0, 0.0);
      EXPECT_NEAR((s.bright.variance / s.bright.samples) / (s.dim.variance / s.dim.samples), 1.0, POOLED_VARIANCE);
    }
  }
  EXPECT_TRUE(fs::is_empty(scratch_));
}

// Whether it holds within 10 s, asked every 10 ms.
bool soon(const std::function<bool()>& holds) {
  for (int k = 0; k < 1000; ++k) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(CalibrationCopies, AnInterruptionEndsEveryRunUnderWayAndLeavesNoScratchDirectory) {
  // Four copies at once, each a program that would take a minute: their
  // process numbers are kept to see that they are gone.
  // The number is written beside its name and renamed into place, so that a
  // file that is there holds it whole.
  const fs::path program =
      script("echo $$ > \"$CAPTURE/.pid-$$\" && mv \"$CAPTURE/.pid-$$\" \"$CAPTURE/pid-$$\"\nexec sleep 60\n");
  wgindex::testing::ChildSetup setup;
  setup.argv = refit({"--neff", "2.20907617691", "--calibrate", "8", "--jobs", "4", "--program", program.string()});
  setup.directory = run_;
  setup.out = setup.err = wgindex::testing::Channel::file("/dev/null", O_WRONLY);
  // Ten seconds for the four runs to start, ten for the tool to end.
  setup.timeLimit = std::chrono::seconds(20);
  wgindex::testing::Child tool(setup);
  const auto numbered = [this] {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(capture_)) {
      if (entry.path().filename().string().starts_with("pid-")) files.push_back(entry.path());
    }
    return files;
  };
  const bool fourRunning = soon([&numbered] { return numbered().size() == 4; });
  std::vector<pid_t> runs;
  for (const fs::path& file : numbered()) runs.push_back(std::stoi(readFile(file)));
  tool.send(SIGTERM);
  const auto began = std::chrono::steady_clock::now();
  const wgindex::testing::Ending ended = tool.finish();
  ASSERT_TRUE(fourRunning);
  ASSERT_FALSE(ended.timedOut) << "wgindex-refit still ran at the time limit, after SIGTERM";
  // Well before any run of a minute could have ended of itself.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  EXPECT_EQ(ended.signal, SIGTERM) << "status " << ended.status;
  for (const pid_t run : runs) EXPECT_NE(::kill(run, 0), 0) << "run " << run << " outlived the calibration";
  EXPECT_TRUE(fs::is_empty(scratch_));
}

}  // namespace
}  // namespace wgindex::refit
