#include "tools/refit/surface_index.hpp"

#include <Eigen/Dense>
#include <cmath>
#include <cstddef>
#include <vector>

#include "runfiles/reconstruction_rules.hpp"
#include "tools/guide/index_relation.hpp"

namespace wgindex::refit {
namespace {

// The rows the extrapolation uses: trusted, from the first trusted one on,
// while the run's n − nSub keeps to SPAN_SHARE of the first's.
std::vector<std::size_t> fittedRows(const ProfileRequest& r, const IndexProfileTable& t) {
  std::vector<std::size_t> rows;
  double first = 0.0;
  for (std::size_t j = 0; j < t.rows.size(); ++j) {
    const runfiles::ProfileRow& row = t.rows[j];
    if (!row.trusted || !row.n) {
      if (rows.empty()) continue;
      break;
    }
    const double excess = *row.n - r.nSub;
    if (rows.empty()) first = excess;
    if (!(excess > 0.0) || excess < SPAN_SHARE * first) break;
    rows.push_back(j);
  }
  return rows;
}

// ln(n − nSub) = a + b x + c x² by least squares, n at x = 0; nothing when
// fewer than three points have an index above the substrate.
std::optional<double> extrapolated(const std::vector<double>& x, const std::vector<double>& n, double nSub) {
  Eigen::MatrixXd design(static_cast<Eigen::Index>(x.size()), 3);
  Eigen::VectorXd logExcess(static_cast<Eigen::Index>(x.size()));
  Eigen::Index used = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!(n[i] > nSub)) continue;
    design.row(used) << 1.0, x[i], x[i] * x[i];
    logExcess(used) = std::log(n[i] - nSub);
    ++used;
  }
  if (used < 3) return std::nullopt;
  const Eigen::VectorXd c = design.topRows(used).colPivHouseholderQr().solve(logExcess.head(used));
  return nSub + std::exp(c(0));
}

}  // namespace

SurfaceIndex surfaceIndex(const ProfileRequest& r, const IndexProfileTable& t) {
  SurfaceIndex s;
  for (std::size_t j = 0; j < t.rows.size() && !s.firstTrustedX; ++j) {
    if (t.rows[j].trusted) s.firstTrustedX = r.records[j].x;
  }
  const std::vector<std::size_t> rows = fittedRows(r, t);
  s.points = static_cast<int>(rows.size());
  if (s.points < MIN_POINTS) {
    s.missing = "fewer than " + std::to_string(MIN_POINTS) +
                " trusted points near the surface with an index above the substrate's";
    return s;
  }
  s.fromX = r.records[rows.front()].x;
  s.toX = r.records[rows.back()].x;
  std::vector<double> x, n;
  for (std::size_t j : rows) {
    x.push_back(r.records[j].x);
    n.push_back(*t.rows[j].n);
  }
  s.n = extrapolated(x, n, r.nSub);
  if (!s.n) {
    s.missing = "the extrapolation to the surface failed";
    return s;
  }

  const double truth = guide::gaussianProfile(r.copiesGuide).index(0.0);
  double squares = 0.0;
  for (const CopyCurve& copy : r.copies) {
    std::vector<double> cx, cn;
    for (std::size_t j : rows) {
      if (copy.size() != r.records.size() || !copy[j]) continue;
      const double nCopy = guide::localIndex(*copy[j] / runfiles::RECORD_INDEX_SCALE, r.copiesNeff, r.nSub);
      if (!std::isfinite(nCopy)) continue;
      cx.push_back(r.records[j].x);
      cn.push_back(nCopy);
    }
    const std::optional<double> estimate = extrapolated(cx, cn, r.nSub);
    if (!estimate) continue;
    squares += (*estimate - truth) * (*estimate - truth);
    ++s.copies;
  }
  if (s.copies >= 2) {
    const double level = levelShare(r, *s.n);
    s.sigma = std::sqrt(squares / s.copies + level * level);
  }
  return s;
}

}  // namespace wgindex::refit
