// The refit against known truth: synthetic runs of wgindex-synth (buried and
// surface Gaussian guides, clean and noisy), reconstructed by wgindex and
// refitted by wgindex-refit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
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

// Runs a program in the directory with the given standard input.
ProgramResult run(const std::string& program, std::vector<std::string> arguments,
                  const std::filesystem::path& directory, const std::string& input = "") {
  arguments.insert(arguments.begin(), program);
  return wgindex::testing::runCommand(directory, input, arguments);
}

struct Guide {
  bool surface;
  double width;
  double centre;
  double dx;
  int npts;
};

// A buried guide in a crystal (the index of the shipped buried examples,
// sampled more coarsely), and a wider one at the surface sampled finer, so
// that the range can reach its peak six spacings inside the measured stretch.
constexpr Guide BURIED{false, 5.0, 50.0, 0.5, 200};
constexpr Guide SURFACE{true, 8.0, 0.0, 0.25, 400};
// At 2 % noise neither wgindex-synth nor the advisor finds a range on the
// surface guide (both ask for 30 noise levels, 0.6 of the peak, six spacings
// inside); this one runs from there to a tenth of the peak.
constexpr const char* SURFACE_NOISY_RANGE = "31,84";
constexpr double N_SUB = 2.2;
constexpr double DN = 0.01;

struct RefitOutcome {
  int status = -1;
  std::string json;
  double neff = 0.0;
};

// The advisor's answers for the run in the directory: s, and the increment
// and range when `withRange` and the advisor suggests a range (otherwise the
// synthetic run's stay).
void takeAdvice(const std::filesystem::path& directory, bool withRange) {
  const ProgramResult advised = run(WGINDEX_ADVISE_PROGRAM, {}, directory);
  ASSERT_EQ(advised.status, 0);
  std::map<std::string, std::vector<std::string>> advice;
  std::istringstream lines(advised.out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t equals = line.find(" = ");
    if (equals == std::string::npos) continue;
    std::istringstream values(line.substr(equals + 3));
    std::string v;
    while (values >> v) advice[line.substr(0, equals)].push_back(v);
  }
  std::istringstream given(readFile(directory / "answers.txt"));
  std::vector<std::string> answers;
  for (std::string v; given >> v;) answers.push_back(v);
  ASSERT_GE(answers.size(), 5u);
  ASSERT_EQ(advice["s"].size(), 1u);
  answers[1] = advice["s"][0];
  if (withRange && advice["range"].size() == 2 && advice["increment"].size() == 1) {
    answers[2] = advice["increment"][0];
    answers[3] = advice["range"][0];
    answers[4] = advice["range"][1];
  }
  writeFile(directory / "answers.txt",
            joined({answers[0], "\n", answers[1], "\n", answers[2], "\n", answers[3], "\n", answers[4], "\n0\n"}));
}

