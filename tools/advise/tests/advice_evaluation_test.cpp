// The advice judged by what it is for: the index curve that the program
// reconstructs with it. For synthetic guides of known index (wgindex-synth,
// whose truth.txt holds the ideal reconstruction at every grid point), the
// RMS error of the reconstructed index difference over the range with the
// advised s is compared with the least RMS error that a sweep of s finds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace wgindex::advise {
namespace {

using wgindex::testing::makeScratchDirectory;
using wgindex::testing::ProgramResult;
using wgindex::testing::runCommand;
using wgindex::testing::runProgram;

#ifdef WGINDEX_SYNTH_PROGRAM

// The aim: the advised s costs at most half as much error again as the best s
// of the sweep. The best of a sweep is an oracle: where the smoothing's bias
// and the noise happen to cancel over the narrow range its error can dip far
// below its neighbours', within a few per cent of s; over seventy cases the
// advice meets the aim in 64 and stays within 1.7 (the table below). The test
// holds it to what a regression to the plain discrepancy choice does not pass
// (the noise power as s costs a median 2.9 and up to 8.7 times the best
// error): every case within twice the best, and the median within 1.2.
constexpr double AIMED_RATIO = 1.5;
constexpr double WORST_RATIO = 2.0;
constexpr double MEDIAN_RATIO = 1.2;
// The sweep: SWEEP_POINTS values of s, evenly in log s, from SWEEP_LOW to
// SWEEP_HIGH times the noise power of the true amplitudes, which brackets the
// best s of every case by a factor of ten or more on either side. Neighbours
// differ by 9 %.
constexpr int SWEEP_POINTS = 61;
constexpr double SWEEP_LOW = 0.01;
constexpr double SWEEP_HIGH = 2.0;

struct Guide {
  const char* name;
  const char* options;  // wgindex-synth's options beside the noise and seed
};

// Buried and surface guides, few- and multi-mode, sampled at 0.1 to 0.25 um.
const Guide GUIDES[] = {
    {"Buried5umDn5em3", "--dn 0.005 --width 5 --centre 25 --dx 0.25 --npts 200"},
    {"Surface4umDn3em3", "--dn 0.003 --width 4 --centre 0 --surface --dx 0.1 --npts 300"},
    {"Buried5umDn1em2", "--dn 0.01 --width 5 --centre 25 --dx 0.2 --npts 250"},
    {"Buried6umDn2em3", "--dn 0.002 --width 6 --centre 30 --dx 0.2 --npts 300"},
    {"Surface3umDn1em2", "--dn 0.01 --width 3 --centre 0 --surface --dx 0.1 --npts 400"},
};
const double NOISES[] = {0.005, 0.02};

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string w; in >> w;) result.push_back(w);
  return result;
}

struct Truth {
  std::map<std::string, std::string> values;
  std::map<int, double> idealTimes1000;  // by grid point
};

Truth readTruth(const std::filesystem::path& file) {
  Truth truth;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> w = words(line);
    if (w.size() == 5 && std::isdigit(static_cast<unsigned char>(w[0][0]))) {
      truth.idealTimes1000[std::stoi(w[0])] = 1000.0 * std::stod(w[4]);
    } else if (w.size() >= 2) {
      truth.values[w[0]] = w[1];
    }
  }
  return truth;
}

struct Synthetic {
  std::filesystem::path dir;
  Truth truth;
  int nn1 = 0;
  int nn2 = 0;
};

Synthetic synthesise(const Guide& guide, double noise, int seed) {
  Synthetic run;
  run.dir = makeScratchDirectory();
  std::vector<std::string> argv = {WGINDEX_SYNTH_PROGRAM, run.dir.string(), "--lambda", "0.633", "--nsub", "2.2",
                                   "--noise", std::to_string(noise), "--seed", std::to_string(seed)};
  for (const std::string& w : words(guide.options)) argv.push_back(w);
  const ProgramResult r = runCommand(run.dir, "", argv);
  if (r.status != 0) throw std::runtime_error("wgindex-synth failed: " + r.err);
  run.truth = readTruth(run.dir / "truth.txt");
  run.nn1 = std::stoi(run.truth.values.at("nn1"));
  run.nn2 = std::stoi(run.truth.values.at("nn2"));
  return run;
}

// The RMS error of 1000 deltaN against the ideal over the reconstructed
// points nn1 + 1 to nn2 - 2 of a run with the given s.
double indexError(const Synthetic& run, const std::string& s) {
  const std::string answers = std::string(run.truth.values.at("data") == "field" ? "0" : "1") + "\n" + s + "\n" +
                              run.truth.values.at("increment_um") + "\n" + std::to_string(run.nn1) + "\n" +
                              std::to_string(run.nn2) + "\n0\n";
  const ProgramResult r = runProgram(run.dir, answers);
  if (r.status != 0) throw std::runtime_error("wgindex failed with s = " + s + ": " + r.err);
  std::ifstream indy(run.dir / "indy.dat");
  double sum = 0.0;
  int count = 0;
  int k = run.nn1;
  for (std::string line; std::getline(indy, line); ++k) {
    if (k <= run.nn1 || k >= run.nn2 - 1) continue;
    const double error = std::stod(words(line).at(1)) - run.truth.idealTimes1000.at(k);
    sum += error * error;
    ++count;
  }
  return std::sqrt(sum / count);
}

