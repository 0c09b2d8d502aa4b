#pragma once
// The smoothing parameter s to give the program for a measured profile.
//
// What matters is the index curve the program reconstructs from the curvature
// of the smoothed amplitude, -(E''/E) / (2 nSub k^2), over the region a lab
// reads: where the smoothed field is at least REGION_FIELD_SHARE of its peak,
// down into a diffused guide's tail and a buried guide's substrate side. The
// spline has one multiplier p for the whole profile, and the curve is poor
// on both sides of the right one, very unequally:
//
// - too little smoothing is catastrophic on the flanks: there the amplitude's
//   noise is large against the amplitude itself (for intensities sigma / (2 E),
//   divided again by E in the index), and a spline that follows it turns the
//   index to noise; the error rises several-fold within a few per cent of s.
//   Cross-validation of the values (with any weights) sits at that edge: it
//   judges the values, not their curvature over their own size.
// - too much smoothing flattens the core of the mode, gently.
//
// The multiplier is therefore set by a smoothing length rather than by a
// score: the spline's smoothing reaches over L = (p dx)^(1/4), and
//
//   p dx = SMOOTHING_SCALE * r^(2/3) * w^(10/3)    (lengths in um),
//
// where w is the width of the mode at half its peak amplitude and r the RMS
// relative noise of the amplitude over the region, noise(E) / E (for
// intensities sigma / (2 E^2)). The exponents follow how the best multiplier
// of a sweep moved with the noise, the sample spacing and the mode's width on
// synthetic guides, and SMOOTHING_SCALE puts p at 0.65 of the best one for the
// region: a step back from the flattening of the core, still well clear of
// the flanks' edge (the tuning set of tools/advise/eval). The noise, the
// region and w come from a first pass, the program's spline at the multiplier
// that generalised cross-validation with unit weights chooses,
//
//   V(p) = n |y - A(p) y|^2 / tr(I - A(p))^2,
//
// and s is the sum of squared deviations of the program's spline at p, as
// the operator types it to reach p.
//
// Accepts a profile as readMeasuredProfile delivers it.

#include "tools/advise/measured_profile.hpp"
#include "tools/advise/noise_estimate.hpp"

namespace wgindex::advise {

inline constexpr double REGION_FIELD_SHARE = 0.1;
inline constexpr double SMOOTHING_SCALE = 0.0089;

struct SmoothingAdvice {
  double s = 0.0;  // the parameter to type
  double p = 0.0;  // the multiplier the program will reach with it
  NoiseEstimate noise;  // of the samples as read
  double peak = 0.0;    // the peak of the smoothed samples, in the same units
  int regionSamples = 0;      // samples in the region
  double regionFrom = 0.0;    // its first and last sample [um]
  double regionTo = 0.0;
  double relativeNoise = 0.0;  // r, the RMS relative noise of the amplitude there
  double modeWidth = 0.0;      // w [um]
  double smoothingLength = 0.0;  // (p dx)^(1/4) [um]
  double residualDegrees = 0.0;  // tr(I - A) at p
  double plainCrossValidationS = 0.0;  // s of the first pass
  bool straightLine = false;  // the samples lie on a line: there is nothing to smooth
};

SmoothingAdvice adviseSmoothing(const MeasuredProfile& profile);

}  // namespace wgindex::advise
