#pragma once
// What the picture shows, gathered from the records of one run, every
// position in one coordinate: u = x + offset, wgindex's x plus the offset
// that leads it back to the measurement (prepared_run.hpp; 0 for a run not
// prepared from one).
//
// Points past the grid. The smoothing computes its amplitude on the grid
// points x(1) + k·increment that lie within the samples; every such position
// is above 0, since the samples lie at i·dx. A point of the range past the
// grid's end holds no smoothed value, and the run writes it at position 0.0
// in indy.dat with zeros in the listing: no panel draws such a point, and
// pastTheGrid counts them.
//
// Measured amplitude: sample i at its position from dfiel.dat, with the
// amplitude the program smoothed (splin.dat column 2, the square root when it
// read intensities).
//
// Smoothed amplitude, only on grid points whose value the records hold:
//   - over the fitted range, from the console listing when given (its values
//     before negatives are replaced, with more digits), else from the rows of
//     splin.dat that lie within the range;
//   - beyond the range, from splin.dat when it holds the whole grid. Its rows
//     pair smoothed point i with sample i, so it holds the grid's first npts
//     points: all of them when the grid has fewer points than the samples (its
//     last rows then lie past the grid, at position 0). A grid finer than the
//     samples leaves only a first piece of it there, which stops at no place
//     of the profile's own and is not drawn.
// The curve is broken where no point is known for more than GAP_STEPS grid
// steps.
//
// Index difference: the reconstructed points (with the listing, exactly those
// that the console lists as reconstructed; without it the points of indy.dat
// but the first and the last two, which the reconstruction never touches)
// and the fitted model, at every point of the range on the grid.
//
// plotData throws InputError when the records do not belong together
// (splin.dat and dfiel.dat of different lengths) or when no point of the
// range lies on the grid (nothing was reconstructed).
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

// The records of one run that the picture draws.
struct RunRecords {
  std::vector<EchoRecord> echo;
  std::vector<TableRow> table;
  std::vector<IndexRecord> index;
  std::optional<ConsoleListing> listing;
};

// Whether indy.dat's record is a point of the smoothing's grid (see above).
inline bool onTheGrid(const IndexRecord& r) { return r.x != 0.0f; }

using Curve = std::vector<std::pair<double, double>>;

inline constexpr double GAP_STEPS = 1.5;

struct PlotData {
  double offset = 0.0;         // u = x + offset [um], the coordinate of every panel
  std::string positionLabel;   // the label of every panel's position axis
  std::string amplitudeLabel;  // the label of panel one's amplitude axis
  Curve measured;
  std::vector<Curve> smoothed;  // pieces without gaps, in increasing u
  bool smoothedFromConsole = false;  // the smoothed amplitude over the range came from the listing
  Curve reconstructed;               // 1000 deltaN
  Curve model;                       // 1000 times wgindex's fit
  Curve refit;                       // 1000 times wgindex-refit's Gaussian, when refit.json is there
  double rangeFrom = 0.0;            // the fitted range's points on the grid [um]
  double rangeTo = 0.0;
  std::size_t pastTheGrid = 0;       // points of the range past the grid, drawn nowhere
  std::vector<runfiles::ProfileRow> indexProfile;  // profile.csv's rows on the grid, when the run has one
  std::vector<std::string> indexNotes;  // refit.json's summaries, for the index panel's note
};

PlotData plotData(const RunRecords& run, double offset);

}  // namespace wgindex::plot
