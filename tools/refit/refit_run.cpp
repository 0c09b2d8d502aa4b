#include "tools/refit/refit_run.hpp"

#include <algorithm>
#include <cmath>

#include "runfiles/reconstruction_rules.hpp"
#include "tools/guide/index_relation.hpp"
#include "tools/refit/point_selection.hpp"

namespace wgindex::refit {
namespace {

// indy.dat holds index differences times RECORD_INDEX_SCALE; the fit works in
// those units, where the values are of order one.
constexpr double FILE_SCALE = runfiles::RECORD_INDEX_SCALE;

// The program's result table as a start: it shows the width as a length and
// all four values; where a value was too wide for its field, the fit's final
// parameter lines stand in (they show the width coefficient 1/w²).
std::optional<std::array<double, 4>> programResult(const runfiles::ConsoleCapture& log) {
  std::array<double, 4> shown{};        // centre, index difference, distribution length, baseline
  const auto& f = log.finalParameters;  // baseline, index difference, 1/w², centre
  const std::array<std::optional<double>, 4> fallback{
      f[3], f[1], f[2] && *f[2] > 0.0f ? std::optional<double>(1.0 / std::sqrt(double{*f[2]})) : std::nullopt, f[0]};
  for (std::size_t j = 0; j < shown.size(); ++j) {
    const std::optional<double> value = log.result[j] ? std::optional<double>(log.result[j]) : fallback[j];
    if (!value) return std::nullopt;
    shown[j] = *value;
  }
  return shown;
}

GaussianParameters asFileParameters(const std::array<double, 4>& shown) {
  GaussianParameters p{};
  p[GaussianCurve::CENTRE] = shown[0];
  p[GaussianCurve::AMPLITUDE] = shown[1] * FILE_SCALE;
  p[GaussianCurve::WIDTH] = shown[2];
  p[GaussianCurve::BASELINE] = shown[3] * FILE_SCALE;
  return p;
}

// A width far beyond the stretch of the points makes the bell a parabola over
// them: the fit ran off towards it because no finite width does better.
constexpr double RUNAWAY_WIDTH_FACTOR = 10.0;

std::string failureReport(const RefitSummary& summary, const std::vector<StartOutcome>& outcomes) {
  std::string report =
      "no fit of the " + std::to_string(summary.pointsUsed) + " points used converged to determined parameters";
  bool runaway = false;
  for (const StartOutcome& o : outcomes) {
    report += "\n  from " + o.start.origin + ": " + o.solverReport;
    if (o.converged && !o.determined) report += " (but the parameters are not determined: singular covariance)";
    runaway = runaway || o.end[GaussianCurve::WIDTH] > RUNAWAY_WIDTH_FACTOR * (summary.xHigh - summary.xLow);
  }
  if (runaway) {
    report +=
        "\nThe sum of squares keeps falling as the width grows: over these points the profile is\n"
        "flatter than any Gaussian, so amplitude, width and baseline cannot be told apart (a\n"
        "range that covers only the core of the mode, or a smoothing that flattens it). Fix\n"
        "the baseline with --neff N, or widen the range of the run.";
  }
  return report;
}

Estimate estimate(const CurveFit& fit, int j, double scale) {
  const auto k = static_cast<std::size_t>(j);
  return {fit.parameters[k] / scale, fit.sigma[k] / scale};
}

}  // namespace

RefitSummary refitRun(const RefitRequest& request) {
  const runfiles::ConsoleCapture* log = request.log ? &*request.log : nullptr;
  const PointSelection selection = selectPoints(request.records, log, request.logName);

  RefitSummary summary;
  summary.pointsUsed = static_cast<int>(selection.points.size());
  summary.zeros = selection.zeros;
  summary.unlisted = selection.unlisted;
  summary.replaced = selection.replaced;
  if (!selection.points.empty()) {
    const auto [low, high] = std::minmax_element(selection.points.begin(), selection.points.end(),
                                                 [](const Point& a, const Point& b) { return a.x < b.x; });
    summary.xLow = low->x;
    summary.xHigh = high->x;
  }
  summary.neff = request.neff;
  if (log != nullptr) summary.programFit = programResult(*log);

  std::vector<StartValues> starts;
  if (summary.programFit) starts.push_back({"the program's own fit", asFileParameters(*summary.programFit)});
  starts.insert(starts.end(), request.extraStarts.begin(), request.extraStarts.end());
  std::optional<double> fixedBaseline;
  if (request.neff) fixedBaseline = guide::baselineForEffectiveIndex(*request.neff, request.nSub) * FILE_SCALE;

  const ProfileRefit refit = refitProfile(selection.points, starts, fixedBaseline);
  summary.outcomes = refit.outcomes;
  if (!refit.fit.converged) throw FitFailure(failureReport(summary, refit.outcomes));
  const CurveFit& fit = refit.fit;
  summary.origin = refit.origin;
  summary.fitted = {fit.parameters[0], fit.parameters[1], fit.parameters[2], fit.parameters[3]};
  summary.amplitude = estimate(fit, GaussianCurve::AMPLITUDE, FILE_SCALE);
  summary.width = estimate(fit, GaussianCurve::WIDTH, 1.0);
  summary.centre = estimate(fit, GaussianCurve::CENTRE, 1.0);
  summary.baseline = estimate(fit, GaussianCurve::BASELINE, FILE_SCALE);
  summary.residualRms = std::sqrt(fit.rss / summary.pointsUsed) / FILE_SCALE;

  const double nSub = request.nSub;
  if (request.neff) {
    summary.neffMinusNsub = {*request.neff - nSub, 0.0};
  } else {
    const double slope = guide::effectiveIndexSlope(summary.baseline.value, nSub);
    summary.neffMinusNsub = {guide::effectiveIndexAboveSubstrate(summary.baseline.value, nSub),
                             std::abs(slope) * summary.baseline.sigma};
  }
  return summary;
}

}  // namespace wgindex::refit
