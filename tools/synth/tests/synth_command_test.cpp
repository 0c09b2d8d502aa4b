// wgindex-synth as a command: its help, its refusals (exit status 2, nothing
// written), a failure to write (exit status 1), and the files of a run as
// the program and its operator read them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tools/synth/tests/synth_run.hpp"

namespace wgindex::synth::testing {
namespace {

namespace fs = std::filesystem;
using wgindex::testing::makeScratchDirectory;
using wgindex::testing::readFile;

// The buried crystal guide of the shipped example: one mode solve takes a
// tenth of a second.
std::vector<std::string> crystalGuide(const std::string& dir) {
  // The directory comes first because it is the positional DIR. It is a relative name, so a run
  // started in the scratch directory writes inside it.
  return {dir, "--lambda", "0.633", "--nsub", "2.2", "--dn", "0.01", "--width", "5",
          "--centre", "20", "--dx", "0.2", "--npts", "200"};
}

// Takes the base by value, so the caller's list stays as it was and can serve many cases. The
// additions go at the end and replace nothing: adding an option the base already has gives it
// twice, which the "option twice" case relies on. To change a value, take the option out with
// without() first.
std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Removes the first occurrence of an option together with the argument after it. It therefore
// suits only options that take a value: a bare flag such as --field would take its neighbour
// along, or reach past the end if it came last. A list without the option comes back unchanged.
std::vector<std::string> without(std::vector<std::string> base, const std::string& option) {
  for (auto i = base.begin(); i != base.end(); ++i) {
    if (*i == option) {
      // Erasing invalidates i and the loop's further steps with it, so the loop must end here.
      base.erase(i, i + 2);
      break;
    }
  }
  return base;
}

// Each test gets a scratch directory of its own, and TearDown removes it even when an ASSERT has
// ended the test early.
class SynthCommand : public ::testing::Test {
 protected:
  void SetUp() override { scratch = makeScratchDirectory(); }
  void TearDown() override { fs::remove_all(scratch); }
  fs::path scratch;
};

TEST_F(SynthCommand, HelpShowsTheUsageAndWritesNothing) {
  const ProgramResult r = runSynth(scratch, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: wgindex-synth DIR --lambda L --nsub N --dn D --width W --centre C"), std::string::npos);
  EXPECT_NE(r.out.find("--range NN1,NN2"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(scratch));
}

// The message is the text expected right after the "wgindex-synth: " prefix and may stop short of
// the whole line; the name only labels a failing case.
struct Refusal {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;
};

// The cases share one scratch directory, which works because none may write anything: the
// emptiness check after each run would also show what an earlier case had left.
TEST_F(SynthCommand, RefusesBadUsageWithStatusTwoAndWritesNothing) {
  const auto guide = crystalGuide("run");
  // The camera options are refused without --image, so their cases start from a command that has
  // one and get as far as the check they are about.
  const auto image = with(guide, {"--image", "f.tif"});
  // Most cases spoil a valid command in one respect, so the message tells which check refused it.
  // The grid figures follow from the stretch of 199 spacings of 0.2, which is 39.8: the default
  // increment 0.04 divides it into 995 and leaves 994 points, while 0.01 divides it into 3980 and
  // leaves 3979, above 2000.
  const Refusal refusals[] = {
      {"no directory", {}, "missing DIR"},
      {"no guide", {"run"}, "missing --lambda"},
      {"no count", without(guide, "--npts"), "missing --npts"},
      {"two directories", with(guide, {"other"}), "unexpected argument 'other'"},
      {"unknown option", with(guide, {"--bogus"}), "unknown option '--bogus'"},
      {"option twice", with(guide, {"--dn", "0.02"}), "--dn is given twice"},
      {"value missing", with(guide, {"--seed"}), "--seed needs a value"},
      {"not a number", with(without(guide, "--lambda"), {"--lambda", "0.6x"}), "--lambda needs a finite number, not '0.6x'"},
      {"zero wavelength", with(without(guide, "--lambda"), {"--lambda", "0"}), "--lambda must be above 0"},
      {"substrate below air", with(without(guide, "--nsub"), {"--nsub", "1"}), "--nsub must be above 1"},
      {"too few samples", with(without(guide, "--npts"), {"--npts", "3"}), "--npts must lie between 4 and 2000, not 3"},
      {"too many samples", with(without(guide, "--npts"), {"--npts", "2001"}), "--npts must lie between 4 and 2000"},
      {"count not whole", with(without(guide, "--npts"), {"--npts", "200.5"}), "--npts needs a whole number"},
      {"noise of the peak", with(guide, {"--noise", "1"}), "--noise must lie in [0, 1)"},
      {"range of one value", with(guide, {"--range", "5"}), "--range needs 2 comma-separated values"},
      {"range too short", with(guide, {"--range", "10,12"}), "--range NN2 must lie between 13 and 2000, not 12"},
      {"range beyond the grid", with(guide, {"--range", "100,1990"}), "--range reaches point 1990 of a grid of 994 points"},
      {"grid too fine", with(guide, {"--increment", "0.01"}), "the increment 0.01 gives 3979 grid points; the program takes 4 to 2000"},
      {"no such mode", with(guide, {"--mode", "8"}), "the guide has 8 guided modes (orders 0 to 7); mode order 8 does not exist"},
      {"start of zero length", with(guide, {"--start", "0,0.01,0,20"}), "--start needs a distribution length other than 0"},
      {"image of another format", with(guide, {"--image", "frame.jpg"}),
       "--image frame.jpg: the file's suffix names the format: .tif, .tiff or .png"},
      {"tilt without an image", with(guide, {"--tilt", "2"}), "--tilt needs --image"},
      {"tilt across the frame", with(image, {"--tilt", "50"}), "--tilt must lie between -45 and 45 degrees"},
      {"gradient beyond the peak", with(image, {"--gradient", "-1.5"}), "--gradient must lie between -1 and 1"},
      {"shot noise of the peak", with(image, {"--shot", "1"}), "--shot must lie in [0, 1)"},
      {"camera bits in an 8-bit file", with(image, {"--camera-bits", "12", "--bits", "8"}),
       "--camera-bits needs --bits 16"},
      {"camera bits of the file", with(image, {"--camera-bits", "16"}), "--camera-bits must lie between 9 and 15"},
      {"hot top without hot pixels", with(image, {"--hot-top", "2"}), "--hot-top needs --hot-pixels"},
      {"more hot pixels at the top", with(image, {"--hot-pixels", "2", "--hot-top", "3"}),
       "--hot-top must not exceed --hot-pixels"},
      {"hot clearance backwards", with(image, {"--hot-pixels", "2", "--hot-clear", "5,2"}),
       "--hot-clear needs X1 below X2, not 5,2"},
      // 200 pixels by the default 64 lines, 100 of them outside 0.5 to 20.5 um (pixel k at 0.2 k).
      {"hot pixels filling the frame", with(image, {"--hot-pixels", "3201", "--hot-clear", "0.5,20.5"}),
       "--hot-pixels 3201 is more than half the 6400 pixels outside --hot-clear"},
      {"mode mix without an image", with(guide, {"--mode-mix", "0.1"}), "--mode-mix needs --image"},
      {"all the power mixed away", with(guide, {"--image", "f.tif", "--mode-mix", "1"}),
       "--mode-mix must lie in [0, 1)"},
  };
  for (const Refusal& refusal : refusals) {
    const ProgramResult r = runSynth(scratch, refusal.arguments);
    EXPECT_EQ(r.status, 2) << refusal.name;
    EXPECT_NE(r.err.find(std::string("wgindex-synth: ") + refusal.message), std::string::npos)
        << refusal.name << ": " << r.err;
    EXPECT_NE(r.err.find("Try 'wgindex-synth --help'."), std::string::npos) << refusal.name;
    EXPECT_TRUE(fs::is_empty(scratch)) << refusal.name;
  }
}

// The options themselves are valid, so the failure comes from the file system, where a regular
// file stands in the place of the parent directory. That separates status 1 from the status 2 of
// bad usage.
TEST_F(SynthCommand, ADirectoryThatCannotBeMadeEndsWithStatusOne) {
  wgindex::testing::writeFile(scratch / "plain", "a file, not a directory\n");
  const ProgramResult r = runSynth(scratch, crystalGuide("plain/run"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("wgindex-synth: "), std::string::npos);
}

// An image is written beside itself and renamed into place: a write that
// fails part of the way (a file size limit, as a full disk) leaves the image
// that was there, and nothing beside it.
TEST_F(SynthCommand, AnImageThatCannotBeWrittenWholeLeavesTheOneBefore) {
  for (const std::string name : {"frame.tif", "frame.png"}) {
    const fs::path file = scratch / "run" / name;
    fs::create_directories(file.parent_path());
    wgindex::testing::writeFile(file, "the frame before\n");
    // 128 noisy lines of 200 16-bit pixels, beyond 8 blocks however compressed.
    std::string command = "ulimit -f 8 && exec '" WGINDEX_SYNTH_PROGRAM "'";
    // The single quotes keep each argument whole for the shell, which holds as long as no argument
    // contains one. Uncompressed, the pixels take 128 * 200 * 2 = 51200 bytes. Crossing the limit
    // raises SIGXFSZ, whose default action ends the process, so the exit status 1 and the message
    // below require the program to outlive that signal.
    for (const std::string& a : with(crystalGuide("run"), {"--image", name, "--lines", "128", "--noise", "0.01"})) {
      command += " '" + a + "'";
    }
    const ProgramResult r = wgindex::testing::runCommand(scratch, "", {"/bin/sh", "-c", command});
    EXPECT_EQ(r.status, 1) << name << ": " << r.err;
    // Searching backwards from position 0 can match only at the start, so this asks that the error
    // text begin with the message.
    EXPECT_EQ(r.err.rfind("wgindex-synth: cannot write run/" + name + ": ", 0), 0u) << r.err;
    EXPECT_EQ(readFile(file), "the frame before\n") << name;
    EXPECT_EQ(wgindex::testing::listDirectory(scratch / "run"), std::vector<std::string>{name});
    // Without this the first format's image would still be in the directory and spoil the listing
    // expected for the second.
    fs::remove_all(scratch / "run");
  }
}

// The expected range can be checked by hand: grid point k lies at 0.2 + 0.04 k, so 387 and 603 lie
// at 15.68 and 24.32, each 4.32 from the centre at 20.
TEST_F(SynthCommand, WritesTheRunDescriptionAndTheAnswersAsTheProgramReadsThem) {
  const ProgramResult r = runSynth(scratch, with(crystalGuide("run"), {"--field", "--go-on", "2"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // Thirteen values, the count from column 1; start values from the truth
  // with the baseline at 0, steps a tenth of dn and of w.
  EXPECT_EQ(readFile(scratch / "run" / "xdat"), "0.2\n39.8\n200\n0.633\n2.2\n0\n0.01\n5\n20\n0.001\n0.001\n0.5\n0.5\n");
  // Field data, no smoothing, a fifth of the spacing, the range of intensity
  // above 1e-3 of the peak, two answers to go on and the final 0.
  EXPECT_EQ(readFile(scratch / "run" / "answers.txt"), "0\n0\n0.04\n387\n603\n1\n1\n0\n");
  const TruthFile truth = readTruth(scratch / "run" / "truth.txt");
  EXPECT_EQ(truth.values.at("command"),
            "wgindex-synth run --lambda 0.633 --nsub 2.2 --dn 0.01 --width 5 --centre 20 --dx 0.2 --npts 200 "
            "--field --go-on 2");
  // The truth holds one row for each grid point, which lets the reconstruction tests find point k
  // at index k - 1.
  EXPECT_EQ(truth.count("grid_points"), 994);
  EXPECT_EQ(truth.rows.size(), 994u);
}

TEST_F(SynthCommand, NoiseIsReproducibleFromItsSeed) {
  // Each call needs a directory name of its own, so that no run overwrites another's data. The
  // check is an EXPECT because ASSERT cannot be used in a function that returns a value.
  const auto noisy = [&](const std::string& dir, const std::string& seed) {
    EXPECT_EQ(runSynth(scratch, with(crystalGuide(dir), {"--noise", "0.005", "--seed", seed})).status, 0);
    return readFile(scratch / dir / "dfield.dat");
  };
  const std::string first = noisy("a", "7");
  EXPECT_EQ(noisy("b", "7"), first);
  EXPECT_NE(noisy("c", "8"), first);
  // A detector records no negative intensity.
  EXPECT_NE(first[0], '-');
  // The check before this one covers the first line and this one the lines after it. Only a
  // leading minus counts, so an exponent as in 1e-21 passes.
  EXPECT_EQ(first.find("\n-"), std::string::npos);
}

}  // namespace
}  // namespace wgindex::synth::testing
