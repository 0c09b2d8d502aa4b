// The refit against known truth: synthetic runs of wgindex-synth (buried and
// surface Gaussian guides, clean and noisy), reconstructed by wgindex and
// refitted by wgindex-refit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/refit/index_relation.hpp"
#include "tools/refit/tests/run_text.hpp"

namespace wgindex::refit {
namespace {

using namespace testing;

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program in the directory, standard input and output from and to the
// files named (none when empty); its exit status.
int run(const std::string& program, const std::vector<std::string>& arguments, const std::filesystem::path& directory,
        const std::string& in = "", const std::string& out = "") {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(125);
    if (!in.empty()) ::dup2(::open(in.c_str(), O_RDONLY), 0);
    ::dup2(::open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    ::dup2(::open("/dev/null", O_WRONLY), 2);
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(126);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double jsonValue(const std::string& json, const std::string& key, const std::string& after = "",
                 const std::string& within = "") {
  std::size_t from = within.empty() ? 0 : json.find("\"" + within + "\"");
  if (!after.empty()) from = json.find("\"" + after + "\"", from);
  const std::size_t at = json.find("\"" + key + "\": ", from);
  if (from == std::string::npos || at == std::string::npos) return NAN;
  return std::stod(json.substr(at + key.size() + 4));
}

struct Guide {
  bool surface;
  double width;
  double centre;
  double dx;
  int npts;
};

// The buried guide, and a wider one at the surface sampled finer, so
// that the range can reach its peak six spacings inside the measured stretch.
constexpr Guide BURIED{false, 5.0, 50.0, 0.5, 200};
constexpr Guide SURFACE{true, 8.0, 0.0, 0.25, 400};
constexpr double N_SUB = 2.2;
constexpr double DN = 0.01;

struct RefitOutcome {
  std::string json;
  double neff = 0.0;
};

class SyntheticTruth : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // A synthetic run through the program and the refit; skipped when the
  // programs are not built.
  RefitOutcome refit(const Guide& g, double noise, int seed, std::vector<std::string> refitArguments) {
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
    EXPECT_EQ(run(WGINDEX_SYNTH_PROGRAM, synth, "/"), 0);
    EXPECT_EQ(run(WGINDEX_PROGRAM, {}, directory_, "answers.txt", "console.txt"), 0);
    RefitOutcome r;
    std::istringstream truth(readText(directory_ / "truth.txt"));
    std::string key;
    while (truth >> key) {
      if (key == "neff") truth >> r.neff;
    }
    for (auto& a : refitArguments) {
      if (a == "NEFF") a = formatNeff(r.neff);
    }
    refitArguments.insert(refitArguments.begin(), {"--log", "console.txt"});
    EXPECT_EQ(run(WGINDEX_REFIT_PROGRAM, refitArguments, directory_), 0);
    r.json = readText(directory_ / "refit.json");
    return r;
  }

  static std::string formatNeff(double neff) {
    char text[32];
    std::snprintf(text, sizeof text, "%.12f", neff);
    return text;
  }

  std::filesystem::path directory_ = scratchDirectory();
};

// Clean data. What remains is the model's own error: the reconstruction is
// rho (n^2 - neff^2) / (2 nSub), a Gaussian in n plus a narrower one of relative
// size dn / (2 nSub) = 0.23 %, and the interpolating spline through samples
// 0.5 um apart bends the field by about h^2 / 12 of its fourth derivative
// (some 0.5 % of the curvature here). One per cent holds both.
constexpr double CLEAN_RELATIVE = 0.01;
// The amplitude is about rho dn (1 + dn / (2 nSub)).
const double CLEAN_AMPLITUDE = waveNumberRatio() * DN * (1.0 + DN / (2.0 * N_SUB));

TEST_F(SyntheticTruth, CleanBuriedGuideIsRecoveredWithAFreeBaseline) {
  const RefitOutcome r = refit(BURIED, 0.0, 1, {});
  EXPECT_NEAR(jsonValue(r.json, "value", "width"), BURIED.width, CLEAN_RELATIVE * BURIED.width);
  EXPECT_NEAR(jsonValue(r.json, "value", "centre"), BURIED.centre, CLEAN_RELATIVE * BURIED.width);
  EXPECT_NEAR(jsonValue(r.json, "value", "amplitude"), CLEAN_AMPLITUDE, CLEAN_RELATIVE * DN);
  EXPECT_NEAR(jsonValue(r.json, "neff_minus_nsub"), r.neff - N_SUB, CLEAN_RELATIVE * (r.neff - N_SUB));
  EXPECT_LT(jsonValue(r.json, "value", "baseline"), 0.0);
}

TEST_F(SyntheticTruth, CleanSurfaceGuideIsRecoveredWithTheBaselineFromNeff) {
  const RefitOutcome r = refit(SURFACE, 0.0, 1, {"--neff", "NEFF"});
  EXPECT_NEAR(jsonValue(r.json, "value", "width"), SURFACE.width, CLEAN_RELATIVE * SURFACE.width);
  EXPECT_NEAR(jsonValue(r.json, "value", "centre"), SURFACE.centre, CLEAN_RELATIVE * SURFACE.width);
  EXPECT_NEAR(jsonValue(r.json, "value", "amplitude"), CLEAN_AMPLITUDE, CLEAN_RELATIVE * DN);
}

// Noisy data: the curve fit's own 1-sigma misses the smoothing's bias by many
// of itself, the calibrated guide's 1-sigma holds the truth. Three seeds, each
// within three sigma (a 0.3 % chance each to fail by chance alone, were the
// intervals exact).
constexpr double WITHIN_SIGMAS = 3.0;
constexpr int COPIES = 20;

TEST_F(SyntheticTruth, NoisyBuriedGuideIsRecoveredByTheCalibrationAndNotByTheCurveFitAlone) {
  for (const int seed : {1, 2, 3}) {
    const RefitOutcome r = refit(BURIED, 0.005, seed, {"--neff", "NEFF", "--calibrate", std::to_string(COPIES)});
    const double fitted = jsonValue(r.json, "value", "width");
    const double fittedSigma = jsonValue(r.json, "sigma", "width");
    EXPECT_GT(std::abs(fitted - BURIED.width), 10.0 * fittedSigma) << "seed " << seed;
    const auto expectHolds = [&](const char* key, double truth) {
      const double value = jsonValue(r.json, "value", key, "calibrated");
      const double sigma = jsonValue(r.json, "sigma", key, "calibrated");
      EXPECT_NEAR(value, truth, WITHIN_SIGMAS * sigma) << key << ", seed " << seed;
    };
    expectHolds("width", BURIED.width);
    expectHolds("centre", BURIED.centre);
    expectHolds("dn", DN);
  }
}

}  // namespace
}  // namespace wgindex::refit
