#pragma once
// The smoothing parameter s to give the program for a measured profile.
//
// The program's s is the sum of squared deviations of the smoothed amplitudes
// from the measured ones at the knots; what matters is the index curve that it
// reconstructs from the curvature of the smoothed amplitude where the mode is
// bright. The multiplier p that the spline reaches sets how far its smoothing
// reaches, the same all along the profile; s is what the operator types to
// reach that p.
//
// Intensities (the square root taken): the amplitude noise after the root is
// about sigma / (2 E), so the dark samples, many and noisy, rule every plain
// sum of squares: an s from them (the noise power, or cross-validation with
// unit weights) smooths the bright part too much. The score of
// cross-validation is therefore weighted by the smoothed amplitude E of a
// first, unweighted pass: the dark samples drop out, and the flanks of the
// mode, where the reconstruction divides by a small E, keep more say than
// weights by precision (E^2) would give them, which look only at the peak and
// smooth too little for a curvature.
//
// Field amplitudes: the noise is the same for every sample; cross-validation
// with unit weights estimates it as RSS / tr(I - A), and s is the discrepancy
// of that estimate, n sigma^2. Cross-validation itself is tuned to the values,
// not to their curvature, and smooths too little for the index.
//
// Accepts a profile as readMeasuredProfile delivers it.

#include "tools/advise/measured_profile.hpp"

namespace wgindex::advise {

enum class SmoothingRule { AmplitudeWeightedCrossValidation, DiscrepancyOfEstimatedNoise };

struct SmoothingAdvice {
  SmoothingRule rule = SmoothingRule::AmplitudeWeightedCrossValidation;
  double s = 0.0;        // the parameter to type
  double p = 0.0;        // the multiplier the program will reach with it
  double noise = 0.0;    // estimated noise of the samples as read (standard deviation)
  double peak = 0.0;     // the peak of the smoothed samples, in the same units
  double residualDegrees = 0.0;  // tr(I - A) at p
  double plainCrossValidationS = 0.0;  // s of cross-validation with unit weights
  bool straightLine = false;  // the samples lie on a line: there is nothing to smooth
};

SmoothingAdvice adviseSmoothing(const MeasuredProfile& profile);

}  // namespace wgindex::advise
