#pragma once
// The noise of a prepared line as the record holds it (NoiseFacts): the
// band's noise model carried to the run's samples, or for a source without a
// band's spread the far tails' noise alone; every run sample's sigma; and the
// warning when the model and the far tails disagree (noise_model.hpp says
// how far they may).

#include <cstdint>
#include <string>
#include <vector>

#include "tools/prepare/band_average.hpp"
#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

// Read noise alone (b = 0): a from one line's far-tail estimate, runA from the
// average's, over the bin factor.
NoiseModel tailsModel(const NoiseFacts& noise, int32_t tailSamples, int32_t lines, int32_t binFactor);

// The band's model, with its sigma in the tails against the far tails' own.
NoiseModel spreadModel(const AveragedBand& average, const NoiseFacts& noise, int32_t binFactor);

// sqrt(runA + runB y) at every sample y (0 where it is below).
std::vector<double> sampleSigmas(const NoiseModel& model, const std::vector<float>& samples);

std::string disagreementWarning(const NoiseFacts& noise);

}  // namespace wgindex::prepare
