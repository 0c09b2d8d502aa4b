#pragma once
// The level of a measurement's noise about a model of it.
//
// noiseLevel(samples, model, clamped) returns the σ of independent Gaussian
// noise of one level on every sample, by maximum likelihood given the model.
// With clamped, a sample of exactly 0 is taken as one whose model plus noise
// fell below 0 and was recorded as 0, as a camera records no negative
// intensity (the likelihood of such a sample is Φ(−model/σ)); without, every
// sample counts with its value. Returns 0 when the samples equal the model.

#include <vector>

namespace wgindex::refit {

double noiseLevel(const std::vector<double>& samples, const std::vector<double>& model, bool clamped);

}  // namespace wgindex::refit
