#include "tools/synth/synthetic_run.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "runfiles/dialogue.hpp"
#include "runfiles/measured_samples.hpp"
#include "runfiles/run_answers.hpp"
#include "runfiles/run_description.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/sample_position.hpp"
#include "runfiles/value_text.hpp"
#include "smoothing/grid_resampling.hpp"
#include "tools/common/free_end_rule.hpp"
#include "tools/common/increment_rule.hpp"
#include "tools/common/range_rule.hpp"
#include "tools/guide/gaussian_fit.hpp"
#include "tools/guide/index_profile.hpp"
#include "tools/guide/index_relation.hpp"
#include "tools/guide/mode_sampling.hpp"
#include "tools/synth/measurement_noise.hpp"
#include "tools/synth/program_grid.hpp"
#include "tools/synth/run_files.hpp"

namespace wgindex::synth {
namespace {

using runfiles::floatText;
using runfiles::RunAnswers;
using runfiles::RunDescription;
using tools::INTENSITY_FLOOR;
using tools::NOISE_CLEARANCE;

// The default range keeps to where the mode is strong (tools/common/
// range_rule.hpp) and clear of the spline's free ends (tools/common/
// free_end_rule.hpp): the generator's s is not the advisor's, and its
// smoothing length is not known here.

struct Measurement {
  std::vector<double> values;  // what dfield.dat holds, before rounding
  double s = 0.0;
};

Measurement measure(const SynthOptions& o, const guide::SampledMode& mode) {
  Measurement m;
  for (double e : mode.samples) m.values.push_back(o.field ? e : e * e);
  if (o.noise > 0.0) m.values = addNoise(std::move(m.values), o.noise, o.seed, !o.field);
  m.s = o.s.value_or(o.noise > 0.0 ? expectedAmplitudeVariance(mode.samples, o.noise, !o.field) : 0.0);
  return m;
}

double intensityThreshold(const SynthOptions& o) {
  const double clearance = NOISE_CLEARANCE * o.noise;
  return std::max(INTENSITY_FLOOR, o.field ? clearance * clearance : clearance);
}

Range chooseRange(const SynthOptions& o, const std::vector<float>& grid, float dx, const guide::SampledMode& mode,
                  float s) {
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
  const double margin = (s > 0.0f ? tools::FREE_END_SAMPLES : tools::INTERPOLATING_END_SAMPLES) * dx;
  const Range r = rangeAbove(grid, dx, o.npts, intensity, intensityThreshold(o), margin);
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
  d.guideDepth = static_cast<float>((o.npts - 1) * o.dx);
  d.lambda = static_cast<float>(o.lambda);
  d.nSub = static_cast<float>(o.nSub);
  // The program's search never makes the baseline negative: start it at 0.
  const std::array<double, 4> start = o.start.value_or(std::array<double, 4>{0.0, o.dn, o.width, o.centre});
  const std::array<double, 4> steps =
      o.steps.value_or(std::array<double, 4>{o.dn / 10, o.dn / 10, o.width / 10, o.width / 10});
  for (std::size_t i = 0; i < 4; ++i) {
    d.start[i] = static_cast<float>(start[i]);
    d.step[i] = static_cast<float>(steps[i]);
  }
  return d;
}

std::string joined(const std::vector<double>& values) {
  std::string text;
  for (double v : values) {
    if (!text.empty()) text += ' ';
    text += realText(v);
  }
  return text;
}

float chooseIncrement(const SynthOptions& o, float dx) {
  const float first = runfiles::samplePosition(1, dx);
  const float last = runfiles::samplePosition(o.npts, dx);
  const float increment = o.increment ? static_cast<float>(*o.increment) : tools::incrementForSpacing(dx, first, last);
  const GridCount grid = countGrid(first, last, increment);
  const std::string takes = "; the program takes 4 to " + std::to_string(MAX_POINTS);
  if (grid.outcome == GridCount::Outcome::IncrementsBeyondRange) {
    throw UsageError("the increment " + floatText(increment) + " gives more whole increments than the program counts" +
                     takes + " grid points");
  }
  if (grid.points > MAX_POINTS || grid.points < 4) {
    throw UsageError("the increment " + floatText(increment) + " gives " + std::to_string(grid.points) +
                     " grid points" + takes);
  }
  return increment;
}

// The ideal curve is smooth and nearly Gaussian: its fit is driven to the
// limit of double precision rather than to a statistical tolerance, and it is
// fitted even over a range too narrow to determine all four parameters, where
// the truth records where the solver settles from the true guide. Its minimum
// is flat (the curve is not quite a Gaussian), so the last of the truth's 12
// digits depend on the search's path. The truth keeps to one path, the cost
// summed point by point and the derivatives in dual numbers, so that a run
// directory made again has the same truth.txt.
constexpr guide::FitSettings IDEAL_FIT{.maxIterations = 500,
                                       .functionTolerance = 1e-15,
                                       .parameterTolerance = 1e-14,
                                       .gradientTolerance = 1e-20,
                                       .fitUnderdetermined = true,
                                       .covariance = false,
                                       .costPointByPoint = true};

// The ideal reconstruction at every grid point, and the Gaussian with free
// baseline that fits it over the points the program reconstructs.
struct IdealCurve {
  std::vector<TruthRow> rows;
  double k0 = 0.0;
  guide::ProgramScale scale;
  double rho = 0.0;
  double farIdeal = 0.0;  // in the substrate, far from the guide
  guide::CurveFit fit;    // in GaussianCurve's parameters
  double fitRms = 0.0;    // root-mean-square residual at the solution
};

IdealCurve idealCurve(const SynthOptions& o, const RunDescription& d, const guide::IndexProfile& profile,
                      const guide::SampledMode& mode, const std::vector<float>& grid, const Range& range) {
  IdealCurve c;
  c.k0 = 2.0 * std::numbers::pi / d.lambda;
  c.scale = guide::programScale(d.lambda, d.nSub);
  c.rho = guide::programWaveNumberRatio(c.k0, d.nSub, c.scale);
  c.farIdeal = guide::idealIndexDifference(d.nSub, mode.neff, c.k0, c.scale);
  std::vector<guide::Point> fitted;
  for (int32_t k = 1; k <= static_cast<int32_t>(grid.size()); ++k) {
    const float x = grid[static_cast<std::size_t>(k - 1)];
    const double n = profile.index(x);
    const double ideal = guide::idealIndexDifference(n, mode.neff, c.k0, c.scale);
    c.rows.push_back({k, x, n, mode.fieldAt(x), ideal});
    if (k > range.nn1 && k < range.nn2 - 1) fitted.push_back({x, ideal});
  }
  const double start[4] = {c.farIdeal, c.rho * o.dn, o.width, o.centre};
  const guide::GaussianCurve gaussian(guide::GaussianCurve::Derivatives::DualNumbers);
  c.fit = guide::fitCurve(gaussian, fitted, start, {}, IDEAL_FIT);
  c.fitRms = std::sqrt(c.fit.rss / static_cast<double>(fitted.size()));
  return c;
}

Truth describeTruth(const SynthOptions& o, const std::string& commandLine, const RunDescription& d,
                    const guide::SampledMode& mode, const RunAnswers& answers, IdealCurve curve) {
  Truth truth;
  truth.command = commandLine;
  auto& t = truth.values;
  t.emplace_back("geometry", o.surface ? "surface" : "buried");
  // As the program stores them: the values the physics used.
  t.emplace_back("lambda_um", realText(d.lambda));
  t.emplace_back("n_sub", realText(d.nSub));
  t.emplace_back("dn", realText(o.dn));
  t.emplace_back("width_um", realText(o.width));
  t.emplace_back("centre_um", realText(o.centre));
  t.emplace_back("data", o.field ? "field" : "intensity");
  t.emplace_back("noise", realText(o.noise));
  t.emplace_back("seed", std::to_string(o.seed));
  t.emplace_back("k0_per_um", realText(curve.k0));
  t.emplace_back("program_wave_number_per_um", floatText(curve.scale.waveNumber));
  t.emplace_back("program_index_scale", floatText(curve.scale.indexScale));
  t.emplace_back("rho", realText(curve.rho));
  t.emplace_back("fine_step_um", realText(mode.step));
  t.emplace_back("guided_modes", std::to_string(mode.guidedIndices.size()));
  t.emplace_back("neff_modes", joined(mode.guidedIndices));
  t.emplace_back("mode", std::to_string(o.mode));
  t.emplace_back("neff", realText(mode.neff));
  t.emplace_back("dx_um", floatText(d.dx));
  t.emplace_back("npts", std::to_string(o.npts));
  t.emplace_back("s", floatText(answers.s));
  t.emplace_back("increment_um", floatText(answers.increment));
  t.emplace_back("grid_points", std::to_string(curve.rows.size()));
  t.emplace_back("nn1", std::to_string(answers.nn1));
  t.emplace_back("nn2", std::to_string(answers.nn2));
  t.emplace_back("ideal_far_dn", realText(curve.farIdeal));
  const std::vector<double>& p = curve.fit.parameters;
  t.emplace_back("ideal_fit_baseline", realText(p[guide::GaussianCurve::BASELINE]));
  t.emplace_back("ideal_fit_amplitude", realText(p[guide::GaussianCurve::AMPLITUDE]));
  // The width enters squared: its sign is immaterial.
  t.emplace_back("ideal_fit_width_um", realText(std::abs(p[guide::GaussianCurve::WIDTH])));
  t.emplace_back("ideal_fit_centre_um", realText(p[guide::GaussianCurve::CENTRE]));
  t.emplace_back("ideal_fit_rms", realText(curve.fitRms));
  t.emplace_back("ideal_fit_converged", curve.fit.converged ? "yes" : "no");
  truth.rows = std::move(curve.rows);
  return truth;
}

std::string summary(const SynthOptions& o, const guide::SampledMode& mode, const RunAnswers& a,
                    std::size_t points) {
  std::ostringstream s;
  s << "wrote " << o.directory.string() << ": " << (o.surface ? "surface" : "buried") << " guide, "
    << mode.guidedIndices.size() << " guided mode(s), mode " << o.mode << " neff " << realText(mode.neff) << "\n  "
    << o.npts << " " << (o.field ? "field amplitudes" : "intensities") << " at " << o.dx << " um; answers: s "
    << floatText(a.s) << ", increment " << floatText(a.increment) << " (" << points << " grid points), range "
    << a.nn1 << " to " << a.nn2 << "\n";
  return s.str();
}

}  // namespace

std::string makeSyntheticRun(const SynthOptions& o, const std::string& commandLine) {
  const RunDescription description = runDescription(o);
  // The physics uses the values as the program will read them, so that the
  // truth is the truth of the numbers in xdat.
  const guide::IndexProfile profile = guide::gaussianProfile({description.nSub, o.dn, o.width, o.centre, o.surface});
  const guide::SampledMode mode =
      guide::sampleGuidedMode(profile, {description.lambda, description.dx, o.npts, o.mode, 0});
  const Measurement measurement = measure(o, mode);

  const float increment = chooseIncrement(o, description.dx);
  const std::vector<float> grid = gridPositions(description.dx, o.npts, increment);
  const auto s = static_cast<float>(measurement.s);
  const Range range = chooseRange(o, grid, description.dx, mode, s);
  RunAnswers answers{runfiles::dataKindFor(o.field), s, increment, range.nn1, range.nn2, {}};
  // Go on at the first goOn questions, then stop.
  answers.goOn.assign(static_cast<std::size_t>(o.goOn), 1);
  answers.goOn.push_back(0);
  const Truth truth =
      describeTruth(o, commandLine, description, mode, answers, idealCurve(o, description, profile, mode, grid, range));

  std::vector<float> values;
  for (double v : measurement.values) values.push_back(static_cast<float>(v));
  std::filesystem::create_directories(o.directory);
  writeRunFile(o.directory / runfiles::RUN_DESCRIPTION.name, runfiles::runDescriptionText(description));
  writeRunFile(o.directory / runfiles::MEASURED_PROFILE.name, runfiles::measuredSamplesText(values));
  writeRunFile(o.directory / runfiles::ANSWERS, runfiles::runAnswersText(answers));
  writeTruth(o.directory / "truth.txt", truth);
  return summary(o, mode, answers, grid.size());
}

}  // namespace wgindex::synth
