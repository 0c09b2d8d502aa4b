#include "tools/refit/profile_refit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace wgindex::refit {
namespace {

// Enough centres and widths to land within the basin of the global minimum:
// the centre to a few spacings, the width to a few per cent.
constexpr std::size_t MAX_GRID_CENTRES = 100;
constexpr int GRID_WIDTHS = 48;

struct LinearPart {
  double baseline = 0.0;
  double amplitude = 0.0;
  double rss = std::numeric_limits<double>::infinity();
};

// Baseline and amplitude of least squares for a bell of given centre and
// width, by the 2×2 normal equations (or the amplitude alone).
LinearPart solveLinearPart(std::span<const Point> points, double centre, double width,
                           std::optional<double> fixedBaseline) {
  double n = 0.0, sg = 0.0, sgg = 0.0, sy = 0.0, sgy = 0.0;
  for (const Point& p : points) {
    const double u = (p.x - centre) / width;
    const double g = std::exp(-u * u);
    n += 1.0;
    sg += g;
    sgg += g * g;
    sy += p.y;
    sgy += g * p.y;
  }
  LinearPart part;
  if (fixedBaseline) {
    if (!(sgg > 0.0)) return part;
    part.baseline = *fixedBaseline;
    part.amplitude = (sgy - part.baseline * sg) / sgg;
  } else {
    const double determinant = n * sgg - sg * sg;
    // A bell so wide that it is flat over the points cannot be told from the
    // baseline.
    if (!(determinant > 1e-12 * n * sgg)) return part;
    part.baseline = (sgg * sy - sg * sgy) / determinant;
    part.amplitude = (n * sgy - sg * sy) / determinant;
  }
  part.rss = 0.0;
  for (const Point& p : points) {
    const double u = (p.x - centre) / width;
    const double r = p.y - part.baseline - part.amplitude * std::exp(-u * u);
    part.rss += r * r;
  }
  return part;
}

double closestSpacing(std::span<const Point> points) {
  double spacing = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double d = std::abs(points[i].x - points[i - 1].x);
    if (d > 0.0) spacing = std::min(spacing, d);
  }
  return spacing;
}

// The width enters squared; a fit that ended with a negative one is the same
// curve with its sign and the signs of its covariances with the others turned.
void makeWidthPositive(CurveFit& fit) {
  const auto w = static_cast<std::size_t>(GaussianCurve::WIDTH);
  if (fit.parameters[w] >= 0.0) return;
  fit.parameters[w] = -fit.parameters[w];
  for (std::size_t j = 0; j < fit.covariance.size(); ++j) {
    if (j == w) continue;
    fit.covariance[j][w] = -fit.covariance[j][w];
    fit.covariance[w][j] = -fit.covariance[w][j];
  }
}

}  // namespace

GaussianParameters gridStart(std::span<const Point> points, std::optional<double> fixedBaseline) {
  GaussianParameters best{};
  if (points.size() < 2) return best;
  const auto [lowest, highest] =
      std::minmax_element(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  const double stretch = highest->x - lowest->x;
  const double narrowest = 2.0 * std::min(closestSpacing(points), stretch);
  const double widest = 2.0 * stretch;
  const double ratio = std::pow(widest / narrowest, 1.0 / (GRID_WIDTHS - 1));
  const std::size_t stride = std::max<std::size_t>(1, points.size() / MAX_GRID_CENTRES);

  double bestRss = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < points.size(); i += stride) {
    double width = narrowest;
    for (int k = 0; k < GRID_WIDTHS; ++k, width *= ratio) {
      const LinearPart part = solveLinearPart(points, points[i].x, width, fixedBaseline);
      if (part.rss < bestRss) {
        bestRss = part.rss;
        best[GaussianCurve::BASELINE] = part.baseline;
        best[GaussianCurve::AMPLITUDE] = part.amplitude;
        best[GaussianCurve::WIDTH] = width;
        best[GaussianCurve::CENTRE] = points[i].x;
      }
    }
  }
  return best;
}

ProfileRefit refitProfile(std::span<const Point> points, std::vector<StartValues> starts,
                          std::optional<double> fixedBaseline) {
  starts.push_back({"a scan of centres and widths over the data", gridStart(points, fixedBaseline)});
  const GaussianCurve model;
  const std::array<bool, 4> fixed{fixedBaseline.has_value(), false, false, false};

  ProfileRefit best;
  for (StartValues& start : starts) {
    if (fixedBaseline) start.parameters[GaussianCurve::BASELINE] = *fixedBaseline;
    CurveFit fit = fitCurve(model, points, start.parameters, fixed);
    makeWidthPositive(fit);
    best.outcomes.push_back({start,
                             {fit.parameters[0], fit.parameters[1], fit.parameters[2], fit.parameters[3]},
                             fit.converged,
                             fit.covarianceKnown,
                             fit.rss,
                             fit.solverReport});
    const bool usable = fit.converged && fit.covarianceKnown;
    if (usable && (!best.fit.converged || fit.rss < best.fit.rss)) {
      best.fit = std::move(fit);
      best.origin = start.origin;
    }
  }
  return best;
}

}  // namespace wgindex::refit
