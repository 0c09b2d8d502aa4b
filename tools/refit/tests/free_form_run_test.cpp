// wgindex-refit on a run written in the free forms the program accepts gives
// what it gives on the same run written plainly: it reads xdat, dfield.dat
// and the answers (for its calibration), indy.dat and the console as the
// program's own reader does.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/free_form_run.hpp"
#include "tests/support/run_program.hpp"

namespace wgindex::refit {
namespace {

using wgindex::testing::makeScratchDirectory;
using wgindex::testing::ProgramResult;
using wgindex::testing::readFile;
using wgindex::testing::runAsTheOperator;
using wgindex::testing::runCommand;
using wgindex::testing::writeInFreeForms;

// The buried guide of the shipped examples with 0.5 % noise; its effective
// index as the generator solves it (the line "neff" of the truth.txt that
// wgindex-synth writes, examples/buried-crystal/truth.txt).
const std::vector<std::string> GUIDE = {"--lambda", "0.633", "--nsub", "2.2",  "--dn",    "0.01", "--width",
                                        "5",        "--centre", "20",  "--dx", "0.2",     "--npts", "200",
                                        "--noise",  "0.005",    "--seed", "3"};
constexpr const char* NEFF = "2.20907617691";

ProgramResult refit(const std::filesystem::path& dir, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), WGINDEX_REFIT_PROGRAM);
  return runCommand(dir, "", arguments);
}

TEST(FreeFormRun, IsRefittedAndCalibratedAsThePlainRun) {
  const auto plain = makeScratchDirectory();
  std::vector<std::string> synth = {WGINDEX_SYNTH_PROGRAM, plain.string()};
  synth.insert(synth.end(), GUIDE.begin(), GUIDE.end());
  ASSERT_EQ(runCommand(plain, "", synth).status, 0);
  const auto fancy = makeScratchDirectory();
  writeInFreeForms(plain, fancy);
  ASSERT_NE(readFile(fancy / "dfield.dat"), readFile(plain / "dfield.dat"));
  runAsTheOperator(plain);
  runAsTheOperator(fancy);

  // The calibration's noise is seeded by dfield.dat's bytes unless a seed is
  // given: the two runs' bytes differ.
  const std::vector<std::vector<std::string>> uses = {
      {"--log", "console.txt", "--neff", NEFF},
      {"--log", "console.txt", "--neff", NEFF, "--calibrate", "4", "--seed", "11"},
  };
  for (const auto& arguments : uses) {
    SCOPED_TRACE(arguments.size());
    const ProgramResult fromPlain = refit(plain, arguments);
    const std::string plainJson = readFile(plain / "refit.json");
    const ProgramResult fromFancy = refit(fancy, arguments);
    ASSERT_EQ(fromPlain.status, 0) << fromPlain.err;
    EXPECT_EQ(fromFancy.status, 0) << fromFancy.err;
    EXPECT_EQ(fromFancy.out, fromPlain.out);
    EXPECT_EQ(readFile(fancy / "refit.json"), plainJson);
  }
  std::filesystem::remove_all(plain);
  std::filesystem::remove_all(fancy);
}

}  // namespace
}  // namespace wgindex::refit