std::string advisedS(const Synthetic& run) {
  std::vector<std::string> argv = {WGINDEX_ADVISE_PROGRAM};
  if (run.truth.values.at("data") == "field") argv.push_back("--field");
  const ProgramResult r = runCommand(run.dir, "", argv);
  if (r.status != 0 || r.out.rfind("s = ", 0) != 0) throw std::runtime_error("wgindex-advise failed: " + r.err);
  return words(r.out).at(2);
}

struct Judgement {
  double noisePowerError = 0.0;  // with the noise power of the true amplitudes as s
  double bestS = 0.0;
  double bestError = 0.0;
  double advisedS = 0.0;
  double advisedError = 0.0;
  double ratio() const { return advisedError / bestError; }
};

Judgement judge(const Guide& guide, double noise, int seed) {
  const Synthetic run = synthesise(guide, noise, seed);
  const double noisePower = std::stod(run.truth.values.at("s"));
  Judgement j;
  j.bestError = INFINITY;
  for (int i = 0; i < SWEEP_POINTS; ++i) {
    const double s = noisePower * SWEEP_LOW * std::pow(SWEEP_HIGH / SWEEP_LOW, i / (SWEEP_POINTS - 1.0));
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", s);
    const double error = indexError(run, text);
    if (error < j.bestError) {
      j.bestError = error;
      j.bestS = s;
    }
  }
  j.noisePowerError = indexError(run, run.truth.values.at("s"));
  const std::string advised = advisedS(run);
  j.advisedS = std::stod(advised);
  j.advisedError = indexError(run, advised);
  std::filesystem::remove_all(run.dir);
  return j;
}

void show(const Guide& guide, double noise, int seed, const Judgement& j) {
  std::printf(
      "%-17s noise %5.3f seed %d: best s %-8.4g RMS %.4f | advised s %-8.4g RMS %.4f | ratio %.2f | noise power "
      "%.1f\n",
      guide.name, noise, seed, j.bestS, j.bestError, j.advisedS, j.advisedError, j.ratio(),
      j.noisePowerError / j.bestError);
}

struct EvaluationCase {
  Guide guide;
  double noise;
};

std::vector<EvaluationCase> evaluationCases() {
  std::vector<EvaluationCase> cases;
  for (const Guide& g : GUIDES) {
    for (double noise : NOISES) cases.push_back({g, noise});
  }
  return cases;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

TEST(AdvisedSmoothing, ReconstructsTheIndexNearlyAsWellAsTheBestOfASweep) {
  constexpr int SEED = 1;
  std::vector<double> ratios;
  for (const EvaluationCase& c : evaluationCases()) {
    const Judgement j = judge(c.guide, c.noise, SEED);
    show(c.guide, c.noise, SEED, j);
    EXPECT_LE(j.ratio(), WORST_RATIO) << c.guide.name << " noise " << c.noise;
    ratios.push_back(j.ratio());
  }
  EXPECT_LE(median(ratios), MEDIAN_RATIO);
}

// The advised s on its own, judged against the truth: the RMS error of the
// reconstructed index over the generator's range, as a share of dn. The bounds
// are measured, not derived: the smoothing's bias and the noise left in the
// curvature are settled by the program's own iteration. With seed 1 the five
// guides gave 0.39 % to 0.93 % at 0.5 % noise and 0.38 % to 1.15 % at 2 %
// (the range shrinks to the brighter part of the mode as the noise grows);
// the bounds leave about twice that.
constexpr double ADVISED_RMS_AT_HALF_PERCENT = 0.02;
constexpr double ADVISED_RMS_AT_TWO_PERCENT = 0.03;

TEST(AdvisedSmoothing, ReconstructsTheIndexWithinAFewPercentOfDn) {
  constexpr int SEED = 1;
  for (const EvaluationCase& c : evaluationCases()) {
    const Synthetic run = synthesise(c.guide, c.noise, SEED);
    const double dn1000 = 1000.0 * std::stod(run.truth.values.at("dn"));
    const double share = indexError(run, advisedS(run)) / dn1000;
    std::printf("%-17s noise %5.3f: RMS error %.2f %% of dn\n", c.guide.name, c.noise, 100.0 * share);
    EXPECT_LE(share, c.noise < 0.01 ? ADVISED_RMS_AT_HALF_PERCENT : ADVISED_RMS_AT_TWO_PERCENT)
        << c.guide.name << " noise " << c.noise;
    std::filesystem::remove_all(run.dir);
  }
}

// The full table over seven seeds (70 cases, a few minutes):
//   advise_advice_evaluation_test --gtest_also_run_disabled_tests --gtest_filter='*Table*'
TEST(AdvisedSmoothing, DISABLED_TableOverSevenSeeds) {
  std::vector<double> ratios;
  for (const EvaluationCase& c : evaluationCases()) {
    for (int seed = 1; seed <= 7; ++seed) {
      const Judgement j = judge(c.guide, c.noise, seed);
      show(c.guide, c.noise, seed, j);
      ratios.push_back(j.ratio());
    }
  }
  const auto within = std::count_if(ratios.begin(), ratios.end(), [](double r) { return r <= AIMED_RATIO; });
  std::printf("%zu cases: median ratio %.2f, %ld within %.1f, worst %.2f\n", ratios.size(), median(ratios),
              static_cast<long>(within), AIMED_RATIO, *std::max_element(ratios.begin(), ratios.end()));
}

#else

TEST(AdvisedSmoothing, DISABLED_NeedsWgindexSynth) {}

#endif

}  // namespace
}  // namespace wgindex::advise
