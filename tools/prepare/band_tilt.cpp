/*
 * Reduces each line of the band to the centroid of its light, fits a straight line through the
 * centroids and turns the slope into an angle. measureTilt goes round between centroids(), which
 * places the windows by the latest fit, and robustFit(), which drops outliers. The two share the
 * vector of points: robustFit cuts it down in place to those its result rests on, and linesUsed is
 * its size at the end. Line positions are counted from the band's middle throughout, so the
 * windows of the middle lines hardly move.
 */
#include "tools/prepare/band_tilt.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tools/prepare/robust_statistics.hpp"
#include "tools/prepare/tail_background.hpp"

namespace wgindex::prepare {
namespace {

std::vector<double> runningMedianOfThree(std::span<const float> line) {
  std::vector<double> out(line.begin(), line.end());
  for (std::size_t k = 1; k + 1 < line.size(); ++k) {
    const double a = line[k - 1], b = line[k], c = line[k + 1];
    // The middle of three without a sort: 10, 500, 12 gives max(10, min(500, 12)) = 12. It reads
    // `line` and not `out`, so a changed sample does not affect the next; the two end samples are
    // copied unchanged.
    out[k] = std::max(std::min(a, b), std::min(std::max(a, b), c));
  }
  return out;
}

// The ends are clamped one by one, so a run pushed out of the frame shrinks to the edge sample: 90
// ... 95 moved by 10 within 100 samples becomes 99 ... 99. An empty run returns first, as clamping
// could make it hold a sample.
SampleRun moved(const SampleRun& run, int32_t by, int32_t samples) {
  if (run.empty()) return run;
  return {std::clamp(run.first + by, 0, samples - 1), std::clamp(run.last + by, 0, samples - 1)};
}

// The centroid of line j with the band's regions moved along it by `by`;
// none where the window holds no light above the background.
std::optional<double> centroid(const BandPixels& band, int32_t j, const LineRegions& regions, int32_t by) {
  const std::vector<double> line = runningMedianOfThree(band.line(j));
  const LineTails tails{moved(regions.tails.left, by, band.samples), moved(regions.tails.right, by, band.samples)};
  const BackgroundFit background = fitBackground(line, tails, BackgroundShape::Line);
  const SampleRun window = moved({regions.tails.left.last + 1, regions.tails.right.first - 1}, by, band.samples);
  double moment = 0.0, light = 0.0;
  for (int32_t k = window.first; k <= window.last; ++k) {
    const double above = line[static_cast<std::size_t>(k)] - background.at(k);
    moment += k * above;
    light += above;
  }
  // Without positive light the quotient could land anywhere. Written as a negation, the test turns
  // away NaN too.
  if (!(light > 0.0)) return std::nullopt;
  return moment / light;
}

struct Point {
  double line, centroid;
};

struct LineFit {
  double intercept = 0.0, slope = 0.0, slopeSigma = 0.0;  // centroid = intercept + slope * line
};

std::optional<LineFit> leastSquares(const std::vector<Point>& points) {
  const auto m = static_cast<double>(points.size());
  // Two points fit exactly and leave m - 2 = 0 degrees of freedom for the scatter.
  if (points.size() < 3) return std::nullopt;
  double meanLine = 0.0, meanCentroid = 0.0;
  for (const Point& p : points) {
    meanLine += p.line / m;
    meanCentroid += p.centroid / m;
  }
  double sxx = 0.0, sxy = 0.0;
  for (const Point& p : points) {
    sxx += (p.line - meanLine) * (p.line - meanLine);
    sxy += (p.line - meanLine) * (p.centroid - meanCentroid);
  }
  if (!(sxx > 0.0)) return std::nullopt;
  LineFit fit;
  fit.slope = sxy / sxx;
  fit.intercept = meanCentroid - fit.slope * meanLine;
  double squares = 0.0;
  for (const Point& p : points) {
    const double r = p.centroid - fit.intercept - fit.slope * p.line;
    squares += r * r;
  }
  // Five points at lines -2 ... 2 have sxx = 10; residual squares summing to 0.06 give sqrt(0.06 /
  // 3 / 10), about 0.045.
  fit.slopeSigma = std::sqrt(squares / (m - 2.0) / sxx);
  return fit;
}

// The fit, again without the centroids that lie far off the first.
std::optional<LineFit> robustFit(std::vector<Point>& points) {
  const std::optional<LineFit> first = leastSquares(points);
  if (!first) return first;
  std::vector<double> residuals;
  for (const Point& p : points) residuals.push_back(p.centroid - first->intercept - first->slope * p.line);
  const double spread = robustSigma(residuals);
  std::vector<Point> kept;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The comparison includes equality so that points exactly on the line stay when the spread is
    // 0.
    if (std::fabs(residuals[i]) <= CENTROID_CLIP * spread) kept.push_back(points[i]);
  }
  const std::optional<LineFit> second = leastSquares(kept);
  // Too few points are left to fit: the first fit stands, and `points` stays whole to match it.
  if (!second) return first;
  points = std::move(kept);
  return second;
}

// With the windows moved by the stripe's place on each line as `along` fits it.
std::vector<Point> centroids(const BandPixels& band, const LineRegions& regions, const std::optional<LineFit>& along,
                             double middle) {
  std::vector<Point> points;
  for (int32_t j = 0; j < band.lines; ++j) {
    const int32_t by = along ? static_cast<int32_t>(std::lround(along->slope * (j - middle))) : 0;
    if (const std::optional<double> c = centroid(band, j, regions, by)) points.push_back({j - middle, *c});
  }
  return points;
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace

std::optional<TiltMeasure> measureTilt(const BandPixels& band, const LineRegions& regions) {
  if (band.lines < MIN_TILT_LINES) return std::nullopt;
  const double middle = 0.5 * (band.lines - 1);
  std::vector<Point> points = centroids(band, regions, std::nullopt, middle);
  std::optional<LineFit> fit = robustFit(points);
  // The first round is done above, so TILT_ROUNDS = 4 leaves three here. Each begins again from
  // all the lines, so one dropped earlier can return.
  for (int32_t round = 1; fit && round < TILT_ROUNDS; ++round) {
    points = centroids(band, regions, fit, middle);
    fit = robustFit(points);
  }
  if (!fit) return std::nullopt;
  TiltMeasure t;
  t.slope = fit->slope;
  t.slopeSigma = fit->slopeSigma;
  t.angleDeg = degrees(std::atan(fit->slope));
  // The derivative of atan t is 1 / (1 + t^2): a slope error of 0.01 at slope 0.5 is 0.008
  // radians, about 0.46 degrees.
  t.sigmaDeg = degrees(fit->slopeSigma / (1.0 + fit->slope * fit->slope));
  t.linesUsed = static_cast<int32_t>(points.size());
  return t;
}

}  // namespace wgindex::prepare
