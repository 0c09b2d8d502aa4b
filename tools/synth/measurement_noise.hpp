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

// The expected sum, over the samples, of the squared difference between the
// field amplitude that the program takes from a noisy sample and the true
// amplitude. A smoothing spline whose sum of squared deviations is held at
// this value stays, on average, as far from the data as the truth does: the
// natural choice of the smoothing parameter s.
//
// For field data that is npts·σ². For intensities the program takes √I, whose
// error σ/(2√I) grows where the mode is weak and, where the noise reaches the
// signal, is limited by the clamp at zero; the expectation is taken by
// numerical integration over the noise for each sample.
double expectedSquaredDeviation(const std::vector<double>& trueField, double relative, bool intensities);

}  // namespace wgindex::synth
