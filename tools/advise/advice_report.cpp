#include "tools/advise/advice_report.hpp"

#include <cstdio>
#include <string>

#include "numeric/one_based_array.hpp"

namespace wgindex::advise {
namespace {

std::string number(double v, int digits = 4) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

std::string percent(double share) {
  char text[40];
  std::snprintf(text, sizeof text, "%.2f %%", 100.0 * share);
  return text;
}

std::string scriptLines(const Advice& a) {
  std::string text = "s = " + a.sText + "\n" + "increment = " + a.incrementText + "\n";
  if (a.range.nn1 != 0) text += "range = " + std::to_string(a.range.nn1) + " " + std::to_string(a.range.nn2) + "\n";
  return text;
}

std::string samplesUsed(const MeasuredProfile& p) {
  return "Samples used: " + std::to_string(p.npts) + " (xdat line 3) from dfield.dat, at x = " + number(p.x.front()) +
         " to " + number(p.x.back()) + " um, spacing " + number(p.dx) + " um; " +
         (p.intensities ? "intensities: the program smooths their square roots, the amplitudes."
                        : "field amplitudes (--field): the program smooths them as read.") +
         "\n";
}

std::string noiseLevel(const MeasuredProfile& p, const SmoothingAdvice& s) {
  if (s.straightLine) return "Estimated noise: none; the samples lie on a straight line.\n";
  const std::string kind = p.intensities ? "intensity" : "amplitude";
  return "Estimated noise: " + number(s.noise, 3) + " in " + kind + ", " + percent(s.noise / s.peak) +
         " of the smoothed peak " + kind + " " + number(s.peak, 4) + (p.intensities ?
         " (from the deviations of the bright samples, weighted by intensity).\n" :
         " (residual sum of squares over the residual degrees of freedom of cross-validation).\n");
}

std::string smoothingChoice(const MeasuredProfile& p, const Advice& a) {
  const SmoothingAdvice& s = a.smoothing;
  if (s.straightLine) {
    return "s: 0, the interpolating spline: the samples lie on a straight line, there is nothing to smooth.\n";
  }
  std::string text = "s: the sum of squared deviations of the smoothed amplitudes from the measured ones over all " +
                     std::to_string(p.npts) + " samples";
  if (p.intensities) {
    text +=
        ";\n   chosen by generalised cross-validation of the program's own spline (Reinsch, unit weights),\n"
        "   its score weighted by the smoothed amplitude. After the square root the dark samples are the noisy\n"
        "   ones (noise / (2 amplitude)) and make up most of any sum of squares: cross-validation with unit\n"
        "   weights would give s = " + number(s.plainCrossValidationS) +
        " and the noise power more still, both smoothing the mode itself\n"
        "   too much. Weights by precision (the intensity) would look at the peak alone and smooth too little\n"
        "   for a curvature.";
  } else {
    text +=
        ";\n   the noise power n sigma^2 of the noise level sigma that generalised cross-validation of the\n"
        "   program's own spline (Reinsch, unit weights) estimates. Cross-validation's own choice, s = " +
        number(s.plainCrossValidationS) + ",\n   is made for the values, not their curvature, and smooths too little for the index.";
  }
  text += "\n   The spline keeps about " + number(p.npts - s.residualDegrees, 3) +
          " degrees of freedom. The index curve reacts to a few per cent of change in s.\n";
  return text;
}

std::string incrementChoice(const MeasuredProfile& p, const Advice& a) {
  std::string text = "Increment: " + a.incrementText + " um, ";
  const bool fifth = a.increment > 0.199f * p.dx;
  text += fifth ? "a fifth of the sample spacing"
                : "the smallest of three digits that keeps the grid within " + std::to_string(MAX_POINTS) +
                      " points (a fifth of the spacing would need more)";
  text += ": K = " + std::to_string(a.gridPoints) + " grid points, point k at x = " + number(p.x.front()) + " + k * " +
          a.incrementText +
          " um.\n"
          "   The index comes from second differences over one increment; over a whole sample spacing they\n"
          "   straddle the spline's knots and bias the curvature (dn about 17 % high on a 5 um buried guide),\n"
          "   over a fifth of it the bias stays under 1 %.\n";
  return text;
}

std::string rangeChoice(const MeasuredProfile& p, const Advice& a) {
  const std::string where = p.intensities ? "the smoothed intensity is at least " + number(NOISE_CLEARANCE, 3) +
                                                " noise levels"
                                          : "the smoothed amplitude is at least " + number(NOISE_CLEARANCE, 3) +
                                                " noise levels";
  const std::string rule = where + " and " + number(INTENSITY_FLOOR) + " of the peak intensity, at least " +
                           std::to_string(FREE_END_SAMPLES) + " samples inside the measured stretch";
  if (a.range.nn1 == 0) return "Range: none suggested; no four grid points in a row where " + rule + ".\n";
  return "Range: grid points " + std::to_string(a.range.nn1) + " to " + std::to_string(a.range.nn2) + " (x = " +
         number(a.range.x1) + " to " + number(a.range.x2) + " um), where " + rule +
         ";\n   the reconstruction divides by the amplitude and turns to noise where the mode fades.\n";
}

}  // namespace

std::string adviceReport(const MeasuredProfile& profile, const Advice& advice) {
  return scriptLines(advice) + "\n" + samplesUsed(profile) + noiseLevel(profile, advice.smoothing) +
         smoothingChoice(profile, advice) + incrementChoice(profile, advice) + rangeChoice(profile, advice);
}

}  // namespace wgindex::advise
