#pragma once
// What one copy of a measurement reconstructs, point by point: the curve the
// calibration keeps of every copy, so that the scatter of the reconstruction
// itself, and not only of its refit, can be told.
//
// reconstructedCurve(records, log) gives 1000 δ at each record of indy.dat,
// in order, where the reconstruction computed it (the points selectPoints
// keeps with the console output: listed as reconstructed, field not
// replaced), and nothing elsewhere. Throws InputError when the console output
// is not that of the records.

#include <optional>
#include <vector>

#include "runfiles/console_capture.hpp"
#include "runfiles/run_records.hpp"

namespace wgindex::refit {

using CopyCurve = std::vector<std::optional<double>>;

CopyCurve reconstructedCurve(const std::vector<runfiles::IndexRecord>& records, const runfiles::ConsoleCapture& log);

}  // namespace wgindex::refit
