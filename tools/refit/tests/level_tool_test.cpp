// wgindex-refit on a synthetic run without a measured neff: a level the data
// cannot back is left undetermined, and the files say so and what gives it; a
// calibration that finds no guide says what it tried and what to do; and
// every position is in the measurement's coordinate when the run has a
// prepare.json.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runfiles/json_record.hpp"
#include "runfiles/profile_table.hpp"
#include "runfiles/run_records.hpp"
#include "tests/support/free_form_run.hpp"
#include "tests/support/run_program.hpp"

namespace wgindex::refit {
namespace {

namespace fs = std::filesystem;
using wgindex::testing::ProgramResult;
using wgindex::testing::readFile;
using wgindex::testing::runCommand;
using wgindex::testing::writeFile;

// A number of refit.json at its path of keys, as the tools read it.
double refitValue(const std::string& json, std::initializer_list<std::string_view> path) {
  return runfiles::jsonNumberAt(json, path, "refit.json");
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The clean buried guide of examples/buried-crystal, run by the program.
class LevelTool : public ::testing::Test {
 protected:
  void SetUp() override {
    const ProgramResult synth =
        runCommand(dir_, "", {WGINDEX_SYNTH_PROGRAM, dir_.string(), "--lambda", "0.633", "--nsub", "2.2", "--dn",
                              "0.01", "--width", "5", "--centre", "20", "--dx", "0.2", "--npts", "200"});
    ASSERT_EQ(synth.status, 0) << synth.err;
    wgindex::testing::runAsTheOperator(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  ProgramResult refit(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {WGINDEX_REFIT_PROGRAM, "--log", "console.txt"});
    return runCommand(dir_, "", arguments);
  }

  fs::path dir_ = wgindex::testing::makeScratchDirectory();
};

TEST_F(LevelTool, WithoutACalibratedEstimateLeavesTheLevelUndeterminedAndNEmpty) {
  const ProgramResult r = refit({});
  ASSERT_EQ(r.status, 0) << r.err;
  // The free refit finds the baseline of this clean run, but nothing tells
  // how far to trust it: no copies calibrate its 1-sigma.
  EXPECT_TRUE(holds(r.out, "level of n(x): UNDETERMINED: no estimate has a value with a calibrated 1-sigma"))
      << r.out;
  EXPECT_TRUE(holds(r.out, "--neff N")) << r.out;
  const std::string json = readFile(dir_ / "refit.json");
  EXPECT_TRUE(holds(json, "\"determined\": false")) << json;
  EXPECT_TRUE(holds(json, "\"gives_the_level\": \"--neff N")) << json;
  const auto rows = runfiles::readProfileTable(readFile(dir_ / "profile.csv"), "profile.csv");
  ASSERT_FALSE(rows.empty());
  int trusted = 0;
  for (const runfiles::ProfileRow& row : rows) {
    EXPECT_FALSE(row.n || row.nSigma) << row.x;
    trusted += row.trusted;
  }
  EXPECT_GT(trusted, 0);
}

TEST_F(LevelTool, ACalibrationThatFindsNoGuideSaysWhatItTriedWhyAndWhatToDo) {
  // A program that cannot reconstruct any copy: every copy fails.
  const fs::path failing = dir_ / "failing";
  writeFile(failing, "#!/bin/sh\nexit 3\n");
  fs::permissions(failing, fs::perms::owner_all);
  const std::vector<std::string> calibrate = {"--calibrate", "2", "--program", failing.string()};

  // Without --neff the level is then undetermined, and the refit's files are
  // written.
  const ProgramResult free = refit(calibrate);
  ASSERT_EQ(free.status, 0) << free.err;
  for (const char* part :
       {"The calibration found no guide", "the refit's own guide: dn ", "gave nothing: fewer than two copies",
        "ended with status 3", "Why it failed:", "What you can do:", "--neff N", "--copies R", "a wider crop",
        "level of n(x): UNDETERMINED"}) {
    EXPECT_TRUE(holds(free.out, part)) << part << "\n" << free.out;
  }
  const std::string json = readFile(dir_ / "refit.json");
  EXPECT_TRUE(holds(json, "\"calibration_failure\"")) << json;
  EXPECT_TRUE(holds(json, "\"role\": \"the refit's own guide\"")) << json;

  // With --neff the band it was asked for is missing: a failure, its report
  // on standard output (refit.txt, when wgindex-analyse runs it), and the
  // option already given is not offered.
  fs::remove(dir_ / "refit.json");
  std::vector<std::string> withNeff = calibrate;
  withNeff.insert(withNeff.end(), {"--neff", "2.20907617691"});
  const ProgramResult fixed = refit(withNeff);
  EXPECT_EQ(fixed.status, 1);
  EXPECT_TRUE(holds(fixed.err, "the calibration found no guide")) << fixed.err;
  EXPECT_TRUE(holds(fixed.out, "What you can do:")) << fixed.out;
  EXPECT_TRUE(holds(fixed.out, "a wider crop")) << fixed.out;
  EXPECT_FALSE(holds(fixed.out, "--neff N")) << fixed.out;
  EXPECT_FALSE(fs::exists(dir_ / "refit.json"));
}

TEST_F(LevelTool, ShowsEveryPositionInTheMeasurementsCoordinateWhenTheRunWasPrepared) {
  // Without prepare.json, the program's own x.
  ASSERT_EQ(refit({}).status, 0);
  std::string json = readFile(dir_ / "refit.json");
  EXPECT_TRUE(holds(json, "\"coordinate\": \"x\"")) << json;
  EXPECT_EQ(refitValue(json, {"centre", "value"}), refitValue(json, {"centre", "program_x"}));

  // A record of this run (200 samples 0.2 um apart) that puts the program's
  // x at u = x + 6.5 um.
  writeFile(dir_ / "prepare.json",
            "{\n  \"positions\": {\n    \"surface_um\": null,\n    \"reported_offset_um\": 6.5\n  },\n"
            "  \"run\": {\n    \"samples\": 200,\n    \"dx_um\": 0.2\n  }\n}\n");
  const ProgramResult r = refit({});
  ASSERT_EQ(r.status, 0) << r.err;
  json = readFile(dir_ / "refit.json");
  EXPECT_TRUE(holds(json, "\"coordinate\": \"u\"")) << json;
  // refit.json shows ten significant digits.
  const double x = refitValue(json, {"centre", "program_x"});
  EXPECT_NEAR(x, 20.0, 0.01);
  EXPECT_NEAR(refitValue(json, {"centre", "value"}), x + 6.5, 1e-8);
  // refit.txt labels what it shows.
  EXPECT_TRUE(holds(r.out, "positions: u, the measurement's coordinate (u = x + 6.5 um, prepare.json)")) << r.out;
  EXPECT_TRUE(holds(r.out, "um, u (x 20.0")) << r.out;
  // The points used are those the program computed: all but indy.dat's first
  // record and its last two.
  const auto records = runfiles::readIndexProfile(readFile(dir_ / "indy.dat"));
  const double first = records[1].x, last = records[records.size() - 3].x;
  char used[160];
  std::snprintf(used, sizeof used, "points used: %zu (u %.4g to %.4g um; x %.4g to %.4g)", records.size() - 3,
                first + 6.5, last + 6.5, first, last);
  EXPECT_TRUE(holds(r.out, used)) << used << "\n" << r.out;
  EXPECT_NEAR(refitValue(json, {"points_from"}), first + 6.5, 1e-6);
  EXPECT_NEAR(refitValue(json, {"points_to"}), last + 6.5, 1e-6);
  // profile.csv: u and the program's x side by side (written to 1e-6 um).
  for (const runfiles::ProfileRow& row : runfiles::readProfileTable(readFile(dir_ / "profile.csv"), "profile.csv")) {
    EXPECT_NEAR(row.x, row.xProgram + 6.5, 2e-6);
  }
}

}  // namespace
}  // namespace wgindex::refit
