/*
 * Turns the parsed records of one run into the curves the picture draws. plotData pairs echo and
 * table rows by index, collects smoothed points from the table and, when given, the listing,
 * merges them by position and cuts the result wherever points are missing. With a console capture,
 * consoleListing comes first, and its count must equal the number of index records, because
 * plotData reads one listed value per index record. The refit curve and the index profile are left
 * empty here.
 */
#include "tools/plot/plot_data.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace wgindex::plot {
namespace {

Curve measuredAmplitude(const std::vector<EchoRecord>& echo, const std::vector<TableRow>& table) {
  Curve curve;
  // Indexes the table with the echo's range, so both must have the same length; plotData checks
  // that before calling. A sample whose amplitude field is missing is left out, not drawn as 0.
  for (std::size_t i = 0; i < echo.size(); ++i) {
    if (table[i].yMeas) curve.emplace_back(echo[i].x, *table[i].yMeas);
  }
  return curve;
}

bool isSmoothedPoint(const TableRow& row) {
  // A missing field never equals 0.0, so this is true only for a row with all three zeros present.
  // A real point at x = 0 with a nonzero amplitude is therefore kept. In the return, xSmooth and
  // ySmooth are tested for presence, not for being nonzero.
  const bool empty = row.xSmooth == 0.0 && row.ySmooth == 0.0 && row.intensity == 0.0;
  return row.xSmooth && row.ySmooth && !empty;
}

// The spacing of the smoothed grid, from the closest neighbours known.
double gridStep(const Curve& sorted) {
  // Stays infinite with fewer than two distinct positions; pieces then finds no gap and keeps all
  // points together. Equal positions are skipped, since they would make the step 0.
  double step = INFINITY;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const double d = sorted[i].first - sorted[i - 1].first;
    if (d > 0.0) step = std::min(step, d);
  }
  return step;
}

// Points of the table and of the listing in increasing x; a table point that
// lies within half a grid step of a listed one gives way to it.
Curve mergedSmoothed(const Curve& table, const Curve& listed) {
  Curve all = listed;
  all.insert(all.end(), table.begin(), table.end());
  std::sort(all.begin(), all.end());
  const double half = gridStep(all) / 2.0;
  Curve merged;
  for (const auto& point : table) {
    const bool listedNear = std::any_of(listed.begin(), listed.end(), [&](const auto& l) {
      return std::abs(l.first - point.first) < half;
    });
    if (!listedNear) merged.push_back(point);
  }
  merged.insert(merged.end(), listed.begin(), listed.end());
  std::sort(merged.begin(), merged.end());
  return merged;
}

std::vector<Curve> pieces(const Curve& sorted) {
  std::vector<Curve> result;
  const double step = gridStep(sorted);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // The test for i == 0 opens the first piece, so back() always has one to append to. With a
    // step of 0.1 the limit is 0.15: neighbours 0.1 apart stay joined, while one missing point, a
    // distance of 0.2, starts a new piece.
    if (i == 0 || sorted[i].first - sorted[i - 1].first > GAP_STEPS * step) result.emplace_back();
    result.back().push_back(sorted[i]);
  }
  return result;
}

}  // namespace

ConsoleListing consoleListing(const runfiles::ConsoleCapture& capture, const std::string& name, std::size_t count) {
  if (capture.smoothed.size() < count) {
    throw InputError(name + ": lists " + std::to_string(capture.smoothed.size()) +
                     " smoothed values after the range question, indy.dat has " + std::to_string(count) +
                     " points: not the console output of this run");
  }
  ConsoleListing listing;
  // With count 3 and five captured values, the first two are dropped. The size check above keeps
  // the start iterator inside the vector.
  listing.smoothed.assign(capture.smoothed.end() - static_cast<std::ptrdiff_t>(count), capture.smoothed.end());
  listing.reconstructed = capture.reconstruction;
  return listing;
}

PlotData plotData(const std::vector<EchoRecord>& echo, const std::vector<TableRow>& table,
                  const std::vector<IndexRecord>& index, const std::optional<ConsoleListing>& listing) {
  if (table.size() != echo.size()) {
    throw InputError("splin.dat has " + std::to_string(table.size()) + " rows and dfiel.dat " +
                     std::to_string(echo.size()) + " samples: they are not from the same run");
  }
  PlotData data;
  data.measured = measuredAmplitude(echo, table);

  Curve fromTable;
  for (const TableRow& row : table) {
    if (isSmoothedPoint(row)) fromTable.emplace_back(*row.xSmooth, *row.ySmooth);
  }
  Curve fromListing;
  if (listing) {
    for (std::size_t j = 0; j < index.size(); ++j) fromListing.emplace_back(index[j].x, listing->smoothed[j]);
  }
  data.smoothed = pieces(mergedSmoothed(fromTable, fromListing));
  data.rangeFromConsole = listing.has_value();

  if (listing) {
    for (const ReconstructedPoint& r : listing->reconstructed) data.reconstructed.emplace_back(r.x, r.deltaN1000);
  } else {
    // Points nn1, nn2 - 1 and nn2 keep their 0: the reconstruction runs from
    // nn1 + 1 to nn2 - 2.
    for (std::size_t j = 1; j + 2 < index.size(); ++j) data.reconstructed.emplace_back(index[j].x, index[j].deltaN1000);
  }
  for (const IndexRecord& r : index) data.model.emplace_back(r.x, r.model1000);
  // Needs at least one index record, as front() and back() are undefined on an empty vector.
  data.rangeFrom = index.front().x;
  data.rangeTo = index.back().x;
  return data;
}

}  // namespace wgindex::plot
