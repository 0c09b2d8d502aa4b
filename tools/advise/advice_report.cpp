/*
 * Turns a measured profile and the advice computed for it into one text, and computes no advice of
 * its own. adviceReport joins the sections; the small formatters below it give numbers, shares and
 * counts one look throughout. The sections read the same two structs and keep no state, but their
 * wording branches on a few marks in them: whether the samples are intensities, whether they lie
 * on a straight line, where the noise estimate came from, and whether nn1 is 0, which means no
 * range.
 */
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

// Takes a fraction, not a percentage: 0.0125 gives "1.25 %".
std::string percent(double share) {
  char text[40];
  std::snprintf(text, sizeof text, "%.2f %%", 100.0 * share);
  return text;
}

// Uses the texts to type, sText and incrementText, rather than formatting the floats again, so
// what a script copies is exactly what was read back into s and increment. The range line is left
// out when nn1 is 0, so a reader has to cope with two lines or three.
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

std::string count(int n, const char* what) { return std::to_string(n) + " " + what; }

// Where the estimate came from, and what the other estimate shows beside it.
std::string noiseSource(const NoiseEstimate& e) {
  const std::string bright = "the third differences of " + count(e.brightCount, "bright samples") +
                             " less those of a smooth trend";
  const std::string dark = "the spread of " + count(e.darkCount, "dark samples") + " in the tails";
  switch (e.source) {
    case NoiseSource::BrightSamples:
      // A count of 0 means the other group gave no estimate, so its value is quoted only when the
      // count is above 0.
      return "from " + bright + (e.darkCount > 0 ? "; the dark samples show less, " + number(e.dark, 3)
                                                 : "; too few dark samples to check it");
    case NoiseSource::DarkSamples:
      return "from " + dark + (e.brightCount > 0 ? "; the bright samples show less, " + number(e.bright, 3)
                                                 : "; too few bright samples to check it");
    // Leaves the switch for the return below it, which needs neither of the two group texts.
    case NoiseSource::AllSamples:
      break;
  }
  return "from the third differences of all samples; too few bright or dark ones for either estimate";
}

std::string noiseLevel(const MeasuredProfile& p, const SmoothingAdvice& s) {
  // Comes before the division by the peak below, so a straight line gets neither a noise figure
  // nor a share.
  if (s.straightLine) return "Estimated noise: none; the samples lie on a straight line.\n";
  const std::string kind = p.intensities ? "intensity" : "amplitude";
  return "Estimated noise: " + number(s.noise.value, 3) + " in " + kind + ", " + percent(s.noise.value / s.peak) +
         " of the smoothed peak " + kind + " " + number(s.peak, 4) + ",\n   " + noiseSource(s.noise) +
         ";\n   each estimate may raise the other, never lower it.\n";
}

std::string smoothingChoice(const MeasuredProfile& p, const Advice& a) {
  const SmoothingAdvice& s = a.smoothing;
  if (s.straightLine) {
    return "s: 0, the interpolating spline: the samples lie on a straight line, there is nothing to smooth.\n";
  }
  // The amplitude is the square root of the intensity, so intensity noise dI becomes amplitude
  // noise dI / (2 A), and relative to A it is dI / (2 A^2). With dI = 0.01 at A = 0.5 that is 0.01
  // / 0.5 = 0.02. Amplitudes read directly need only the division by A.
  const std::string noiseOfAmplitude = p.intensities ? "noise / (2 amplitude^2)" : "noise / amplitude";
  // The region share and the smoothing scale are printed from their constants and follow a change
  // there; the exponents and "half its peak amplitude" are plain text and have to be edited along
  // with the formula. The degrees of freedom kept are the samples less the residual ones: 100
  // samples with 88.4 residual degrees print 11.6.
  return "s: the sum of squared deviations of the smoothed amplitudes from the measured ones over all " +
         std::to_string(p.npts) + " samples,\n   chosen for the region where the smoothed field is at least " +
         number(100.0 * REGION_FIELD_SHARE) + " % of its peak: " + count(s.regionSamples, "samples") + ", x = " +
         number(s.regionFrom) + " to " + number(s.regionTo) +
         " um.\n   Below the best s the index on the flanks turns to noise within a few per cent; above it the core\n"
         "   flattens, gently. So the program's spline is set to smooth over L = (p dx)^(1/4) = " +
         number(s.smoothingLength, 3) + " um,\n   with p dx = " + number(SMOOTHING_SCALE) +
         " r^(2/3) w^(10/3): w = " + number(s.modeWidth, 3) +
         " um, the mode's width at half its peak amplitude,\n   and r = " + number(s.relativeNoise, 3) +
         ", the RMS relative noise of the amplitude over the region (" + noiseOfAmplitude +
         ").\n   Cross-validation of the program's spline with unit weights, the first pass that finds the region\n"
         "   and w, gives s = " + number(s.plainCrossValidationS) + ". The spline keeps about " +
         number(p.npts - s.residualDegrees, 3) +
         " degrees of freedom.\n   The index curve reacts to a few per cent of change in s.\n";
}

