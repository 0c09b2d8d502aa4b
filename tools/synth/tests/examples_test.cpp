// The shipped examples are what their recorded commands make: each example's
// make.sh regenerates its inputs byte for byte, and wgindex, fed its
// answers.txt, writes its console.txt, dfiel.dat, splin.dat and indy.dat
// byte for byte. An example made from a camera image (one with a run/
// directory) is made whole by its make.sh, image and analysis: every file it
// holds is made again byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tools/synth/tests/synth_run.hpp"

namespace wgindex::synth::testing {
namespace {

namespace fs = std::filesystem;
using wgindex::testing::readFile;

const fs::path EXAMPLES = WGINDEX_EXAMPLES_DIR;

std::vector<std::string> exampleNames() {
  std::vector<std::string> names;
  if (!fs::is_directory(EXAMPLES)) return names;
  for (const auto& entry : fs::directory_iterator(EXAMPLES)) {
    if (fs::exists(entry.path() / "make.sh")) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ShippedExample : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { scratch = wgindex::testing::makeScratchDirectory(); }
  void TearDown() override { fs::remove_all(scratch); }
  fs::path shipped() const { return EXAMPLES / GetParam(); }
  fs::path scratch;
};

// Every file under the directory but make.sh, by its path within it.
std::set<std::string> filesUnder(const fs::path& dir) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().filename() != "make.sh") {
      files.insert(fs::relative(entry.path(), dir).string());
    }
  }
  return files;
}

void expectCameraExampleMadeAgain(const fs::path& shipped, const fs::path& scratch) {
#ifdef WGINDEX_ANALYSE_PROGRAM
  const ProgramResult made = wgindex::testing::runCommand(
      scratch, "",
      {"/usr/bin/env", std::string("WGINDEX_SYNTH=") + WGINDEX_SYNTH_PROGRAM,
       std::string("WGINDEX_ANALYSE=") + WGINDEX_ANALYSE_PROGRAM, "sh", (shipped / "make.sh").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::set<std::string> files = filesUnder(shipped);
  EXPECT_EQ(filesUnder(scratch), files);
  for (const std::string& file : files) {
    EXPECT_EQ(readFile(scratch / file), readFile(shipped / file)) << file << " differs";
  }
#else
  (void)shipped;
  (void)scratch;
  GTEST_SKIP() << "wgindex-analyse is not built here (it needs libtiff and libpng): the camera example is not made";
#endif
}

TEST_P(ShippedExample, IsRegeneratedByteForByteByItsCommandAndTheProgram) {
  if (fs::is_directory(shipped() / "run")) {
    expectCameraExampleMadeAgain(shipped(), scratch);
    return;
  }
  const ProgramResult made = wgindex::testing::runCommand(
      scratch, "",
      {"/usr/bin/env", std::string("WGINDEX_SYNTH=") + WGINDEX_SYNTH_PROGRAM, "sh", (shipped() / "make.sh").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  for (const char* input : {"xdat", "dfield.dat", "answers.txt", "truth.txt"}) {
    EXPECT_EQ(readFile(scratch / input), readFile(shipped() / input)) << input << " differs";
  }

  const ProgramResult run = wgindex::testing::runProgram(scratch, readFile(scratch / "answers.txt"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, readFile(shipped() / "console.txt")) << "console.txt differs";
  for (const char* output : {"dfiel.dat", "splin.dat", "indy.dat"}) {
    EXPECT_EQ(readFile(scratch / output), readFile(shipped() / output)) << output << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ShippedExample, ::testing::ValuesIn(exampleNames()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(ShippedExamples, AreThere) {
  // A buried crystal guide and a surface glass guide at least, and a camera's
  // frame of a guide.
  const auto names = exampleNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "buried-crystal"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "surface-glass"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "camera-buried-crystal"), names.end());
}

}  // namespace
}  // namespace wgindex::synth::testing
