// wgindex-analyse as a process: every step's files in DIR, the calibration's
// progress a line per simulation, bad usage refused before anything runs, and a
// failing step named with its status.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "runfiles/profile_table.hpp"
#include "runfiles/run_records.hpp"
#include "tests/support/run_program.hpp"

namespace wgindex::analyse {
namespace {

namespace fs = std::filesystem;
using wgindex::testing::listDirectory;
using wgindex::testing::ProgramResult;
using wgindex::testing::readFile;
using wgindex::testing::runCommand;

// A small buried guide's frame: 160 pixels of 0.2 um across, 64 lines along
// (longer than the mode is wide, as prepare tells the guide's direction).
fs::path frame(const fs::path& dir) {
  // The frame spans 160 * 0.2 = 32 um, so centre 16 puts the guide in its middle. The tests repeat
  // the same wavelength, substrate index and pixel size to wgindex-analyse; change them together.
  const ProgramResult r = runCommand(
      dir, "", {WGINDEX_SYNTH_PROGRAM, dir.string(), "--image", "frame.png", "--lambda", "0.633", "--nsub", "2.2",
                "--dn", "0.01", "--width", "5", "--centre", "16", "--dx", "0.2", "--npts", "160", "--lines", "64",
                "--noise", "0.01"});
  // Thrown rather than asserted: a fatal gtest assertion needs a function returning void, and this
  // one returns the path.
  if (r.status != 0) throw std::runtime_error("wgindex-synth failed: " + r.err);
  return dir / "frame.png";
}

// Runs the tool from the scratch directory, so a relative "run" or "flat.csv" lies inside it. The
// arguments are a copy, so the insertion leaves the caller's list alone.
ProgramResult analyse(const fs::path& dir, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), WGINDEX_ANALYSE_PROGRAM);
  return runCommand(dir, "", arguments);
}

TEST(Analyse, LeavesEveryStepsFilesInTheRunDirectoryAndReportsEachSimulation) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  // Two copies are the fewest the parser accepts, and the given neff lies above --nsub as it must.
  const ProgramResult r = analyse(dir, {frame(dir).string(), "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel",
                                        "0.2", "--neff", "2.20907617691", "--copies", "2", "--jobs", "2"});
  // Fatal, because the files read below exist only after a successful run; a failure returns here
  // and leaves the scratch directory in place.
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole listing is compared, so a leftover temporary file fails the test just as a missing
  // one does.
  EXPECT_EQ(listDirectory(dir / "run"),
            (std::vector<std::string>{"answers.txt", "console.txt", "dfiel.dat", "dfield.dat", "indy.dat",
                                      "prepare.json", "profile.csv", "profile.svg", "refit.json", "refit.txt",
                                      "splin.dat", "xdat"}));
  // One row of profile.csv per record of indy.dat.
  EXPECT_EQ(runfiles::readProfileTable(readFile(dir / "run" / "profile.csv"), "profile.csv").size(),
            runfiles::readIndexProfile(readFile(dir / "run" / "indy.dat")).size());
  // Standard error, not a terminal here, holds a line per simulation, in
  // their order, and nothing else.
  const std::regex simulationLine("calibration: simulation ([0-9]+), 2 copies in [0-9]+\\.[0-9] s");
  // Counts the lines already handled: it is 0 while the first is checked, which must therefore
  // name simulation 1.
  int lines = 0;
  for (std::size_t start = 0; start < r.err.size(); ++lines) {
    const std::size_t end = r.err.find('\n', start);
    const std::string line = r.err.substr(start, end - start);
    std::smatch parts;
    EXPECT_TRUE(std::regex_match(line, parts, simulationLine)) << line;
    // A failed match leaves parts empty and the test goes on, so the number is converted only when
    // there is one.
    if (!parts.empty()) {
      EXPECT_EQ(std::stoi(parts[1]), lines + 1) << line;
    }
    start = end + 1;
  }
  // Empty standard error would skip the loop and pass unnoticed without this.
  EXPECT_GE(lines, 1);
  // Neither the step headings nor the closing list of files contains this text, so it shows that
  // the refit's report was copied to standard output.
  EXPECT_NE(r.out.find("profile.csv: the "), std::string::npos) << r.out;
  fs::remove_all(dir);
}

