#pragma once
// The level of a measurement's noise about a model of it.
//
// noiseLevel(samples, model, clamped) returns the σ of independent Gaussian
// noise of one level on every sample, by maximum likelihood given the model.
// With clamped, a sample of exactly 0 is taken as one whose model plus noise
// fell below 0 and was recorded as 0, as a camera records no negative
// intensity (the likelihood of such a sample is Φ(−model/σ)); without, every
// sample counts with its value. Returns 0 when the samples equal the model.
//
// tailNoiseLevel(samples, model, clamped) is that level where the mode has
// died out, over the samples whose model lies below TAIL of its peak: there
// no model of the guide differs from the truth by anything the noise would
// not hide, while in the guide a model's misfit would pass for noise. Over
// all samples when fewer than FEWEST_TAIL_SAMPLES lie there.

#include <cstddef>
#include <vector>

namespace wgindex::refit {

inline constexpr double TAIL = 1e-3;
inline constexpr std::size_t FEWEST_TAIL_SAMPLES = 20;

double noiseLevel(const std::vector<double>& samples, const std::vector<double>& model, bool clamped);
double tailNoiseLevel(const std::vector<double>& samples, const std::vector<double>& model, bool clamped);

}  // namespace wgindex::refit
