// wgindex-refit as a whole, run in hand-made run directories.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runfiles/json_record.hpp"
#include "tools/guide/index_relation.hpp"
#include "tests/support/run_program.hpp"
#include "tools/refit/tests/run_text.hpp"

namespace wgindex::refit {
namespace {

using namespace testing;
using wgindex::testing::ProgramResult;
using wgindex::testing::readFile;
using wgindex::testing::writeFile;

// A number of refit.json at its path of keys, as the tools read it.
double refitValue(const std::string& json, std::initializer_list<std::string_view> path) {
  return runfiles::jsonNumberAt(json, path, "refit.json");
}

ProgramResult runTool(const std::filesystem::path& directory, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), WGINDEX_REFIT_PROGRAM);
  return wgindex::testing::runCommand(directory, "", arguments);
}

// A reconstructed profile as the program writes it: a Gaussian on a negative
// baseline, 0.0 at the range ends (the first point and the last two).
constexpr float BASELINE = -9.104f;  // 1000 · index
constexpr float AMPLITUDE = 10.03f;
constexpr float WIDTH = 5.0f;
constexpr float CENTRE = 50.0f;

float profileAt(float x) {
  const double u = (x - CENTRE) / WIDTH;
  return static_cast<float>(BASELINE + AMPLITUDE * std::exp(-u * u));
}

class RefitToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string indy, listing;
    const int first = 457, last = 543;
    for (int k = first; k <= last; ++k) {
      const float x = static_cast<float>(k) * 0.1f;
      const bool computed = k > first && k < last - 1;
      const float value = computed ? profileAt(x) : 0.0f;
      indy += freeRecord({x, value, 0.0f}) + "\r\n";
      if (computed) listing += onConsole(freeRecord({x, value, 0.5f}));
    }
    writeFile(directory_ / "indy.dat", indy);
    // The program's own fit, its baseline held at 0, drifted off the guide.
    writeFile(directory_ / "console.txt", parameterTable(0.1f, 99.5f, 0.633f, 2.2f) + listing +
                                              finalParameters(0.0f, 0.0021f, 0.0123f, 57.3f) +
                                              resultTable(57.3f, 0.0021f, 9.0167f, 0.0f));
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory_ = wgindex::testing::makeScratchDirectory();
};

// Exact data, written with seven digits: the fit recovers what they hold to
// about ten units of the last digit written (1e-6 in indy.dat, 1e-9 in index).
constexpr double EXACT_WIDTH = 1e-5;
constexpr double EXACT_INDEX = 1e-8;
// refit.json shows ten significant digits.
constexpr double JSON_DIGITS = 1e-12;

TEST_F(RefitToolTest, RefitsWithAFreeBaselineAndWritesTheJson) {
  const ProgramResult r = runTool(directory_, {"--log", "console.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("points used: 84"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 not reconstructed (0.0)"), std::string::npos) << r.out;
  const std::string json = readFile(directory_ / "refit.json");
  EXPECT_NEAR(refitValue(json, {"width", "value"}), WIDTH, EXACT_WIDTH);
  EXPECT_NEAR(refitValue(json, {"centre", "value"}), CENTRE, EXACT_WIDTH);
  EXPECT_NEAR(refitValue(json, {"baseline", "value"}), BASELINE / 1000.0, EXACT_INDEX);
  EXPECT_NEAR(refitValue(json, {"amplitude", "value"}), AMPLITUDE / 1000.0, EXACT_INDEX);
  EXPECT_NEAR(refitValue(json, {"neff_minus_nsub"}), guide::effectiveIndexAboveSubstrate(BASELINE / 1000.0, 2.2),
              EXACT_INDEX);
  EXPECT_EQ(refitValue(json, {"points_used"}), 84.0);
  for (const char* key :
       {"amplitude", "width", "centre", "baseline", "residual_rms", "neff_minus_nsub", "points_used", "sigma"}) {
    EXPECT_NE(json.find(std::string("\"") + key + "\""), std::string::npos) << key;
  }
}

