#pragma once
// What the picture shows, gathered from the records of one run.
//
// Measured amplitude: sample i at its position from dfiel.dat, with the
// amplitude the program smoothed (splin.dat column 2, the square root when it
// read intensities). Smoothed amplitude: the smoothed points that splin.dat
// holds (its rows pair smoothed point i with sample i, so only the first npts
// points; rows past the last smoothed point hold 0 in columns 1, 3 and 5),
// and, from the console listing when given, the smoothed amplitude over the
// fitted range at the positions of indy.dat; where both have a point the
// listing's (before negatives are replaced, and with more digits) is kept. The
// curve is broken where no point is known for more than GAP_STEPS grid steps.
// Index difference: the reconstructed points of indy.dat (with the listing,
// exactly those that the console lists as reconstructed; without it all but
// the first and the last two, which the reconstruction never touches) and the
// fitted model at every point of the range; wgindex-refit's Gaussian over the
// same points when the run has been refitted (refit_overlay.hpp).
//
// Throws InputError when the records do not belong together (splin.dat and
// dfiel.dat of different lengths).
//
// consoleListing takes the smoothed values of the fitted range and the
// reconstructed points from a console capture: the last `count` (the points
// of indy.dat) of the values listed after the range question, since a terminal
// capture lists the echoed answers nn1 and nn2 before them. InputError, naming
// the capture, when it lists fewer.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runfiles/console_capture.hpp"
#include "runfiles/profile_table.hpp"
#include "runfiles/run_records.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::plot {

using runfiles::EchoRecord;
using runfiles::IndexRecord;
using runfiles::ReconstructedPoint;
using runfiles::TableRow;
using tools::InputError;

struct ConsoleListing {
  std::vector<float> smoothed;  // ySmooth(nn1) .. ySmooth(nn2), before negatives are replaced
  std::vector<ReconstructedPoint> reconstructed;
};

ConsoleListing consoleListing(const runfiles::ConsoleCapture& capture, const std::string& name, std::size_t count);

using Curve = std::vector<std::pair<double, double>>;

inline constexpr double GAP_STEPS = 1.5;

struct PlotData {
  Curve measured;
  std::vector<Curve> smoothed;  // pieces without gaps, in increasing x
  Curve reconstructed;          // 1000 deltaN
  Curve model;                  // 1000 times the fitted model
  Curve refit;                  // 1000 times wgindex-refit's Gaussian, when refit.json is there
  double rangeFrom = 0.0;       // the fitted range [um]
  double rangeTo = 0.0;
  bool rangeFromConsole = false;  // the smoothed amplitude over the range came from the listing
  std::vector<runfiles::ProfileRow> indexProfile;  // profile.csv, when the run has one
  std::vector<std::string> indexNotes;  // refit.json's summaries, for the index panel's note
};

PlotData plotData(const std::vector<EchoRecord>& echo, const std::vector<TableRow>& table,
                  const std::vector<IndexRecord>& index, const std::optional<ConsoleListing>& listing);

}  // namespace wgindex::plot
