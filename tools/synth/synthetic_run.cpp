#include "tools/synth/synthetic_run.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "tools/synth/gaussian_fit.hpp"
#include "tools/synth/index_profile.hpp"
#include "tools/synth/measurement_noise.hpp"
#include "tools/synth/mode_sampling.hpp"
#include "tools/synth/program_grid.hpp"
#include "tools/synth/reconstruction_ideal.hpp"
#include "tools/synth/run_files.hpp"

namespace wgindex::synth {
namespace {

// The default range keeps to where the mode is strong: intensity at least
// this fraction of the peak ...
constexpr double INTENSITY_FLOOR = 1e-3;
// ... and at least this many noise levels above the noise ...
constexpr double NOISE_CLEARANCE = 30.0;
// ... and this many sample spacings inside the measured stretch, where the
// natural end conditions of the interpolating spline (zero curvature at the
// first and last sample) have died away: their effect shrinks by 2 − √3 ≈ 0.27
// per knot, to below 4e-4 after six.
constexpr double END_MARGIN_SAMPLES = 6.0;

struct Measurement {
  std::vector<double> values;  // what dfield.dat holds, before rounding
  double s = 0.0;
};

Measurement measure(const SynthOptions& o, const SampledMode& mode) {
  Measurement m;
  for (double e : mode.samples) m.values.push_back(o.field ? e : e * e);
  if (o.noise > 0.0) m.values = addNoise(std::move(m.values), o.noise, o.seed, !o.field);
  m.s = o.s.value_or(o.noise > 0.0 ? expectedSquaredDeviation(mode.samples, o.noise, !o.field) : 0.0);
  return m;
}

double intensityThreshold(const SynthOptions& o) {
  const double clearance = NOISE_CLEARANCE * o.noise;
  return std::max(INTENSITY_FLOOR, o.field ? clearance * clearance : clearance);
}

Range chooseRange(const SynthOptions& o, const std::vector<float>& grid, float dx, const SampledMode& mode) {
  const auto gridPoints = static_cast<int32_t>(grid.size());
  if (o.range) {
    if ((*o.range)[1] > gridPoints) {
      throw UsageError("--range reaches point " + std::to_string((*o.range)[1]) + " of a grid of " +
                       std::to_string(gridPoints) + " points");
    }
    return {(*o.range)[0], (*o.range)[1]};
  }
  const auto intensity = [&mode](double x) {
    const double e = mode.fieldAt(x);
    return e * e;
  };
  const Range r = rangeAbove(grid, dx, o.npts, intensity, intensityThreshold(o), END_MARGIN_SAMPLES * dx);
  if (r.nn2 - r.nn1 < 3) {
    throw UsageError("no range of at least four grid points where the mode's intensity reaches " +
                     realText(intensityThreshold(o)) + " of its peak; give --range");
  }
  return r;
}

RunDescription runDescription(const SynthOptions& o) {
  RunDescription d;
  d.dx = static_cast<float>(o.dx);
  d.npts = o.npts;
  // Read but never used by the program, which shows the measured stretch instead.
  d.depth = static_cast<float>((o.npts - 1) * o.dx);
  d.lambda = static_cast<float>(o.lambda);
  d.nSub = static_cast<float>(o.nSub);
  // The program's search never makes the baseline negative: start it at 0.
  const std::array<double, 4> start = o.start.value_or(std::array<double, 4>{0.0, o.dn, o.width, o.centre});
  const std::array<double, 4> steps =
      o.steps.value_or(std::array<double, 4>{o.dn / 10, o.dn / 10, o.width / 10, o.width / 10});
  for (std::size_t i = 0; i < 4; ++i) {
    d.start[i] = static_cast<float>(start[i]);
    d.steps[i] = static_cast<float>(steps[i]);
  }
  return d;
}

std::string joined(const std::vector<double>& values) {
  std::string text;
  for (double v : values) text += (text.empty() ? "" : " ") + realText(v);
  return text;
}

}  // namespace

std::string makeSyntheticRun(const SynthOptions& o, const std::string& commandLine) {
  const RunDescription description = runDescription(o);
  // The physics uses the values as the program will read them, so that the
  // truth is the truth of the numbers in xdat.
  GaussianGuide guide{description.nSub, o.dn, o.width, o.centre, o.surface};
  const IndexProfile profile = gaussianProfile(guide);
  SamplingRequest request{description.lambda, description.dx, o.npts, o.mode, 0};
  const SampledMode mode = sampleGuidedMode(profile, request);
  const Measurement measurement = measure(o, mode);

  const float increment = o.increment ? static_cast<float>(*o.increment) : defaultIncrement(o.dx, o.npts);
  const int32_t gridPoints = gridPointCount(description.dx, o.npts, increment);
  if (gridPoints > GRID_CAPACITY || gridPoints < 4) {
    throw UsageError("the increment " + floatText(increment) + " gives " + std::to_string(gridPoints) +
                     " grid points; the program takes 4 to " + std::to_string(GRID_CAPACITY));
  }
  const std::vector<float> grid = gridPositions(description.dx, o.npts, increment);
  const Range range = chooseRange(o, grid, description.dx, mode);

  const double k0 = 2.0 * std::numbers::pi / description.lambda;
  const ProgramScale scale = programScale(description.lambda, description.nSub);
  Truth truth;
  truth.command = commandLine;
  std::vector<double> fitX;
  std::vector<double> fitY;
  for (int32_t k = 1; k <= gridPoints; ++k) {
    const float x = grid[static_cast<std::size_t>(k - 1)];
    const double n = profile.index(x);
    const double ideal = idealIndexDifference(n, mode.neff, k0, scale);
    truth.rows.push_back({k, x, n, mode.fieldAt(x), ideal});
    // The points the program reconstructs.
    if (k > range.nn1 && k < range.nn2 - 1) {
      fitX.push_back(x);
      fitY.push_back(ideal);
    }
  }
  const double farIdeal = idealIndexDifference(description.nSub, mode.neff, k0, scale);
  const double rho = k0 * k0 * 2.0 * description.nSub / scale.indexScale;
  const GaussianFit fit = fitGaussian(fitX, fitY, {farIdeal, rho * o.dn, o.width, o.centre});

  std::vector<float> values;
  for (double v : measurement.values) values.push_back(static_cast<float>(v));
  OperatorAnswers answers{o.field ? 0 : 1, static_cast<float>(measurement.s), increment, range.nn1, range.nn2,
                          o.goOn};

  auto& t = truth.values;
  t.emplace_back("geometry", o.surface ? "surface" : "buried");
  t.emplace_back("lambda_um", floatText(description.lambda));
  t.emplace_back("n_sub", floatText(description.nSub));
  t.emplace_back("dn", realText(o.dn));
  t.emplace_back("width_um", realText(o.width));
  t.emplace_back("centre_um", realText(o.centre));
  t.emplace_back("data", o.field ? "field" : "intensity");
  t.emplace_back("noise", realText(o.noise));
  t.emplace_back("seed", std::to_string(o.seed));
  t.emplace_back("k0_per_um", realText(k0));
  t.emplace_back("program_wave_number_per_um", floatText(scale.waveNumber));
  t.emplace_back("program_index_scale", floatText(scale.indexScale));
  t.emplace_back("rho", realText(rho));
  t.emplace_back("fine_step_um", realText(mode.step));
  t.emplace_back("guided_modes", std::to_string(mode.guidedIndices.size()));
  t.emplace_back("neff_modes", joined(mode.guidedIndices));
  t.emplace_back("mode", std::to_string(o.mode));
  t.emplace_back("neff", realText(mode.neff));
  t.emplace_back("dx_um", floatText(description.dx));
  t.emplace_back("npts", std::to_string(o.npts));
  t.emplace_back("s", floatText(answers.s));
  t.emplace_back("increment_um", floatText(increment));
  t.emplace_back("grid_points", std::to_string(gridPoints));
  t.emplace_back("nn1", std::to_string(range.nn1));
  t.emplace_back("nn2", std::to_string(range.nn2));
  t.emplace_back("ideal_far_dn", realText(farIdeal));
  t.emplace_back("ideal_fit_baseline", realText(fit.gaussian.baseline));
  t.emplace_back("ideal_fit_amplitude", realText(fit.gaussian.amplitude));
  t.emplace_back("ideal_fit_width_um", realText(fit.gaussian.width));
  t.emplace_back("ideal_fit_centre_um", realText(fit.gaussian.centre));
  t.emplace_back("ideal_fit_rms", realText(fit.rms));
  t.emplace_back("ideal_fit_converged", fit.converged ? "yes" : "no");

  std::filesystem::create_directories(o.directory);
  writeXdat(o.directory / "xdat", description);
  writeMeasurement(o.directory / "dfield.dat", values);
  writeAnswers(o.directory / "answers.txt", answers);
  writeTruth(o.directory / "truth.txt", truth);

  std::ostringstream summary;
  summary << "wrote " << o.directory.string() << ": " << (o.surface ? "surface" : "buried") << " guide, "
          << mode.guidedIndices.size() << " guided mode(s), mode " << o.mode << " neff " << realText(mode.neff)
          << "\n  " << o.npts << " " << (o.field ? "field amplitudes" : "intensities") << " at " << o.dx
          << " um; answers: s " << floatText(answers.s) << ", increment " << floatText(increment) << " ("
          << gridPoints << " grid points), range " << range.nn1 << " to " << range.nn2 << "\n";
  return summary.str();
}

}  // namespace wgindex::synth
