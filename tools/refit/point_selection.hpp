#pragma once
// Which points of indy.dat the refit uses.
//
// selectPoints(records, log) keeps the points that the reconstruction
// computed. Without the console output those are the points whose second
// column is not exactly 0.0 (the range ends, and a point whose field was
// exactly 0, hold 0.0). With it, they are exactly the points that the console
// lists as reconstructed, less those whose negative smoothed field was
// replaced by NEGATIVE_FIELD_REPLACEMENT (their value is the second
// difference divided by it, meaningless); a point below the field threshold, which indy.dat shows with
// its bare second difference, is not listed and so left out.
// The points are returned as (position [µm], 1000 · deltaN), with the count of
// each kind left out. Throws InputError when a listed point does not appear in
// indy.dat with the same value: the console output is then not this run's.

#include <vector>

#include "runfiles/console_capture.hpp"
#include "runfiles/run_records.hpp"
#include "tools/guide/gaussian_fit.hpp"

namespace wgindex::refit {

using guide::Point;

struct PointSelection {
  std::vector<Point> points;
  int zeros = 0;     // 0.0, not computed
  int unlisted = 0;  // not listed by the console: field below the threshold
  int replaced = 0;  // negative field replaced by 1e-5
};

PointSelection selectPoints(const std::vector<runfiles::IndexRecord>& records, const runfiles::ConsoleCapture* log,
                            const std::string& logName);

}  // namespace wgindex::refit