class SyntheticTruth : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // A synthetic run (with the advisor's answers when `advised`) through the
  // program and the refit.
  RefitOutcome refit(const Guide& g, double noise, int seed, bool advised, std::vector<std::string> refitArguments) {
    std::filesystem::remove_all(directory_);
    std::vector<std::string> synth = {directory_.string(),
                                      "--lambda",
                                      "0.633",
                                      "--nsub",
                                      "2.2",
                                      "--dn",
                                      "0.01",
                                      "--width",
                                      std::to_string(g.width),
                                      "--centre",
                                      std::to_string(g.centre),
                                      "--dx",
                                      std::to_string(g.dx),
                                      "--npts",
                                      std::to_string(g.npts),
                                      "--noise",
                                      std::to_string(noise),
                                      "--seed",
                                      std::to_string(seed)};
    if (g.surface) synth.push_back("--surface");
    if (g.surface && noise > 0.01) synth.insert(synth.end(), {"--range", SURFACE_NOISY_RANGE});
    EXPECT_EQ(run(WGINDEX_SYNTH_PROGRAM, synth, "/").status, 0);
    // On the surface guide the advisor's range keeps a few points at the peak
    // (it asks for twelve samples inside the measured stretch), too few for a
    // Gaussian: wgindex-synth's range stays there.
    if (advised) takeAdvice(directory_, !g.surface);
    const ProgramResult program = run(WGINDEX_PROGRAM, {}, directory_, readFile(directory_ / "answers.txt"));
    EXPECT_EQ(program.status, 0);
    writeFile(directory_ / "console.txt", program.out);
    RefitOutcome r;
    std::istringstream truth(readFile(directory_ / "truth.txt"));
    std::string key;
    while (truth >> key) {
      if (key == "neff") truth >> r.neff;
    }
    for (auto& a : refitArguments) {
      if (a == "NEFF") a = formatNeff(r.neff);
    }
    refitArguments.insert(refitArguments.begin(), {"--log", "console.txt"});
    r.status = run(WGINDEX_REFIT_PROGRAM, refitArguments, directory_).status;
    r.json = readFile(directory_ / "refit.json");
    return r;
  }

  static std::string formatNeff(double neff) {
    char text[32];
    std::snprintf(text, sizeof text, "%.12f", neff);
    return text;
  }

  std::filesystem::path directory_ = wgindex::testing::makeScratchDirectory();
};

// Clean data. What remains is the model's own error: the reconstruction is
// rho (n^2 - neff^2) / (2 nSub), a Gaussian in n plus a narrower one of relative
// size dn / (2 nSub) = 0.23 %, and the interpolating spline through samples
// 0.5 um apart bends the field by about h^2 / 12 of its fourth derivative
// (some 0.5 % of the curvature here). One per cent holds both.
constexpr double CLEAN_RELATIVE = 0.01;
// The amplitude is about rho dn (1 + dn / (2 nSub)).
const double CLEAN_AMPLITUDE = guide::waveNumberRatio() * DN * (1.0 + DN / (2.0 * N_SUB));

TEST_F(SyntheticTruth, CleanBuriedGuideIsRecoveredWithAFreeBaseline) {
  const RefitOutcome r = refit(BURIED, 0.0, 1, false, {});
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(refitValue(r.json, {"width", "value"}), BURIED.width, CLEAN_RELATIVE * BURIED.width);
  EXPECT_NEAR(refitValue(r.json, {"centre", "value"}), BURIED.centre, CLEAN_RELATIVE * BURIED.width);
  EXPECT_NEAR(refitValue(r.json, {"amplitude", "value"}), CLEAN_AMPLITUDE, CLEAN_RELATIVE * DN);
  EXPECT_NEAR(refitValue(r.json, {"neff_minus_nsub"}), r.neff - N_SUB, CLEAN_RELATIVE * (r.neff - N_SUB));
  EXPECT_LT(refitValue(r.json, {"baseline", "value"}), 0.0);
}

TEST_F(SyntheticTruth, CleanSurfaceGuideIsRecoveredWithTheBaselineFromNeff) {
  const RefitOutcome r = refit(SURFACE, 0.0, 1, false, {"--neff", "NEFF"});
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(refitValue(r.json, {"width", "value"}), SURFACE.width, CLEAN_RELATIVE * SURFACE.width);
  EXPECT_NEAR(refitValue(r.json, {"centre", "value"}), SURFACE.centre, CLEAN_RELATIVE * SURFACE.width);
  EXPECT_NEAR(refitValue(r.json, {"amplitude", "value"}), CLEAN_AMPLITUDE, CLEAN_RELATIVE * DN);
}

// Noisy data with the advisor's s: the curve fit's own 1-sigma misses the
// smoothing's bias by several of itself, the calibrated guide's 1-sigma holds
// the truth. Three seeds, each within three sigma (a 0.3 % chance each to fail
// by chance alone, were the intervals exact).
constexpr double WITHIN_SIGMAS = 3.0;
constexpr int COPIES = 20;

