#include "smoothing/reinsch_spline.hpp"

#include <cstdlib>

#include "numeric/floating_point.hpp"
#include "numeric/math_functions.hpp"

namespace wgindex {
namespace {

// One fit: the samples, the target s, the work arrays and the scalars that
// carry from step to step. e, f, g and h are rolling values whose meaning
// changes with the step; each is stored as a 32-bit value wherever the
// algorithm stores it, so the rounding of every stored value is part of the
// result.
class Reinsch {
 public:
  Reinsch(int32_t n, const PointArray& x, const PointArray& y, float s, SplineWork& work)
      : n_(n), x_(x), y_(y), s_(s), w_(work) {}

  void prepare();
  void sweep();
  void deviation();
  bool reachedTarget();
  bool newtonStep();
  void coefficients();

  float p() const { return p_; }
  float sumSq() const { return sumSq_; }

 private:
  int32_t n_;
  const PointArray& x_;
  const PointArray& y_;
  float s_;
  SplineWork& w_;
  float p_ = 0.0f;
  float sumSq_ = 0.0f;
  float e_ = 0.0f;
  float f_ = 0.0f;
  float g_ = 0.0f;
  float h_ = 0.0f;
};

// Slopes and second divided differences of the data, the three-band matrix T,
// the columns of DQ (held for a moment in r2, r1, r) and from them the
// five-band matrix Q'D^2Q. The boundary entries set to zero here are never
// written again, which lets the elimination run over every interior knot with
// no special first or last row.
void Reinsch::prepare() {
  auto& [dy, a, b, c, d, t, t1, r, r1, r2, u, v] = w_;
  const int32_t n = n_;
  for (int32_t i = 1; i <= n; ++i) dy[i] = 1.0f;
  r[0] = 0.0f;
  r[1] = 0.0f;
  r1[n] = 0.0f;
  r2[n] = 0.0f;
  r2[n + 1] = 0.0f;
  u[0] = 0.0f;
  u[1] = 0.0f;
  u[n] = 0.0f;
  u[n + 1] = 0.0f;
  p_ = 0.0f;

  h_ = round32(ext(x_(2)) - x_(1));
  f_ = round32((ext(y_(2)) - y_(1)) / h_);
  for (int32_t i = 2; i <= n - 1; ++i) {
    g_ = h_;
    h_ = round32(ext(x_(i + 1)) - x_(i));
    e_ = f_;
    f_ = round32((ext(y_(i + 1)) - y_(i)) / h_);
    a[i] = round32(ext(f_) - e_);
    t[i] = round32((ext(g_) + h_) * 2.0L / 3.0L);
    t1[i] = round32(ext(h_) / 3.0L);
    r2[i] = round32(ext(dy[i - 1]) / g_);
    r[i] = round32(ext(dy[i + 1]) / h_);
    r1[i] = round32(-ext(dy[i]) / g_ - ext(dy[i]) / h_);
  }
  for (int32_t i = 2; i <= n - 1; ++i) {
    b[i] = round32(ext(r[i]) * r[i] + ext(r1[i]) * r1[i] + ext(r2[i]) * r2[i]);
    c[i] = round32(ext(r[i]) * r1[i + 1] + ext(r1[i]) * r2[i + 1]);
    d[i] = round32(ext(r[i]) * r2[i + 2]);
  }
  sumSq_ = round32(-ext(s_));
}

// Solves (p Q'D^2Q + T) u = Q'y by symmetric elimination of the five bands:
// r receives the reciprocal pivots, r1 and r2 the multipliers. f, g and h carry
// the band entries of the rows still to come; what they hold on entry to the
// first row meets r(0) = r(1) = 0 and has no effect.
void Reinsch::sweep() {
  auto& [dy, a, b, c, d, t, t1, r, r1, r2, u, v] = w_;
  const int32_t n = n_;
  for (int32_t i = 2; i <= n - 1; ++i) {
    r1[i - 1] = round32(ext(f_) * r[i - 1]);
    r2[i - 2] = round32(ext(g_) * r[i - 2]);
    r[i] = round32(1.0L / (ext(p_) * b[i] - ext(f_) * r1[i - 1] - ext(g_) * r2[i - 2] + t[i]));
    u[i] = round32(ext(a[i]) - ext(r1[i - 1]) * u[i - 1] - ext(r2[i - 2]) * u[i - 2]);
    f_ = round32(ext(p_) * c[i] - ext(h_) * r1[i - 1] + t1[i]);
    g_ = h_;
    h_ = round32(ext(d[i]) * p_);
  }
  for (int32_t i = n - 1; i >= 2; --i) {
    u[i] = round32(ext(r[i]) * u[i] - ext(r1[i]) * u[i + 1] - ext(r2[i]) * u[i + 2]);
  }
}

// v = D^2 Q u, the weighted jumps of the slope of u at the knots, and
// e = |DQu|^2, so that p^2 e is the sum of squared deviations the current p
// gives.
void Reinsch::deviation() {
  auto& [dy, a, b, c, d, t, t1, r, r1, r2, u, v] = w_;
  const int32_t n = n_;
  e_ = 0.0f;
  // The slopes of u and their jump stay extended from one knot to the next;
  // v(i) is stored rounded, but e accumulates the unrounded jump times the
  // unrounded v(i), and is itself rounded after every addition.
  long double slope = 0.0L;
  for (int32_t i = 1; i <= n - 1; ++i) {
    const long double previousSlope = slope;
    slope = (ext(u[i + 1]) - u[i]) / (ext(x_(i + 1)) - x_(i));
    const long double jump = slope - previousSlope;
    const long double weightedJump = jump * dy[i] * dy[i];
    v[i] = round32(weightedJump);
    e_ = round32(ext(e_) + weightedJump * jump);
  }
  // The last slope is rounded before it forms v(n).
  h_ = round32(slope);
  v[n] = round32(-(ext(h_) * dy[n] * dy[n]));
  g_ = v[n];
  e_ = round32(ext(e_) - ext(g_) * h_);
}

// Ends the iteration when the target is reached or when the stored sum stops
// rising. The target is compared with the unrounded product, the previous sum
// with the stored one. On the first pass p = 0 and the previous sum is -s, so
// it ends at once exactly when s <= 0.
bool Reinsch::reachedTarget() {
  const float previous = sumSq_;
  const long double product = ext(e_) * p_ * p_;
  sumSq_ = round32(product);
  return product >= s_ || sumSq_ <= previous;
}

// One Newton step on p for the equation sqrt(sumSq(p)) = sqrt(s). The
// derivative needs (p Q'D^2Q + T)^-1 applied to Q'v; the factors of the sweep
// give it with r as the auxiliary vector. Returns false when the step cannot
// improve p (h <= 0).
bool Reinsch::newtonStep() {
  auto& [dy, a, b, c, d, t, t1, r, r1, r2, u, v] = w_;
  const int32_t n = n_;
  f_ = 0.0f;
  h_ = round32((ext(v[2]) - v[1]) / (ext(x_(2)) - x_(1)));
  for (int32_t i = 2; i <= n - 1; ++i) {
    g_ = h_;  // the rounded quotient of the previous knot
    const long double quotient = (ext(v[i + 1]) - v[i]) / (ext(x_(i + 1)) - x_(i));
    h_ = round32(quotient);
    // The unrounded quotient enters the new g of the same knot; f uses g rounded.
    g_ = round32(quotient - ext(r1[i - 1]) * r[i - 1] - ext(r2[i - 2]) * r[i - 2] - g_);
    f_ = round32(ext(f_) + ext(r[i]) * g_ * g_);
    r[i] = g_;
  }
  // The test uses the unrounded difference, the update of p the rounded one.
  const long double slopeTerm = ext(e_) - ext(p_) * f_;
  h_ = round32(slopeTerm);
  if (slopeTerm <= 0.0L) return false;
  p_ = round32(ext(p_) + (ext(s_) - sumSq_) / ((checkedSqrt(ext(s_) / e_) + p_) * h_));
  return true;
}

// The spline's coefficients from the final u and v: the knot values are the
// samples less p times the weighted jumps, the quadratic coefficients are u.
void Reinsch::coefficients() {
  auto& [dy, a, b, c, d, t, t1, r, r1, r2, u, v] = w_;
  const int32_t n = n_;
  for (int32_t i = 1; i <= n; ++i) {
    a[i] = round32(ext(y_(i)) - ext(p_) * v[i]);
    c[i] = u[i];
  }
  for (int32_t i = 1; i <= n - 1; ++i) {
    // The interval length stays extended within the knot; b uses d(i) as stored.
    const long double length = ext(x_(i + 1)) - x_(i);
    d[i] = round32((ext(c[i + 1]) - c[i]) / (length * 3.0L));
    b[i] = round32((ext(a[i + 1]) - a[i]) / length - (ext(d[i]) * length + c[i]) * length);
  }
}

}  // namespace

SplineFit fitSmoothingSpline(int32_t npts, const PointArray& xPos, const PointArray& yMeas, float s,
                             SplineWork& work) {
  // The work arrays reach one index past npts: a larger count would write
  // beyond them before any checked position is read.
  if (npts < 1 || npts > MAX_POINTS) std::abort();
  // A single sample has no interval to fit; no grid point will ask for one.
  if (npts == 1) return {};

  Reinsch fit(npts, xPos, yMeas, s, work);
  fit.prepare();
  int32_t passes = 0;
  // No pass limit is needed: every pass that goes on stores a sumSq strictly
  // above the previous one and not above s.
  for (;;) {
    ++passes;
    fit.sweep();
    fit.deviation();
    if (fit.reachedTarget() || !fit.newtonStep()) break;
  }
  fit.coefficients();
  return {fit.p(), fit.sumSq(), passes};
}

}  // namespace wgindex
