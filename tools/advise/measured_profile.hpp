#pragma once
// The measured profile exactly as the program takes it in.
//
// readMeasuredProfile reads, in the given directory, xdat and then npts values
// of dfield.dat with the run's own readers (runfiles/run_description.hpp,
// runfiles/measured_samples.hpp). Sample i lies where the run places it
// (runfiles/sample_position.hpp); with intensities its amplitude is the
// square root, rounded to 32 bits, as the program forms it.
//
// Throws InputError, whose text names the file, the line and what is wrong,
// when a file cannot be read, a value cannot be read as the program would
// read it, dfield.dat ends early, the count lies outside MIN_SAMPLES to
// MAX_POINTS, the positions do not increase, or an intensity is negative (the
// program would stop at its square root).

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::advise {

using tools::InputError;

// Cross-validation needs two components beyond the straight line.
inline constexpr int32_t MIN_SAMPLES = 4;

struct MeasuredProfile {
  float dx = 0.0f;
  int32_t npts = 0;
  bool intensities = true;
  std::vector<float> x;          // sample positions, as the program stores them
  std::vector<float> raw;        // the samples as read
  std::vector<float> amplitude;  // what the program smooths
};

MeasuredProfile readMeasuredProfile(const std::filesystem::path& directory, bool intensities);

}  // namespace wgindex::advise
