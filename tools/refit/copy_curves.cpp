#include "tools/refit/copy_curves.hpp"

#include <set>

#include "tools/refit/point_selection.hpp"

namespace wgindex::refit {

CopyCurve reconstructedCurve(const std::vector<runfiles::IndexRecord>& records, const runfiles::ConsoleCapture& log,
                             const std::vector<double>& samples) {
  const PointSelection selection = selectPoints(records, &log, "the console output of a copy");
  // Positions are the same stored values in both lists, so they compare exactly.
  std::set<double> computed;
  for (const Point& p : selection.points) computed.insert(p.x);
  CopyCurve curve;
  for (const runfiles::IndexRecord& r : records) {
    curve.delta1000.push_back(computed.contains(r.x) ? std::optional<double>(r.deltaN1000) : std::nullopt);
  }
  // As runOnSamples writes them: each rounded to the 32-bit value the run reads.
  for (const double v : samples) curve.samples.push_back(static_cast<float>(v));
  return curve;
}

}  // namespace wgindex::refit
