/*
 * Turns the records into profile rows, one for one and in their order. The point selection first
 * settles which positions count as computed, and the largest smoothed amplitude among them, or 0
 * when there are none, becomes the peak. A record at any other position keeps only its coordinates
 * and delta. At a computed one, delta gives an index when neff is known, and the copies give the
 * bands.
 */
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
  // Positions are matched as exact doubles, with no tolerance; at() throws std::out_of_range
  // should a selected point not be among the listed ones.
  for (const Point& p : selection.points) fields[p.x] = listed.at(p.x);
  return fields;
}

// The root-mean-square miss of the copies that computed point j, of what
// `fromCopy` makes of their 1000 δ from `truth`.
template <class FromCopy>
std::optional<double> rmsMiss(const ProfileRequest& r, std::size_t j, double truth, FromCopy fromCopy) {
  double squares = 0.0;
  int count = 0;
  for (const CopyCurve& copy : r.copies) {
    // The size test must come before the [j]: a curve of another length does not line up with the
    // records.
    if (copy.delta1000.size() != r.records.size() || !copy.delta1000[j]) continue;
    const double v = fromCopy(*copy.delta1000[j] / runfiles::RECORD_INDEX_SCALE);
    if (!std::isfinite(v)) continue;
    squares += (v - truth) * (v - truth);
    ++count;
  }
  if (count < 2) return std::nullopt;
  // Divided by the count and not by one less, since the misses are taken from a known truth and
  // not from their own mean. Misses of 3e-5 and 4e-5 give sqrt(25e-10 / 2), about 3.5e-5.
  return std::sqrt(squares / count);
}

struct Bands {
  std::optional<double> delta;
  std::optional<double> n;
};

Bands bandsAt(const ProfileRequest& r, const guide::IndexProfile& copiesIndex, std::size_t j,
              const std::optional<double>& n) {
  const double truth = copiesIndex.index(r.records[j].x);
  Bands b;
  b.delta = rmsMiss(r, j, guide::indexDifference(truth, r.copiesNeff, r.nSub), [](double delta) { return delta; });
  if (!n) return b;
  const std::optional<double> copies =
      rmsMiss(r, j, truth, [&r](double delta) { return guide::localIndex(delta, r.copiesNeff, r.nSub); });
  if (!copies) return b;
  const double fromNeff = levelShare(r, *n);
  // With neffSigma at 0 the level adds nothing and the copies' miss stands alone.
  b.n = std::sqrt(*copies * *copies + fromNeff * fromNeff);
  return b;
}

}  // namespace

double levelShare(const ProfileRequest& r, double n) { return r.neff ? *r.neff / n * r.neffSigma : 0.0; }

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
    row.xProgram = record.x;
    row.delta = record.deltaN1000 / runfiles::RECORD_INDEX_SCALE;
    const auto field = fields.find(record.x);
    if (field != fields.end()) {
      if (r.neff) {
        const double n = guide::localIndex(row.delta, *r.neff, r.nSub);
        // A delta with no finite index leaves n empty, and bandsAt then gives no band for n,
        // though delta keeps its own.
        if (std::isfinite(n)) row.n = n;
      }
      const Bands bands = bandsAt(r, copiesIndex, j, row.n);
      row.deltaSigma = bands.delta;
      row.nSigma = bands.n;
      row.trusted = field->second >= TRUSTED_FIELD_SHARE * peak;
    }
    table.trusted += row.trusted ? 1 : 0;
    table.banded += row.deltaSigma ? 1 : 0;
    table.rows.push_back(row);
  }
  return table;
}

}  // namespace wgindex::refit
