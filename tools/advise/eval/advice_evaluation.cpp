// advice_evaluation: the advised s judged by the index curve the program
// reconstructs with it, against the best s of a sweep, on synthetic guides
// whose truth is known (see evaluation_cases.hpp and synthetic_case.hpp).
//
//   advice_evaluation BUILD_DIR [--set check|tuning|held-out] [--guide NAME] [--jobs N] [--curves] [--assert]
//
// (read as every tool reads its command line: tools/common/command_line.hpp)
//
// For every case it prints the advisor's noise estimate against the true
// noise, the advised s and the index error it gives over the region and over
// the core, each as a ratio to the least error that the sweep finds; then the
// medians, the shares within the aims and the worst ratios, and how far below
// the region's best s the core's lies. The exit status is 1 when a case could
// not be run (its line says which program failed and why), and with --assert
// also when the figures miss the aims that a dozen cases can hold
// (ASSERTED_* below): those of the region and the noise. The core's median is
// an aim over the held-out set; over a dozen cases it swings with two or
// three of them, and it is printed, not asserted. --guide
// keeps the cases of one guide; --curves adds every s of the sweep with its
// errors.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/advise/eval/evaluation_cases.hpp"
#include "tools/advise/eval/process_run.hpp"
#include "tools/advise/eval/synthetic_case.hpp"
#include "tools/common/command_line.hpp"
#include "tools/common/run_tool.hpp"