// The figures for the 5 um buried guide are fixed text, the same for every profile; only the
// increment, K, the point limit and the first x are filled in.
std::string incrementChoice(const MeasuredProfile& p, const Advice& a) {
  std::string text = "Increment: " + a.incrementText + " um, ";
  const bool fifth = a.increment > 0.199f * p.dx;
  text += fifth ? "a fifth of the sample spacing"
                : "the smallest of three digits that keeps the grid within " + std::to_string(MAX_POINTS) +
                      " points (a fifth of the spacing would need more)";
  text += ": K = " + std::to_string(a.gridPoints) + " grid points, point k at x = " + number(p.x.front()) + " + k * " +
          a.incrementText +
          " um.\n"
          "   The index comes from second differences over one increment, at the grid points alone. Over a whole\n"
          "   spacing the curve is about as close, but with a fifth as many points a Gaussian fitted to them is\n"
          "   poorly held (on a clean 5 um buried guide sampled every 0.5 um: amplitude 17 % high from 14 points\n"
          "   with a free baseline, 0.6 % from 84).\n";
  return text;
}

std::string rangeChoice(const MeasuredProfile& p, const Advice& a) {
  // The clearance is counted in noise levels of the samples as read, so the wording follows the
  // data kind, while the floor in the rule below is a share of the peak intensity for both kinds.
  const std::string where = p.intensities ? "the smoothed intensity is at least " + number(NOISE_CLEARANCE, 3) +
                                                " noise levels"
                                          : "the smoothed amplitude is at least " + number(NOISE_CLEARANCE, 3) +
                                                " noise levels";
  // Built once because both outcomes quote it: as the condition nothing met, or as the one the
  // range meets. The margin is worked out again here from the smoothing length and the spacing, so
  // it has to be given the same two values as the range search.
  const std::string rule = where + " and " + number(INTENSITY_FLOOR) + " of the peak intensity, at least " +
                           std::to_string(tools::freeEndMargin(a.smoothing.smoothingLength, p.dx)) +
                           " samples inside the measured stretch (" + number(tools::FREE_END_REACH, 2) +
                           " smoothing lengths and at least " + std::to_string(tools::INTERPOLATING_END_SAMPLES) +
                           ", where the spline's free end no longer shows)";
  if (a.range.nn1 == 0) {
    return "Range: none suggested; no four grid points in a row about the peak where " + rule + ".\n";
  }
  return "Range: grid points " + std::to_string(a.range.nn1) + " to " + std::to_string(a.range.nn2) + " (x = " +
         number(a.range.x1) + " to " + number(a.range.x2) + " um), the stretch about the peak where " + rule +
         ",\n   up to the first grid point too dark on either side: the reconstruction divides by the amplitude and\n"
         "   turns to noise where the mode fades, and nothing beyond a dark gap belongs to the mode.\n";
}

}  // namespace

// The empty line after the script lines marks where they end, whether there are two or three. Each
// section ends with its own newline, so a new one must do so too or the next will run on in the
// same line.
std::string adviceReport(const MeasuredProfile& profile, const Advice& advice) {
  return scriptLines(advice) + "\n" + samplesUsed(profile) + noiseLevel(profile, advice.smoothing) +
         smoothingChoice(profile, advice) + incrementChoice(profile, advice) + rangeChoice(profile, advice);
}

}  // namespace wgindex::advise
