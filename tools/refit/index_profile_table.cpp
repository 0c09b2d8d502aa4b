#include "tools/refit/index_profile_table.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "runfiles/run_files.hpp"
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
    const double nCopy = guide::localIndex(*copy[j] / 1000.0, r.copiesNeff, r.nSub);
    if (!std::isfinite(nCopy)) continue;
    squares += (nCopy - truth) * (nCopy - truth);
    ++count;
  }
  if (count < 2) return std::nullopt;
  const double fromNeff = r.neff / n * r.neffSigma;
  return std::sqrt(squares / count + fromNeff * fromNeff);
}

std::string number(double v) {
  if (!std::isfinite(v)) return "null";
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

std::string quoted(const std::string& s) {
  std::string text = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  return text + "\"";
}

}  // namespace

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
    row.delta = record.deltaN1000 / 1000.0;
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

std::string profileJson(const ProfileRequest& r, const IndexProfileTable& t) {
  std::string json = "{\n";
  json += "    \"file\": " + quoted(std::string(runfiles::PROFILE_TABLE)) + ",\n";
  json += "    \"rows\": " + std::to_string(t.rows.size()) + ",\n";
  json += "    \"trusted\": " + std::to_string(t.trusted) + ",\n";
  json += "    \"banded\": " + std::to_string(t.banded) + ",\n";
  json += "    \"copies\": " + std::to_string(r.copies.size()) + ",\n";
  json += "    \"neff\": " + number(r.neff) + ",\n";
  json += "    \"neff_sigma\": " + number(r.neffSigma) + ",\n";
  json += "    \"neff_source\": " + quoted(r.neffSource) + ",\n";
  json += "    \"x_offset_um\": " + number(r.xOffset) + ",\n";
  json += "    \"x_from\": " + quoted(r.xFrom) + ",\n";
  json += "    \"trusted_field_share\": " + number(TRUSTED_FIELD_SHARE) + "\n";
  return json + "  }";
}

std::string profileReport(const ProfileRequest& r, const IndexProfileTable& t) {
  char text[640];
  std::snprintf(text, sizeof text,
                "\n%s: n(x) at the %zu points of the range, x %s: x_um = x + %.7g um;\n"
                "n from neff = %.9g (%s); %d points trusted (computed, smoothed amplitude at least %g of its\n"
                "peak); ",
                std::string(runfiles::PROFILE_TABLE).c_str(), t.rows.size(), r.xFrom.c_str(), r.xOffset, r.neff,
                r.neffSource.c_str(), t.trusted, TRUSTED_FIELD_SHARE);
  std::string report = text;
  if (r.copies.empty()) return report + "no band (n_sigma) without --calibrate\n";
  std::snprintf(text, sizeof text, "the band n_sigma at %d points from the %zu copies of the calibrated guide\n",
                t.banded, r.copies.size());
  return report + text;
}

}  // namespace wgindex::refit
