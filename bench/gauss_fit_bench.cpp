// Cost of a maximal Gaussian fit: 2000 points of a reconstructed-like index
// profile, a start far from it and small steps, so that the search makes all
// 1001 pattern moves while its caller always lets it go on. The exponentials
// dominate; the fit computes them only for evaluations whose (x(3), x(4)) pair
// differs from the previous one. Measured in the same run:
//   floor:     those exponentials alone, in a bare loop;
//   recompute: every evaluation of the fit done the plain way, all exponentials
//              computed again.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

#include "fit/gauss_fit.hpp"
#include "fit/gauss_misfit.hpp"
#include "numeric/floating_point.hpp"
#include "numeric/math_functions.hpp"

namespace wgindex {
namespace {

constexpr int32_t POINTS = MAX_POINTS;
constexpr double SPACING = 0.05;        // um
constexpr double DEPTH = 3.0;           // centre of the index profile, um
constexpr double WIDTH = 4.0;           // um
constexpr double INDEX_STEP = 0.01;
constexpr double SUBSTRATE_OFFSET = 5.0e-4;
constexpr double NOISE = 2.0e-4;        // the reconstruction's curvature noise
constexpr float START[4] = {0.001f, 0.005f, 0.1f, 30.0f};
constexpr float STEPS[4] = {1.0e-6f, 1.0e-6f, 1.0e-5f, 1.0e-5f};

struct Profile {
  int32_t nn1 = 1;
  int32_t nn2 = POINTS;
  PointArray xSmooth;
  PointArray deltaN;
};

// A diffused index profile with noise; the reconstruction leaves the first and
// last two points of the range uncomputed, at 0.0.
const Profile& profile() {
  static Profile p;
  std::mt19937 generator(4711u);
  std::uniform_real_distribution<double> noise(-NOISE / 2.0, NOISE / 2.0);
  for (int32_t i = 1; i <= POINTS; ++i) {
    const double x = SPACING * i;
    p.xSmooth(i) = round32(x);
    const double z = (x - DEPTH) / WIDTH;
    p.deltaN(i) = round32(SUBSTRATE_OFFSET + INDEX_STEP * std::exp(-z * z) + noise(generator));
  }
  for (int32_t i : {1, 2, POINTS - 1, POINTS}) p.deltaN(i) = 0.0f;
  return p;
}

// The operator who always answers 1.
class AlwaysGoOn final : public FitCallback {
 public:
  FitDecision atReport(const ParamVector&, int32_t, float) override { return FitDecision::Continue; }
  void atStop(const ParamVector&, int32_t) override {}
  void atEnd(float, int32_t) override {}
};

FitState fitState;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The exponentials the fit had to compute, with the arguments of its final pair.
double floorSeconds(const Profile& p, const GaussVector& at, int64_t newPairs) {
  const auto start = std::chrono::steady_clock::now();
  long double sum = 0.0L;
  for (int64_t n = 0; n < newPairs; ++n) {
    for (int32_t i = p.nn1; i <= p.nn2; ++i) {
      const long double u = ext(p.xSmooth(i)) - at(4);
      sum += checkedExp(-(ext(at(3)) * u * u));
    }
  }
  benchmark::DoNotOptimize(sum);
  return secondsSince(start);
}

// As many plain evaluations as the fit made, each computing every exponential.
double recomputeSeconds(const Profile& p, const GaussVector& at, int64_t evaluations) {
  ParamVector x;
  for (int32_t j = 1; j <= 4; ++j) x(j) = at(j);
  int32_t count = 4;
  float result = 0.0f;
  const auto start = std::chrono::steady_clock::now();
  for (int64_t n = 0; n < evaluations; ++n) {
    gaussMisfit(count, x, result, MisfitData{p.nn1, p.nn2, p.xSmooth, p.deltaN});
    benchmark::DoNotOptimize(result);
  }
  return secondsSince(start);
}

void BM_MaximalGaussFit(benchmark::State& state) {
  const Profile& p = profile();
  AlwaysGoOn goOn;
  GaussVector gaussParam;
  GaussVector gaussStep;
  float chi2 = 0.0f;
  double fitTotal = 0.0;
  double floorTotal = 0.0;
  double recomputeTotal = 0.0;
  for (auto _ : state) {
    fitState = FitState();
    for (int32_t j = 1; j <= 4; ++j) {
      gaussParam(j) = START[j - 1];
      gaussStep(j) = STEPS[j - 1];
    }
    int32_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    gaussFit(count, FitData{{p.nn1, p.nn2, p.xSmooth, p.deltaN}, gaussParam, gaussStep, chi2},
             fitState, goOn);
    const double fitSeconds = secondsSince(start);
    state.SetIterationTime(fitSeconds);
    fitTotal += fitSeconds;
    floorTotal += floorSeconds(p, gaussParam, fitState.factors.refills());
    recomputeTotal += recomputeSeconds(p, gaussParam, fitState.factors.claims());
  }

  const auto evaluations = static_cast<double>(fitState.factors.claims());
  const auto newPairs = static_cast<double>(fitState.factors.refills());
  state.counters["moves"] = fitState.nIter;
  state.counters["evaluations"] = evaluations;
  state.counters["new_pair_evaluations"] = newPairs;
  state.counters["evaluations_per_new_pair"] = evaluations / newPairs;
  state.counters["floor_s"] = benchmark::Counter(floorTotal, benchmark::Counter::kAvgIterations);
  state.counters["fit_over_floor"] = fitTotal / floorTotal;
  state.counters["speed_up_over_recompute"] = recomputeTotal / fitTotal;
}
BENCHMARK(BM_MaximalGaussFit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace wgindex

BENCHMARK_MAIN();
