// Cost of the smoothing spline on noisy mode profiles: the passes of the
// Newton iteration (each linear in the number of samples) and the resampling,
// which scans the intervals from the first for every grid point.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "smoothing/grid_resampling.hpp"
#include "smoothing/reinsch_spline.hpp"
#include "numeric/floating_point.hpp"
#include "numeric/one_based_array.hpp"

namespace wgindex {
namespace {

constexpr double PROFILE_LENGTH = 20.0;  // um
constexpr double NOISE_AMPLITUDE = 0.02;

struct NoisyMode {
  int32_t n = 0;
  float spacing = 0.0f;
  float s = 0.0f;  // the expected sum of squared noise
  PointArray x;
  PointArray y;
};

// A Gaussian mode of 1/e half-width 2.8 um over 20 um, with uniform noise, and
// s at the noise power n a^2 / 3.
const NoisyMode& noisyMode(int32_t n) {
  static NoisyMode mode;
  mode.n = n;
  mode.spacing = round32(PROFILE_LENGTH / n);
  std::mt19937 generator(12345u);
  for (int32_t i = 1; i <= n; ++i) {
    mode.x(i) = round32(static_cast<long double>(i) * mode.spacing);
    const double z = mode.x(i) - PROFILE_LENGTH / 2.0;
    const double noise = NOISE_AMPLITUDE * (generator() / 4294967295.0 * 2.0 - 1.0);
    mode.y(i) = round32(std::exp(-z * z / 8.0) + noise);
  }
  mode.s = round32(n * NOISE_AMPLITUDE * NOISE_AMPLITUDE / 3.0);
  return mode;
}

SmoothingSpline spline;
SplineWork& work = spline.work;

void BM_SmoothingFit(benchmark::State& state) {
  const NoisyMode& mode = noisyMode(static_cast<int32_t>(state.range(0)));
  int32_t passes = 0;
  for (auto _ : state) {
    const SplineFit fit = fitSmoothingSpline(mode.n, mode.x, mode.y, mode.s, work);
    passes = fit.passes;
    benchmark::DoNotOptimize(work.a[1]);
  }
  state.counters["passes"] = passes;
  // Seconds per pass (the fixed preparation and coefficients included).
  state.counters["time_per_pass"] = benchmark::Counter(
      passes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["time_per_pass_per_sample"] = benchmark::Counter(
      static_cast<double>(passes) * mode.n,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SmoothingFit)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// range(0): samples; range(1): the increment as a divisor of the spacing.
void BM_Resampling(benchmark::State& state) {
  const NoisyMode& mode = noisyMode(static_cast<int32_t>(state.range(0)));
  spline.init(mode.n, mode.x, mode.y, mode.s);
  const float dx = round32(ext(mode.spacing) / static_cast<long double>(state.range(1)));
  static PointArray xSmooth, ySmooth;
  GridCount grid;
  for (auto _ : state) {
    grid = resampleSpline(spline, dx, xSmooth, ySmooth);
    benchmark::DoNotOptimize(ySmooth(1));
  }
  state.counters["grid_points"] = grid.points;
}
// An increment a tenth of the spacing fits the 2000 grid points of a run only
// up to 201 samples.
BENCHMARK(BM_Resampling)
    ->Args({500, 1})
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Args({200, 1})
    ->Args({200, 10})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wgindex
BENCHMARK_MAIN();