TEST_F(RefitToolTest, AnEffectiveIndexFixesTheBaseline) {
  // nSub as the program's reader takes the console's 2.2000000: the 32-bit
  // value nearest 2.2, the one the run computed with.
  const double neff = 2.209;
  const ProgramResult r = runTool(directory_, {"--log", "console.txt", "--neff", "2.209"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string json = readFile(directory_ / "refit.json");
  EXPECT_NEAR(refitValue(json, {"baseline", "value"}), guide::baselineForEffectiveIndex(neff, 2.2f), JSON_DIGITS);
  EXPECT_EQ(refitValue(json, {"baseline", "sigma"}), 0.0);
  EXPECT_NE(json.find("\"fixed\": true"), std::string::npos);
}

TEST_F(RefitToolTest, WithoutTheConsoleTheSubstrateIndexIsGiven) {
  const ProgramResult r = runTool(directory_, {"--nsub", "2.2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NEAR(refitValue(readFile(directory_ / "refit.json"), {"width", "value"}), WIDTH, EXACT_WIDTH);
}

TEST_F(RefitToolTest, HelpExplainsAndOpensNothing) {
  std::filesystem::remove(directory_ / "indy.dat");
  const ProgramResult r = runTool(directory_, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: wgindex-refit"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "refit.json"));
}

TEST_F(RefitToolTest, BadUsageEndsWithStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {},                                      // no substrate index from anywhere
      {"--frobnicate"},                        // unknown
      {"--nsub"},                              // no value
      {"--nsub", "abc"},                       // not a number
      {"--nsub", "0.5"},                       // not an index
      {"--nsub", "2.2", "--nsub", "2.3"},      // twice
      {"--nsub", "2.2", "--seed", "3"},        // belongs to the calibration
      {"--nsub", "2.2", "--calibrate", "20"},  // the calibration needs the console
      {"--log", "console.txt", "--calibrate", "1"},
      {"--log", "console.txt", "--jobs", "4"},  // belongs to the calibration
      {"--log", "console.txt", "--calibrate", "20", "--jobs", "0"},
      {"--log", "console.txt", "--calibrate", "20", "--jobs", "257"},
      {"--log", "console.txt", "--neff", "2.1"},  // below nSub: no guided mode
  };
  for (const auto& arguments : cases) {
    const ProgramResult r = runTool(directory_, arguments);
    std::string shown;
    for (const auto& a : arguments) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown << r.err;
    EXPECT_NE(r.err.find("wgindex-refit: "), std::string::npos) << shown;
  }
}

TEST_F(RefitToolTest, MissingOrMalformedFilesEndWithStatus1AndNameTheFile) {
  const struct {
    const char* file;
    const char* content;  // nullptr: remove the file
    std::vector<std::string> arguments;
  } cases[] = {
      {"indy.dat", nullptr, {"--nsub", "2.2"}},
      {"indy.dat", "   1.0   2.0\r\n", {"--nsub", "2.2"}},
      {"console.txt", nullptr, {"--log", "console.txt"}},
      {"console.txt", "Stop - Program terminated.\r\n", {"--log", "console.txt"}},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.content == nullptr) {
      std::filesystem::remove(directory_ / c.file);
    } else {
      writeFile(directory_ / c.file, c.content);
    }
    const ProgramResult r = runTool(directory_, c.arguments);
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
  }
}

TEST_F(RefitToolTest, AProfileFlatterThanAnyGaussianIsExplained) {
  std::string indy;
  for (int k = 480; k <= 520; ++k) {
    const float x = static_cast<float>(k) * 0.1f;
    indy += freeRecord({x, 1.0f - 0.1f * (x - 50.0f) * (x - 50.0f), 0.0f}) + "\r\n";
  }
  writeFile(directory_ / "indy.dat", indy);
  const ProgramResult r = runTool(directory_, {"--nsub", "2.2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--neff"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace wgindex::refit
