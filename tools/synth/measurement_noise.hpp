#pragma once
// Detector noise on the synthetic measurement, and the smoothing target it
// implies.

#include <cstdint>
#include <vector>

namespace wgindex::synth {

// Adds independent Gaussian noise of standard deviation `relative` (the peak
// being 1) to every value, drawn from std::mt19937_64 seeded with `seed`, so
// that the same seed gives the same bytes on this platform. Intensities that
// the noise would make negative read 0: a detector records no negative
// intensity, and the program takes their square root.
std::vector<double> addNoise(std::vector<double> values, double relative, uint64_t seed, bool intensities);

// The sum, over the samples, of the variance of the field amplitude that the
// program takes from a noisy sample. A smoothing spline whose sum of squared
// deviations is held at this value strays from the data as far as the noise
// scatters it about its mean: the natural choice of the smoothing parameter s.
// The variance, not the mean squared error: where the noise reaches the signal
// the clamped square root is biased upwards, but smoothly, and the spline
// follows that bias at no cost in curvature; a budget that included it would
// be spent flattening the guide instead.
//
// For field data that is npts·σ². For intensities the program takes √I, whose
// scatter σ/(2√I) grows where the mode is weak and, where the noise reaches the
// signal, is limited by the clamp at zero; the variance is taken by numerical
// integration over the noise for each sample.
double expectedAmplitudeVariance(const std::vector<double>& trueField, double relative, bool intensities);

}  // namespace wgindex::synth
