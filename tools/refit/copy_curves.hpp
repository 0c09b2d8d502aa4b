#pragma once
// What one copy of a measurement gives, kept by the calibration of every copy
// of its final guide, so that the scatter of the reconstruction itself, and
// of every estimate made from a copy as from the run, can be told.
//
// reconstructedCurve(records, log, samples) gives 1000 δ at each record of
// indy.dat, in order, where the reconstruction computed it (the points
// selectPoints keeps with the console output: listed as reconstructed, field
// not replaced), and nothing elsewhere; and the copy's samples as its run read
// them (each the 32-bit value written to its dfield.dat), from which its
// smoothed field follows as the run's does (smoothed_field.hpp). The level its
// refit's free baseline implies is added by the calibration when the copy
// gave a refit. Throws InputError when the console output is not that of the
// records.

#include <optional>
#include <vector>

#include "runfiles/console_capture.hpp"
#include "runfiles/run_records.hpp"

namespace wgindex::refit {

struct CopyCurve {
  std::vector<std::optional<double>> delta1000;  // per record of indy.dat
  std::vector<float> samples;                    // dfield.dat's values, sample i at element i − 1
  std::optional<double> refitNeffMinusNsub;      // from the copy's refit's baseline, when it gave one
};

CopyCurve reconstructedCurve(const std::vector<runfiles::IndexRecord>& records, const runfiles::ConsoleCapture& log,
                             const std::vector<double>& samples);

}  // namespace wgindex::refit
