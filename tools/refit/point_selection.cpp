/*
 * Sorts the records of a run into points to use and counts of those left out. Without a console
 * log the value alone decides; with one, the log is first checked against the records, and its
 * list then decides by position. Each record becomes a point or raises one counter, so the points
 * and the three counts add up to the number of records.
 */
#include "tools/refit/point_selection.hpp"

#include <map>
#include <sstream>

#include "runfiles/reconstruction_rules.hpp"
#include "tools/refit/input_error.hpp"

namespace wgindex::refit {
namespace {

using runfiles::ConsoleCapture;
using runfiles::IndexRecord;
using runfiles::ReconstructedPoint;

PointSelection selectNonzero(const std::vector<IndexRecord>& records) {
  PointSelection selection;
  for (const IndexRecord& r : records) {
    if (r.deltaN1000 == 0.0) {
      ++selection.zeros;
    } else {
      selection.points.push_back({r.x, r.deltaN1000});
    }
  }
  return selection;
}

PointSelection selectListed(const std::vector<IndexRecord>& records, const ConsoleCapture& log, const std::string& logName) {
  // Both files show the same stored values with the same free-form text, so
  // the positions and values compare exactly.
  std::map<double, const ReconstructedPoint*> listed;
  // The map holds pointers into log.reconstruction, so that vector must stay unchanged while the
  // map is in use.
  for (const ReconstructedPoint& p : log.reconstruction) listed[p.x] = &p;
  std::map<double, double> inFile;
  for (const IndexRecord& r : records) inFile[r.x] = r.deltaN1000;
  for (const ReconstructedPoint& p : log.reconstruction) {
    const auto match = inFile.find(p.x);
    if (match == inFile.end() || match->second != p.deltaN1000) {
      std::ostringstream message;
      message << logName << " lists a reconstructed point (x = " << p.x << ") that indy.dat "
              << (match == inFile.end() ? "does not hold" : "holds with another value")
              << ": the console output is not that of this run";
      throw InputError(message.str());
    }
  }

  PointSelection selection;
  for (const IndexRecord& r : records) {
    const auto point = listed.find(r.x);
    if (point == listed.end()) {
      // A record the console does not list is never used; its value only tells which of the two
      // counters it raises.
      if (r.deltaN1000 == 0.0) {
        ++selection.zeros;
      } else {
        ++selection.unlisted;
      }
    } else if (point->second->ySmooth == runfiles::NEGATIVE_FIELD_REPLACEMENT) {
      ++selection.replaced;
    } else {
      selection.points.push_back({r.x, r.deltaN1000});
    }
  }
  return selection;
}

}  // namespace

PointSelection selectPoints(const std::vector<IndexRecord>& records, const ConsoleCapture* log, const std::string& logName) {
  // A null log selects by value; logName then goes unused, as it serves only the mismatch message.
  return log == nullptr ? selectNonzero(records) : selectListed(records, *log, logName);
}

}  // namespace wgindex::refit
