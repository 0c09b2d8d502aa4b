/*
 * The guide's index at the surface is estimated by scaling a fixed Gaussian shape to the trusted
 * rows nearest it and reading the scaled shape at x = 0. The run and every usable calibration copy
 * go through the same fit, so the copies' misses from their known guide measure the method's
 * error. That error is joined with the shape's and the level's uncertainty into one band. The
 * result is a plain record, which the JSON and text writers turn into output without fitting
 * again.
 */
#include "tools/refit/surface_index.hpp"

#include <cmath>
#include <cstdio>
#include <cstddef>
#include <vector>

#include "runfiles/json_record.hpp"
#include "runfiles/reconstruction_rules.hpp"
#include "runfiles/refit_record.hpp"
#include "tools/common/free_end_rule.hpp"
#include "tools/guide/index_relation.hpp"
#include "tools/refit/refit_report.hpp"

namespace wgindex::refit {

namespace json = runfiles::json;
using runfiles::refitNumber;
namespace {

// The rows the extrapolation uses: trusted, from the first trusted one on,
// while the run's n − nSub keeps to SPAN_SHARE of the first's.
std::vector<std::size_t> fittedRows(const ProfileRequest& r, const IndexProfileTable& t) {
  // The result is one unbroken stretch of row indices: rows before the first usable one are
  // skipped, but a gap after it ends the stretch, even if good rows follow.
  std::vector<std::size_t> rows;
  double first = 0.0;
  for (std::size_t j = 0; j < t.rows.size(); ++j) {
    const runfiles::ProfileRow& row = t.rows[j];
    if (!row.trusted || !row.n) {
      if (rows.empty()) continue;
      break;
    }
    const double excess = *row.n - r.nSub;
    // The reference is fixed by the first usable row. With 0.008 there and SPAN_SHARE 0.25, rows
    // down to 0.002 stay and one at 0.0019 ends the stretch. A first excess of zero or less leaves
    // it empty.
    if (rows.empty()) first = excess;
    if (!(excess > 0.0) || excess < SPAN_SHARE * first) break;
    rows.push_back(j);
  }
  return rows;
}

// n − nSub = K g(x) by least squares, g the calibrated guide's shape
// exp(−((x − c)/w)²), and n at x = 0; nothing without a point.
std::optional<double> extrapolated(const std::vector<double>& x, const std::vector<double>& n, double nSub,
                                   const guide::GaussianGuide& shape) {
  // With the shape fixed, K is the only unknown, so K = Σ g·(n − nSub) / Σ g², every row weighing
  // the same. For a centre of 0, a width of 2 and one row at x = 2 with an excess of 0.003679, g
  // is 0.3679, K is 0.01 and the surface lies 0.01 above nSub.
  double cross = 0.0, square = 0.0;
  const auto g = [&shape](double at) {
    const double u = (at - shape.centre) / shape.width;
    return std::exp(-u * u);
  };
  for (std::size_t i = 0; i < x.size(); ++i) {
    cross += g(x[i]) * (n[i] - nSub);
    square += g(x[i]) * g(x[i]);
  }
  // Catches an empty row list as well as a shape that underflows to zero at every row.
  if (!(square > 0.0)) return std::nullopt;
  return nSub + cross / square * g(0.0);
}

// What the shape's own 1-sigma moves n(0) by: the calibrated guide's w and
// c, each moved by its sigma, the level fitted afresh; added in quadrature.
double shapeShare(const std::vector<double>& x, const std::vector<double>& n, const ProfileRequest& r, double n0,
                  const guide::GaussianGuide& sigma) {
  double squares = 0.0;
  for (int k = 0; k < 2; ++k) {
    // Starting from a fresh copy each time moves one parameter alone, so the two shifts can be
    // squared and added separately.
    guide::GaussianGuide moved = r.copiesGuide;
    (k == 0 ? moved.width : moved.centre) += k == 0 ? sigma.width : sigma.centre;
    const std::optional<double> other = extrapolated(x, n, r.nSub, moved);
    if (other) squares += (*other - n0) * (*other - n0);
  }
  return std::sqrt(squares);
}

}  // namespace

SurfaceIndex surfaceIndex(const ProfileRequest& r, const IndexProfileTable& t, const guide::GaussianGuide& shapeSigma) {
  SurfaceIndex s;
  // Table rows and records are matched by index. This depth is recorded before the early returns,
  // so the report can give it even without an n(0). It needs no n in the row, so it can differ
  // from fromX.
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
  s.n = extrapolated(x, n, r.nSub, r.copiesGuide);
  if (!s.n) {
    s.missing = "the extrapolation to the surface failed";
    return s;
  }

  // Each copy is judged against the index of the guide it was made from, not against the run's
  // estimate or the copies' mean. A shared bias therefore counts: two copies both 0.001 too high
  // give 0.001, where their scatter would give zero.
  const double truth = guide::gaussianProfile(r.copiesGuide).index(0.0);
  double squares = 0.0;
  for (const CopyCurve& copy : r.copies) {
    std::vector<double> cx, cn;
    for (std::size_t j : rows) {
      // A copy may lack some of the run's rows and is then fitted on those it has; one with a
      // different number of rows contributes nothing and is not counted.
      if (copy.delta1000.size() != r.records.size() || !copy.delta1000[j]) continue;
      const double nCopy =
          guide::localIndex(*copy.delta1000[j] / runfiles::RECORD_INDEX_SCALE, r.copiesNeff, r.nSub);
      if (!std::isfinite(nCopy)) continue;
      cx.push_back(r.records[j].x);
      cn.push_back(nCopy);
    }
    const std::optional<double> estimate = extrapolated(cx, cn, r.nSub, r.copiesGuide);
    if (!estimate) continue;
    squares += (*estimate - truth) * (*estimate - truth);
    ++s.copies;
  }
  // With fewer than two estimates sigma stays empty, which the writers show as a missing band
  // while n(0) itself is kept.
  if (s.copies >= 2) {
    const double level = levelShare(r, *s.n);
    const double shape = shapeShare(x, n, r, *s.n, shapeSigma);
    // Independent parts add in quadrature: 0.0003 from the copies, 0.0004 from the shape and
    // 0.0012 from the level give 0.0013.
    s.sigma = std::sqrt(squares / s.copies + shape * shape + level * level);
  }
  return s;
}

namespace {

// Why the first trusted row lies where it does, when it lies deeper than
// NEAR_SURFACE widths.
std::string depthReason(const SurfaceIndex& s, const ProfileRequest& r) {
  // The program's x is zero at the surface, so x is itself the depth. For a width of 4 um, a first
  // trusted row at 0.4 um or less needs no explanation.
  if (!s.firstTrustedX || *s.firstTrustedX <= NEAR_SURFACE * r.copiesGuide.width) return "";
  char text[400];
  std::snprintf(text, sizeof text,
                "closer in, the spline's free end at the surface errs by more than the noise for up to %.2g "
                "smoothing lengths (tools/refit/eval/free_end_reach.sh), and wgindex-advise keeps the range that "
                "far from it",
                tools::FREE_END_REACH);
  return text;
}

}  // namespace

// Positions get xOffset added to leave the program's x, but the first trusted depth does not,
// being a distance from the surface.
std::string surfaceJson(const SurfaceIndex& s, const ProfileRequest& r) {
  const std::string reason = depthReason(s, r);
  char summary[120] = "n(0): none (refit.txt)";
  if (s.n && s.sigma) std::snprintf(summary, sizeof summary, "n(0) = %.7g ± %.2g", *s.n, *s.sigma);
  if (s.n && !s.sigma) std::snprintf(summary, sizeof summary, "n(0) = %.7g (no band)", *s.n);
  return json::Object()
      .add("x_um", refitNumber(r.xOffset))
      .add("n", refitNumber(s.n))
      .add("n_sigma", refitNumber(s.sigma))
      .add("missing", s.missing.empty() ? json::NONE : json::text(s.missing))
      .add("points", json::whole(s.points))
      .add("from_x_um", refitNumber(s.fromX + r.xOffset))
      .add("to_x_um", refitNumber(s.toX + r.xOffset))
      .add("copies", json::whole(s.copies))
      .add("first_trusted_depth_um", refitNumber(s.firstTrustedX))
      .add("first_trusted_depth_w", s.firstTrustedX ? refitNumber(*s.firstTrustedX / r.copiesGuide.width)
                                                    : json::NONE)
      .add("depth_reason", reason.empty() ? json::NONE : json::text(reason))
      .add("summary", json::text(summary))
      .text(1);
}

// The depth sentence follows whether or not n(0) was found, so a failed extrapolation still tells
// where trusted rows begin.
std::string surfaceReport(const SurfaceIndex& s, const ProfileRequest& r) {
  char text[800];
  std::string report = "\nThe surface";
  if (s.n) {
    char band[40] = "(no band without copies)";
    if (s.sigma) std::snprintf(band, sizeof band, "%.2g", *s.sigma);
    std::snprintf(text, sizeof text,
                  " (x_um = %.7g): n(0) = %.9g +- %s, the calibrated guide's shape fitted to the %d\n"
                  "trusted points from %.5g to %.5g um and taken at the surface",
                  r.xOffset, *s.n, band, s.points,
                  s.fromX + r.xOffset, s.toX + r.xOffset);
    report += text;
    if (s.sigma) {
      std::snprintf(text, sizeof text, "; the band from %d copies of the calibrated guide", s.copies);
      report += text;
    }
    report += "\n";
  } else {
    report += ": no n(0): " + s.missing + "\n";
  }
  if (s.firstTrustedX) {
    std::snprintf(text, sizeof text, "the first trusted point lies %.4g um below the surface (%.3g w)",
                  *s.firstTrustedX, *s.firstTrustedX / r.copiesGuide.width);
    report += text;
    const std::string reason = depthReason(s, r);
    report += reason.empty() ? "\n" : ": " + reason + "\n";
  }
  return report;
}

}  // namespace wgindex::refit
