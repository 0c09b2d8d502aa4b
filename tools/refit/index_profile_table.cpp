#include "tools/refit/index_profile_table.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "runfiles/reconstruction_rules.hpp"
#include "tools/guide/index_relation.hpp"
#include "tools/refit/point_selection.hpp"

namespace wgindex::refit {
namespace {

// The smoothed amplitude of every point the reconstruction computed, by its
// position (the same stored value in indy.dat and on the console).
std::map<double, double> computedFields(const ProfileRequest& r) {
  const PointSelection selection = selectPoints(r.records, &r.log, r.logName);
  std::map<double, double> listed;
  for (const runfiles::ReconstructedPoint& p : r.log.reconstruction) listed[p.x] = p.ySmooth;
  std::map<double, double> fields;
  for (const Point& p : selection.points) fields[p.x] = listed.at(p.x);
  return fields;
}

std::optional<double> bandAt(const ProfileRequest& r, const guide::IndexProfile& copiesIndex, std::size_t j,
                             double n) {
  const double truth = copiesIndex.index(r.records[j].x);
  double squares = 0.0;
  int count = 0;
  for (const CopyCurve& copy : r.copies) {
    if (copy.size() != r.records.size() || !copy[j]) continue;
    const double nCopy = guide::localIndex(*copy[j] / runfiles::RECORD_INDEX_SCALE, r.copiesNeff, r.nSub);
    if (!std::isfinite(nCopy)) continue;
    squares += (nCopy - truth) * (nCopy - truth);
    ++count;
  }
  if (count < 2) return std::nullopt;
  const double fromNeff = levelShare(r, n);
  return std::sqrt(squares / count + fromNeff * fromNeff);
}

}  // namespace

double levelShare(const ProfileRequest& r, double n) { return r.neff / n * r.neffSigma; }

IndexProfileTable indexProfileTable(const ProfileRequest& r) {
  const std::map<double, double> fields = computedFields(r);
  const guide::IndexProfile copiesIndex = guide::gaussianProfile(r.copiesGuide);
  double peak = 0.0;
  for (const auto& [x, field] : fields) peak = std::max(peak, field);
  IndexProfileTable table;
  for (std::size_t j = 0; j < r.records.size(); ++j) {
    const runfiles::IndexRecord& record = r.records[j];
    runfiles::ProfileRow row;
    row.x = record.x + r.xOffset;
    row.delta = record.deltaN1000 / runfiles::RECORD_INDEX_SCALE;
    const auto field = fields.find(record.x);
    if (field != fields.end()) {
      const double n = guide::localIndex(row.delta, r.neff, r.nSub);
      if (std::isfinite(n)) row.n = n;
      if (row.n) row.nSigma = bandAt(r, copiesIndex, j, n);
      row.trusted = field->second >= TRUSTED_FIELD_SHARE * peak;
    }
    table.trusted += row.trusted ? 1 : 0;
    table.banded += row.nSigma ? 1 : 0;
    table.rows.push_back(row);
  }
  return table;
}

}  // namespace wgindex::refit