TEST(Analyse, WithoutNeffALevelTheDataCannotBackIsUndeterminedAndTheAnalysisGoesOn) {
  // The crystal guide confines its mode: the field dies out in the guide's
  // own tails, before the substrate, and two copies calibrate nothing.
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const ProgramResult r =
      analyse(dir, {frame(dir).string(), "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "0.2", "--copies", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The plot is the last step, so its picture shows that the analysis went on past the
  // undetermined level.
  EXPECT_TRUE(fs::exists(dir / "run" / "profile.svg"));
  const std::string report = readFile(dir / "run" / "refit.txt");
  EXPECT_NE(report.find("level of n(x): UNDETERMINED"), std::string::npos) << report;
  EXPECT_NE(report.find("--neff N (wgindex-analyse --neff N)"), std::string::npos) << report;
  EXPECT_NE(readFile(dir / "run" / "refit.json").find("\"determined\": false"), std::string::npos);
  const auto rows = runfiles::readProfileTable(readFile(dir / "run" / "profile.csv"), "profile.csv");
  // With no rows the loop below would check nothing.
  ASSERT_FALSE(rows.empty());
  for (const runfiles::ProfileRow& row : rows) EXPECT_FALSE(row.n) << row.x;
  fs::remove_all(dir);
}

TEST(Analyse, RefusesBadUsageBeforeAnythingRuns) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  const fs::path source = frame(dir);
  // Valid as it stands, with a real source, so that what each case adds is the sole reason for
  // refusal.
  const std::vector<std::string> base{source.string(), "run", "--lambda", "0.633", "--nsub", "2.2", "--pixel", "0.2"};
  // The cases take different ways to a refusal: a value out of range, a clash between two options
  // (2.1 is above 1 but below the 2.2 of --nsub), a repeated option and an unknown one.
  const struct {
    std::vector<std::string> extra;
    std::string message;
  } cases[] = {
      {{"--copies", "1"}, "--copies must lie between 2 and 10000, not 1"},
      {{"--neff", "2.1"}, "--neff must lie above the substrate index --nsub for a guided mode"},
      {{"--copies", "3", "--copies", "4"}, "--copies is given twice"},
      {{"--jobs", "0"}, "--jobs must lie between 1 and 256, not 0"},
      {{"--bins", "2"}, "unknown option '--bins'"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so the extras do not pile up.
    std::vector<std::string> arguments = base;
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const ProgramResult r = analyse(dir, arguments);
    EXPECT_EQ(r.status, 2) << c.message;
    // Compared whole: a message from a child on the same standard error would break the equality.
    EXPECT_EQ(r.err, "wgindex-analyse: " + c.message + "\nTry 'wgindex-analyse --help'.\n");
    EXPECT_FALSE(fs::exists(dir / "run")) << c.message;
  }
  fs::remove_all(dir);
}

TEST(Analyse, NamesTheStepThatFailedWithItsStatus) {
  const fs::path dir = wgindex::testing::makeScratchDirectory();
  // Forty samples of the same intensity, from 0,5 to 39,5: well-formed rows without a peak, so the
  // options are accepted and wgindex-prepare itself has to fail.
  wgindex::testing::writeFile(dir / "flat.csv", "x_um,I\n" + [] {
    std::string rows;
    for (int k = 0; k < 40; ++k) rows += std::to_string(k) + ",5\n";
    return rows;
  }());
  const ProgramResult r = analyse(dir, {"flat.csv", "run", "--lambda", "0.633", "--nsub", "2.2"});
  // The tool passes on 2 from wgindex-prepare as 2 and turns other failures into 1.
  EXPECT_EQ(r.status, 1);
  // The child shares the tool's standard error, so its own reason and the tool's line naming the
  // step both arrive here and are searched for separately.
  EXPECT_NE(r.err.find("wgindex-prepare: flat.csv: no mode in the cut"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("wgindex-analyse: wgindex-prepare ended with status 1; nothing was run"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir / "run"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace wgindex::analyse