TEST_F(SyntheticTruth, NoisyBuriedGuideIsRecoveredByTheCalibrationAndNotByTheCurveFitAlone) {
  for (const int seed : {1, 2, 3}) {
    const RefitOutcome r = refit(BURIED, 0.005, seed, true, {"--neff", "NEFF", "--calibrate", std::to_string(COPIES)});
    ASSERT_EQ(r.status, 0);
    const double fitted = refitValue(r.json, {"width", "value"});
    const double fittedSigma = refitValue(r.json, {"width", "sigma"});
    EXPECT_GT(std::abs(fitted - BURIED.width), 3.0 * fittedSigma) << "seed " << seed;
    const auto expectHolds = [&](const char* key, double truth) {
      const double value = refitValue(r.json, {"calibrated", key, "value"});
      const double sigma = refitValue(r.json, {"calibrated", key, "sigma"});
      EXPECT_NEAR(value, truth, WITHIN_SIGMAS * sigma) << key << ", seed " << seed;
    };
    expectHolds("width", BURIED.width);
    expectHolds("centre", BURIED.centre);
    expectHolds("dn", DN);
  }
}

// The coverage of the 1-sigma intervals over many noisy runs, for the record:
// opt-in, since each run costs a calibration (a few seconds). Set
// WGINDEX_REFIT_COVERAGE_RUNS to the number of runs per case; the counts are
// printed and recorded as test properties.
struct CoverageCase {
  const char* name;
  Guide guide;
  double noise;
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

class SyntheticCoverage : public SyntheticTruth, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(SyntheticCoverage, CalibratedIntervalsCoverTheTruthMoreOftenThanTheCurveFitAlone) {
  const char* requested = std::getenv("WGINDEX_REFIT_COVERAGE_RUNS");
  if (requested == nullptr) GTEST_SKIP() << "set WGINDEX_REFIT_COVERAGE_RUNS to measure the coverage";
  const int runs = std::atoi(requested);
  const CoverageCase& c = GetParam();
  const double truth[3] = {c.guide.width, DN, c.guide.centre};
  const char* keys[3] = {"width", "dn", "centre"};
  int refits = 0, fitWidth = 0;
  int calibrated[3] = {0, 0, 0};
  for (int seed = 1; seed <= runs; ++seed) {
    const RefitOutcome r = refit(c.guide, c.noise, seed, true, {"--neff", "NEFF", "--calibrate", "50"});
    if (r.status != 0) continue;
    ++refits;
    fitWidth +=
        std::abs(refitValue(r.json, {"width", "value"}) - c.guide.width) <= refitValue(r.json, {"width", "sigma"});
    for (int k = 0; k < 3; ++k) {
      calibrated[k] += std::abs(refitValue(r.json, {"calibrated", keys[k], "value"}) - truth[k]) <=
                       refitValue(r.json, {"calibrated", keys[k], "sigma"});
    }
  }
  std::printf("%s: %d of %d runs refitted; 1-sigma covers w (curve fit alone) %d, calibrated w %d, dn %d, c %d\n",
              c.name, refits, runs, fitWidth, calibrated[0], calibrated[1], calibrated[2]);
  RecordProperty("refits", refits);
  RecordProperty("curve_fit_width", fitWidth);
  RecordProperty("calibrated_width", calibrated[0]);
  RecordProperty("calibrated_dn", calibrated[1]);
  RecordProperty("calibrated_centre", calibrated[2]);
  EXPECT_GE(calibrated[0], fitWidth);
}

INSTANTIATE_TEST_SUITE_P(NoisyGuides, SyntheticCoverage,
                         ::testing::Values(CoverageCase{"Buried05", BURIED, 0.005},
                                           CoverageCase{"Buried2", BURIED, 0.02},
                                           CoverageCase{"Surface05", SURFACE, 0.005},
                                           CoverageCase{"Surface2", SURFACE, 0.02}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wgindex::refit