namespace wgindex::evaluation {
namespace {

// The sweep: s from SWEEP_LOW to SWEEP_HIGH times the noise power of the true
// amplitudes (truth.txt's s), neighbours SWEEP_STEP apart. It brackets the
// best s of every case with room on either side; a best at an end is flagged.
constexpr double SWEEP_LOW = 0.05;
constexpr double SWEEP_HIGH = 10.0;
constexpr double SWEEP_STEP = 1.09;

// The aims the advisor is held to: over the region the advised s costs a
// median at most 1.3 times the best error, within 1.5 times in five cases of
// six, never above 2.5 times; over the core a median within twice the best;
// the noise estimate within a factor 1.5 of the truth.
constexpr double ASSERTED_REGION_MEDIAN = 1.3;
constexpr double AIMED_REGION_RATIO = 1.5;
constexpr double AIMED_REGION_SHARE = 5.0 / 6.0;
constexpr double ASSERTED_REGION_WORST = 2.5;
constexpr double AIMED_CORE_MEDIAN = 2.0;
constexpr double ASSERTED_NOISE_FACTOR = 1.5;

struct Swept {
  double s = 0.0;
  double error = INFINITY;
  bool atEnd = false;
};

struct SweepPoint {
  double s = 0.0;
  IndexErrors errors;
};

struct CaseResult {
  CaseSetup setup;
  std::vector<SweepPoint> curve;
  std::string failure;  // empty when the case ran
  AdvisorOutput advice;
  IndexErrors advised;
  IndexErrors noisePower;  // with the noise power of the true amplitudes as s, wgindex-synth's answer
  Swept bestRegion;
  Swept bestCore;
  double regionRatio() const { return advised.region / bestRegion.error; }
  double coreRatio() const { return advised.core / bestCore.error; }
  double noisePowerRegionRatio() const { return noisePower.region / bestRegion.error; }
  double noisePowerCoreRatio() const { return noisePower.core / bestCore.error; }
  double noiseRatio() const { return advice.noise / setup.noise; }
};

std::string sText(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", s);
  return text;
}

void sweep(const Programs& programs, const SyntheticCase& run, CaseResult& result) {
  const int points = static_cast<int>(std::ceil(std::log(SWEEP_HIGH / SWEEP_LOW) / std::log(SWEEP_STEP))) + 1;
  for (int i = 0; i < points; ++i) {
    const double s = run.noisePower() * SWEEP_LOW * std::pow(SWEEP_STEP, i);
    const IndexErrors e = indexErrors(programs, run, sText(s));
    result.curve.push_back({s, e});
    const bool end = i == 0 || i == points - 1;
    if (e.region < result.bestRegion.error) result.bestRegion = {s, e.region, end};
    if (e.core < result.bestCore.error) result.bestCore = {s, e.core, end};
  }
}

CaseResult evaluate(const Programs& programs, const CaseSetup& setup, const std::filesystem::path& scratch) {
  CaseResult result;
  result.setup = setup;
  const std::filesystem::path dir =
      scratch / (std::string(setup.guide.name) + "-" + sText(setup.noise) + "-" + std::to_string(setup.seed));
  try {
    const SyntheticCase run = makeCase(programs, setup, dir);
    result.advice = adviseOn(programs, run);
    result.advised = indexErrors(programs, run, result.advice.s);
    result.noisePower = indexErrors(programs, run, run.values.at("s"));
    sweep(programs, run, result);
  } catch (const std::exception& e) {
    result.failure = e.what();
  }
  std::filesystem::remove_all(dir);
  return result;
}

std::vector<CaseResult> evaluateAll(const Programs& programs, const std::vector<CaseSetup>& cases, int jobs) {
  const std::filesystem::path scratch = scratchDirectory("wgindex-advice-evaluation");
  std::vector<CaseResult> results(cases.size());
  std::mutex progress;
  std::size_t done = 0;
  forEachInParallel(cases.size(), jobs, [&](std::size_t i) {
    results[i] = evaluate(programs, cases[i], scratch);
    const std::lock_guard<std::mutex> lock(progress);
    std::fprintf(stderr, "\r%zu of %zu cases", ++done, cases.size());
  });
  std::fprintf(stderr, "\n");
  std::filesystem::remove_all(scratch);
  return results;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The whole sweep of a case: s, and the index error over the region and the
// core as ratios to the advised s's.
void printCurve(const CaseResult& r) {
  if (!r.failure.empty()) return;
  for (const SweepPoint& p : r.curve) {
    std::printf("    s %-9s (%5.2f x advised)  region %.4f  core %.4f\n", sText(p.s).c_str(), p.s / std::stod(r.advice.s),
                p.errors.region, p.errors.core);
  }
}

void printCase(const CaseResult& r) {
  if (!r.failure.empty()) {
    std::printf("%-26s %5.3f %4d  FAILED: %s\n", r.setup.guide.name, r.setup.noise, r.setup.seed, r.failure.c_str());
    return;
  }
  std::printf("%-26s %5.3f %4d  noise %5.2f  s %-9s best %-9s %-9s | region %.4f %5.2f%s | core %.4f %5.2f%s\n",
              r.setup.guide.name, r.setup.noise, r.setup.seed, r.noiseRatio(), r.advice.s.c_str(),
              sText(r.bestRegion.s).c_str(), sText(r.bestCore.s).c_str(), r.advised.region, r.regionRatio(),
              r.bestRegion.atEnd ? "!" : " ", r.advised.core, r.coreRatio(), r.bestCore.atEnd ? "!" : " ");
}

struct Summary {
  std::size_t cases = 0;
  std::size_t failed = 0;
  double regionMedian = 0.0;
  std::size_t regionWithinAim = 0;
  double regionWorst = 0.0;
  double coreMedian = 0.0;
  double coreWorst = 0.0;
  double coreBestShare = 0.0;  // median of the core's best s over the region's
  double noisePowerRegionMedian = 0.0;
  double noisePowerCoreMedian = 0.0;
  double noiseLowest = INFINITY;
  double noiseHighest = 0.0;
  std::size_t bestAtEnd = 0;
};

Summary summarise(const std::vector<CaseResult>& results) {
  Summary s;
  std::vector<double> region;
  std::vector<double> core;
  std::vector<double> coreBestShare;
  std::vector<double> noisePowerRegion;
  std::vector<double> noisePowerCore;
  for (const CaseResult& r : results) {
    ++s.cases;
    if (!r.failure.empty()) {
      ++s.failed;
      continue;
    }
    region.push_back(r.regionRatio());
    core.push_back(r.coreRatio());
    coreBestShare.push_back(r.bestCore.s / r.bestRegion.s);
    noisePowerRegion.push_back(r.noisePowerRegionRatio());
    noisePowerCore.push_back(r.noisePowerCoreRatio());
    s.regionWithinAim += r.regionRatio() <= AIMED_REGION_RATIO;
    s.regionWorst = std::max(s.regionWorst, r.regionRatio());
    s.coreWorst = std::max(s.coreWorst, r.coreRatio());
    s.noiseLowest = std::min(s.noiseLowest, r.noiseRatio());
    s.noiseHighest = std::max(s.noiseHighest, r.noiseRatio());
    s.bestAtEnd += r.bestRegion.atEnd || r.bestCore.atEnd;
  }
  if (!region.empty()) {
    s.regionMedian = median(region);
    s.coreMedian = median(core);
    s.coreBestShare = median(coreBestShare);
    s.noisePowerRegionMedian = median(noisePowerRegion);
    s.noisePowerCoreMedian = median(noisePowerCore);
  }
  return s;
}

void printSummary(const std::string& label, const Summary& s) {
  const std::size_t ran = s.cases - s.failed;
  std::printf("%s: %zu cases%s%s\n", label.c_str(), s.cases,
              s.failed > 0 ? (", " + std::to_string(s.failed) + " FAILED").c_str() : "",
              s.bestAtEnd > 0 ? (", " + std::to_string(s.bestAtEnd) + " with a best at an end of the sweep").c_str() : "");
  std::printf("  region (true field >= %.0f %% of peak): median ratio %.2f, %zu of %zu within %.1f, worst %.2f\n",
              100 * REGION_FIELD, s.regionMedian, s.regionWithinAim, ran, AIMED_REGION_RATIO, s.regionWorst);
  std::printf("  core (true field >= %.0f %% of peak): median ratio %.2f, worst %.2f; its best s a median %.2f times "
              "the region's\n",
              100 * CORE_FIELD, s.coreMedian, s.coreWorst, s.coreBestShare);
  std::printf("  noise estimate: %.2f to %.2f times the true noise\n", s.noiseLowest, s.noiseHighest);
  std::printf("  the noise power of the true amplitudes as s (wgindex-synth's answer): median ratio %.2f over the region, "
              "%.2f over the core\n",
              s.noisePowerRegionMedian, s.noisePowerCoreMedian);
}

struct Aim {
  std::string text;
  bool holds;
  bool asserted;  // checked by --assert
};

std::vector<Aim> aims(const Summary& s) {
  const double ran = static_cast<double>(s.cases - s.failed);
  return {
      {"every case runs", s.failed == 0, true},
      {"region: median ratio at most " + sText(ASSERTED_REGION_MEDIAN), s.regionMedian <= ASSERTED_REGION_MEDIAN, true},
      {"region: five cases of six within " + sText(AIMED_REGION_RATIO),
       static_cast<double>(s.regionWithinAim) >= AIMED_REGION_SHARE * ran, true},
      {"region: no ratio above " + sText(ASSERTED_REGION_WORST), s.regionWorst <= ASSERTED_REGION_WORST, true},
      {"core: median ratio at most " + sText(AIMED_CORE_MEDIAN), s.coreMedian <= AIMED_CORE_MEDIAN, false},
      {"noise estimate within a factor " + sText(ASSERTED_NOISE_FACTOR) + " of the true noise on every case",
       s.noiseLowest >= 1.0 / ASSERTED_NOISE_FACTOR && s.noiseHighest <= ASSERTED_NOISE_FACTOR, true},
  };
}

constexpr const char* NAME = "advice_evaluation";

constexpr const char* HELP = R"(Usage: advice_evaluation BUILD_DIR [--set check|tuning|held-out] [--guide NAME]
                         [--jobs N] [--curves] [--assert]

Judges the s wgindex-advise advises by the index curve wgindex reconstructs
with it, against the best s of a sweep, on synthetic guides of known truth,
with the programs built in BUILD_DIR.

Options:
  --set SET    the cases: check, tuning or held-out (default)
  --guide NAME only the cases of this guide
  --jobs N     cases run at once, 1 to 1024; default 8
  --curves     also every s of the sweep with its errors
  --assert     status 1 also when the figures miss the asserted aims
  -h, --help   show this text
  --version    show the version

Exit status: 0 when every case ran (and, with --assert, the aims hold), 1 when
a case could not be run, 2 for bad usage.
)";

// Enough for any machine's cores; each case runs three programs.
constexpr long long MAX_JOBS = 1024;

struct Options {
  std::string build;
  std::string set = "held-out";
  int jobs = 8;
  bool assertAims = false;
  bool curves = false;
  std::string only;  // the cases of this guide alone, when given
};

std::optional<Options> parse(const std::vector<std::string>& arguments) {
  Options o;
  tools::CommandLine line(NAME, HELP);
  line.positional("BUILD_DIR", [&o](const std::string& v) { o.build = tools::nonEmpty("BUILD_DIR", v, "a directory"); });
  line.valued("--set", [&o](const std::string& option, const std::string& v) {
    tools::choice(option, v, {"check", "tuning", "held-out"});
    o.set = v;
  });
  line.valued("--guide", [&o](const std::string&, const std::string& v) { o.only = v; });
  line.valued("--jobs", [&o](const std::string& option, const std::string& v) {
    o.jobs = static_cast<int>(tools::wholeNumberWithin(option, v, 1, MAX_JOBS));
  });
  line.flag("--curves", o.curves);
  line.flag("--assert", o.assertAims);
  if (!line.read(arguments)) return std::nullopt;
  return o;
}

int evaluationCommand(const std::vector<std::string>& arguments) {
  const std::optional<Options> parsed = parse(arguments);
  if (!parsed) return 0;
  const Options& options = *parsed;
  const std::filesystem::path build = std::filesystem::absolute(options.build);
  const Programs programs{(build / "wgindex").string(), (build / "wgindex-synth").string(),
                          (build / "wgindex-advise").string()};
  std::vector<CaseSetup> cases = caseSet(options.set);
  if (!options.only.empty()) {
    std::erase_if(cases, [&](const CaseSetup& c) { return c.guide.name != options.only; });
  }
  const std::vector<CaseResult> results = evaluateAll(programs, cases, options.jobs);
  std::printf("%-26s %5s %4s  %-11s %-11s %-19s | region: RMS/dn ratio | core: RMS/dn ratio\n", "guide", "noise",
              "seed", "noise est/true", "s advised", "best (region, core)");
  for (const CaseResult& r : results) {
    printCase(r);
    if (options.curves) printCurve(r);
  }
  const Summary all = summarise(results);
  printSummary(options.set, all);
  for (double noise : {0.005, 0.01, 0.02}) {
    std::vector<CaseResult> level;
    for (const CaseResult& r : results) {
      if (r.setup.noise == noise) level.push_back(r);
    }
    if (level.empty() || level.size() == results.size()) continue;
    printSummary("at " + sText(100 * noise) + " % noise", summarise(level));
  }
  bool asserted = true;
  for (const Aim& aim : aims(all)) {
    std::printf("%s: %s%s\n", aim.holds ? "holds " : "MISSED", aim.text.c_str(), aim.asserted ? "" : " (not checked by --assert)");
    asserted = asserted && (aim.holds || !aim.asserted);
  }
  if (all.failed > 0) return 1;
  return options.assertAims && !asserted ? 1 : 0;
}

}  // namespace
}  // namespace wgindex::evaluation

int main(int argc, char** argv) {
  using namespace wgindex;
  return tools::runTool(evaluation::NAME, argc, argv, evaluation::evaluationCommand);
}
