/*
 * Turns a list of points and a model profile into an IndexProfile whose lookups run through one
 * shared Sampled. sampledProfile checks the points before building anything, then wraps Sampled in
 * two closures: one gives n(x), the other n² at a grid node. Sampled::index picks the region for
 * x: air, beyond an end, or between two points.
 */
#include "tools/guide/sampled_profile.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace wgindex::guide {
namespace {

// As the model profiles do: a node within a millionth of a step of the
// surface stands on it.
constexpr double ON_JUMP = 1e-6;

struct Sampled {
  std::vector<ProfilePoint> points;
  IndexProfile tail;
  double nSub = 0.0;
  bool air = false;  // for x < 0

  // Needs x strictly between the first and last point, which index() ensures, so both neighbours
  // exist. With points (10, 2.2015) and (12, 2.2030), x = 11 gives 2.2015 + 0.0015 · 1/2 =
  // 2.20225.
  double between(double x) const {
    const auto after = std::upper_bound(points.begin(), points.end(), x,
                                        [](double v, const ProfilePoint& p) { return v < p.x; });
    const ProfilePoint& b = *after;
    const ProfilePoint& a = *(after - 1);
    return a.n + (b.n - a.n) * (x - a.x) / (b.x - a.x);
  }

  // The model's fall-off from an end point, never above it.
  double continued(double x, const ProfilePoint& end) const {
    const double there = tail.index(end.x) - nSub;
    const double here = tail.index(x) - nSub;
    // Where the model has no excess at the end point, the share is 0, which avoids the division
    // and drops straight to nSub.
    const double share = there > 0.0 ? std::clamp(here / there, 0.0, 1.0) : 0.0;
    return nSub + (end.n - nSub) * share;
  }

  double index(double x) const {
    if (air && x < 0.0) return 1.0;
    if (x <= points.front().x) return air ? points.front().n : continued(x, points.front());
    if (x >= points.back().x) return continued(x, points.back());
    return between(x);
  }
};

}  // namespace

IndexProfile sampledProfile(std::vector<ProfilePoint> points, const IndexProfile& tail) {
  if (points.size() < 2) throw std::invalid_argument("a sampled profile needs at least two points");
  for (std::size_t i = 1; i < points.size(); ++i) {
    // Written as a negation so that a NaN position is refused along with equal or falling ones.
    if (!(points[i].x > points[i - 1].x)) throw std::invalid_argument("a sampled profile's points must rise in x");
  }
  auto s = std::make_shared<Sampled>();
  s->points = std::move(points);
  s->tail = tail;
  s->nSub = tail.rightIndex;
  s->air = tail.leftIndex < tail.rightIndex;
  if (s->air && s->points.front().x < 0.0) throw std::invalid_argument("a surface guide's points lie below the surface");

  IndexProfile p;
  p.index = [s](double x) { return s->index(x); };
  p.indexSquaredAtNode = [s](double x, double step) {
    // index(0.0) is the guide's side, since only x < 0 counts as air; an index of 1.5 there gives
    // 0.5 · (1 + 2.25) = 1.625.
    if (s->air && std::abs(x) < ON_JUMP * step) return 0.5 * (1.0 + s->index(0.0) * s->index(0.0));
    const double n = s->index(x);
    return n * n;
  };
  p.leftIndex = tail.leftIndex;
  p.rightIndex = tail.rightIndex;
  p.guideLo = std::min(tail.guideLo, s->points.front().x);
  p.guideHi = std::max(tail.guideHi, s->points.back().x);
  double peak = std::max(tail.leftIndex, tail.rightIndex);
  for (const ProfilePoint& q : s->points) peak = std::max(peak, q.n);
  p.peakIndex = peak;
  return p;
}

}  // namespace wgindex::guide
