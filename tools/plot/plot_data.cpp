/*
 * Turns the records of one run into the curves of the picture, with the offset added to each
 * position. plotData checks that the tables match, then walks the index records to collect the
 * model and the listed smoothed values; the model's ends set the range, which decides what is
 * taken from splin.dat. Table and listing are then merged, sorted and cut at gaps. When there is a
 * listing, consoleListing must have built it with the number of index records as its count,
 * because plotData reads its values by record number.
 */
#include "tools/plot/plot_data.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace wgindex::plot {
namespace {

Curve measuredAmplitude(const RunRecords& run, double offset) {
  Curve curve;
  for (std::size_t i = 0; i < run.echo.size(); ++i) {
    // Pairs row i with sample i, so both vectors must have the same length; plotData checks this
    // before the call. Rows without a measured value are left out.
    if (run.table[i].yMeas) curve.emplace_back(run.echo[i].x + offset, *run.table[i].yMeas);
  }
  return curve;
}

// Tests the position as recorded, before the offset is added; afterwards 0 would no longer mark
// such a row.
bool rowPastTheGrid(const TableRow& row) { return row.xSmooth && *row.xSmooth == 0.0f; }

bool isSmoothedPoint(const TableRow& row) { return row.xSmooth && row.ySmooth && !rowPastTheGrid(row); }

// The spacing of the smoothed grid, from the closest neighbours known.
double gridStep(Curve points) {
  std::sort(points.begin(), points.end());
  double step = INFINITY;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double d = points[i].first - points[i - 1].first;
    // Equal positions are skipped, or one duplicate would make the step 0. With fewer than two
    // distinct positions the step stays infinite.
    if (d > 0.0) step = std::min(step, d);
  }
  return step;
}

bool near(const Curve& points, double u, double tolerance) {
  return std::any_of(points.begin(), points.end(), [&](const auto& p) { return std::abs(p.first - u) < tolerance; });
}

// The smoothed points of splin.dat that are drawn: all when it holds the whole
// grid, else those within the range (half a grid step either side).
Curve tabledSmoothed(const RunRecords& run, double offset, double from, double to) {
  const bool wholeGrid = std::any_of(run.table.begin(), run.table.end(), rowPastTheGrid);
  Curve all;
  for (const TableRow& row : run.table) {
    if (isSmoothedPoint(row)) all.emplace_back(*row.xSmooth + offset, *row.ySmooth);
  }
  if (wholeGrid) return all;
  // With a step of 0.5 and a range of 10 to 20, points between 9.75 and 20.25 stay: the end points
  // survive rounding, and the neighbours at 9.5 and 20.5 do not.
  const double half = gridStep(all) / 2.0;
  Curve inRange;
  for (const auto& p : all) {
    if (p.first > from - half && p.first < to + half) inRange.push_back(p);
  }
  return inRange;
}

// Points of the table and of the listing in increasing u; a table point that
// lies within half a grid step of a listed one gives way to it.
Curve mergedSmoothed(const Curve& tabled, const Curve& listed) {
  Curve all = listed;
  all.insert(all.end(), tabled.begin(), tabled.end());
  const double half = gridStep(all) / 2.0;
  Curve merged = listed;
  for (const auto& point : tabled) {
    if (!near(listed, point.first, half)) merged.push_back(point);
  }
  // pieces compares neighbours, so the appended table points must be sorted in first.
  std::sort(merged.begin(), merged.end());
  return merged;
}

std::vector<Curve> pieces(const Curve& sorted) {
  std::vector<Curve> result;
  const double step = gridStep(sorted);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // The first point always opens a piece, and testing i == 0 first keeps sorted[i - 1] in
    // bounds. With a step of 0.5, the positions 1.0, 1.5 and 3.0 make two pieces, since 1.5
    // exceeds 0.75.
    if (i == 0 || sorted[i].first - sorted[i - 1].first > GAP_STEPS * step) result.emplace_back();
    result.back().push_back(sorted[i]);
  }
  return result;
}

Curve reconstructedPoints(const RunRecords& run, double offset) {
  Curve points;
  if (run.listing) {
    for (const ReconstructedPoint& r : run.listing->reconstructed) points.emplace_back(r.x + offset, r.deltaN1000);
    return points;
  }
  // Points nn1, nn2 - 1 and nn2 keep their 0: the reconstruction runs from
  // nn1 + 1 to nn2 - 2.
  for (std::size_t j = 1; j + 2 < run.index.size(); ++j) {
    if (onTheGrid(run.index[j])) points.emplace_back(run.index[j].x + offset, run.index[j].deltaN1000);
  }
  return points;
}

}  // namespace

ConsoleListing consoleListing(const runfiles::ConsoleCapture& capture, const std::string& name, std::size_t count) {
  // Must precede the subtraction from end() below, which would otherwise reach before the first
  // value. With 52 values and a count of 50, the first 2 are dropped.
  if (capture.smoothed.size() < count) {
    throw InputError(name + ": lists " + std::to_string(capture.smoothed.size()) +
                     " smoothed values after the range question, indy.dat has " + std::to_string(count) +
                     " points: not the console output of this run");
  }
  ConsoleListing listing;
  listing.smoothed.assign(capture.smoothed.end() - static_cast<std::ptrdiff_t>(count), capture.smoothed.end());
  listing.reconstructed = capture.reconstruction;
  return listing;
}

PlotData plotData(const RunRecords& run, double offset) {
  if (run.table.size() != run.echo.size()) {
    throw InputError("splin.dat has " + std::to_string(run.table.size()) + " rows and dfiel.dat " +
                     std::to_string(run.echo.size()) + " samples: they are not from the same run");
  }
  PlotData data;
  data.offset = offset;
  data.measured = measuredAmplitude(run, offset);
  Curve listed;
  for (std::size_t j = 0; j < run.index.size(); ++j) {
    const IndexRecord& r = run.index[j];
    if (!onTheGrid(r)) {
      ++data.pastTheGrid;
      continue;
    }
    data.model.emplace_back(r.x + offset, r.model1000);
    // The listing has an entry for points past the grid too, so it is indexed by j and not by the
    // number of points kept.
    if (run.listing) listed.emplace_back(r.x + offset, run.listing->smoothed[j]);
  }
  // front() and back() below need at least one point. They give the range's ends as long as the
  // records come in increasing x.
  if (data.model.empty()) {
    throw InputError("indy.dat: no point of the range lies on the smoothing's grid (every position is 0.0): the "
                     "run reconstructed nothing");
  }
  data.rangeFrom = data.model.front().first;
  data.rangeTo = data.model.back().first;
  data.smoothed = pieces(mergedSmoothed(tabledSmoothed(run, offset, data.rangeFrom, data.rangeTo), listed));
  data.smoothedFromConsole = run.listing.has_value();
  data.reconstructed = reconstructedPoints(run, offset);
  return data;
}

}  // namespace wgindex::plot
