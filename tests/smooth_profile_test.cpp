// The smoothing spline: what the fit converges to, how the grid is laid, and
// the run's dialogue around them.

#include "smoothing/smooth_profile.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "driver/run_state.hpp"
#include "driver/smoothing_step.hpp"
#include "numeric/floating_point.hpp"
#include "numeric/one_based_array.hpp"
#include "smoothing/grid_resampling.hpp"
#include "smoothing/reinsch_spline.hpp"
#include "textio/unit.hpp"

namespace wgindex {
namespace {

// One float unit in the last place, relative (2^-23).
constexpr double FLOAT_EPSILON = 1.1920928955078125e-7;

struct Profile {
  int32_t n = 0;
  PointArray x;
  PointArray y;
};

// Positions i * spacing as the intake forms them (one product, rounded once).
Profile profileOf(int32_t n, float spacing, double (*shape)(double)) {
  Profile profile;
  profile.n = n;
  for (int32_t i = 1; i <= n; ++i) {
    profile.x(i) = round32(static_cast<long double>(i) * spacing);
    profile.y(i) = round32(shape(profile.x(i)));
  }
  return profile;
}

// A guided mode's field: a cos^2 hump over 0 .. 20 um, no tails.
double modeHump(double z) {
  const double c = std::cos((z - 10.0) * 3.14159265358979 / 20.0);
  return c * c;
}

double gaussianMode(double z) { return std::exp(-(z - 10.0) * (z - 10.0) / 8.0); }

// Uniform noise on [-amplitude, amplitude] from a seeded generator whose
// sequence the standard fixes, so every platform sees the same samples.
void addNoise(Profile& profile, double amplitude, uint32_t seed) {
  std::mt19937 generator(seed);
  for (int32_t i = 1; i <= profile.n; ++i) {
    const double unit = generator() / 4294967295.0 * 2.0 - 1.0;
    profile.y(i) = round32(profile.y(i) + amplitude * unit);
  }
}

// The work arrays are 96 kB; one per test keeps the stack small and shows no
// test depends on what another left in them.
std::unique_ptr<SmoothingSpline> freshSpline() { return std::make_unique<SmoothingSpline>(); }

double sumOfSquaredDeviations(const Profile& profile, const SplineWork& spline) {
  double sum = 0.0;
  for (int32_t i = 1; i <= profile.n; ++i) {
    const double deviation = static_cast<double>(profile.y(i)) - spline.a[i];
    sum += deviation * deviation;
  }
  return sum;
}

double maxAbsoluteValue(const Profile& profile) {
  double largest = 0.0;
  for (int32_t i = 1; i <= profile.n; ++i)
    largest = std::max(largest, std::fabs(double{profile.y(i)}));
  return largest;
}

// The interpolating natural cubic spline in double precision: second
// derivatives m from the tridiagonal system with m(1) = m(n) = 0.
class NaturalSpline {
 public:
  explicit NaturalSpline(const Profile& profile)
      : x_(profile.n + 1), y_(profile.n + 1), m_(profile.n + 2, 0.0) {
    const int32_t n = profile.n;
    for (int32_t i = 1; i <= n; ++i) {
      x_[i] = profile.x(i);
      y_[i] = profile.y(i);
    }
    // Forward elimination of rows 2 .. n-1, then back substitution.
    std::vector<double> diagonal(n + 1), rhs(n + 1);
    for (int32_t i = 2; i <= n - 1; ++i) {
      const double left = x_[i] - x_[i - 1];
      const double right = x_[i + 1] - x_[i];
      diagonal[i] = 2.0 * (left + right);
      rhs[i] = 6.0 * ((y_[i + 1] - y_[i]) / right - (y_[i] - y_[i - 1]) / left);
      if (i > 2) {
        const double factor = left / diagonal[i - 1];
        diagonal[i] -= factor * left;
        rhs[i] -= factor * rhs[i - 1];
      }
    }
    for (int32_t i = n - 1; i >= 2; --i) {
      const double right = x_[i + 1] - x_[i];
      m_[i] = (rhs[i] - right * m_[i + 1]) / diagonal[i];
    }
  }

  double operator()(double z) const {
    std::size_t j = 1;
    while (j + 2 < x_.size() && z > x_[j + 1]) ++j;
    const double h = x_[j + 1] - x_[j];
    const double toRight = x_[j + 1] - z;
    const double fromLeft = z - x_[j];
    return m_[j] * toRight * toRight * toRight / (6.0 * h) +
           m_[j + 1] * fromLeft * fromLeft * fromLeft / (6.0 * h) +
           (y_[j] / h - m_[j] * h / 6.0) * toRight +
           (y_[j + 1] / h - m_[j + 1] * h / 6.0) * fromLeft;
  }

 private:
  std::vector<double> x_, y_, m_;
};

struct Grid {
  PointArray xSmooth;
  PointArray ySmooth;
  GridCount count;
};

// Elements the resampling must not touch hold this value.
constexpr float UNTOUCHED = -7.0f;

Grid untouchedGrid() {
  Grid grid;
  for (int32_t k = 1; k <= MAX_POINTS; ++k) {
    grid.xSmooth(k) = UNTOUCHED;
    grid.ySmooth(k) = UNTOUCHED;
  }
  return grid;
}

// ---------------------------------------------------------------------------
// The fit

TEST(SmoothingSpline, NonPositiveParameterGivesTheNaturalInterpolatingSpline) {
  // Uneven knots, so that an interval length taken from the wrong side of a
  // knot changes the result.
  Profile profile;
  profile.n = 41;
  for (int32_t i = 1; i <= profile.n; ++i) {
    profile.x(i) = round32(0.5L * i + 0.15L * std::sin(1.7L * i));
    profile.y(i) = round32(modeHump(profile.x(i)));
  }
  const NaturalSpline reference(profile);
  // The three-band system is diagonally dominant (condition below 3), so
  // the float roundings of the coefficients stay near their own size: the
  // values come out within a fraction of a unit of the profile's scale. Two
  // units leave room for the evaluation and nothing for a wrong coefficient.
  const double tolerance = 2.0 * FLOAT_EPSILON * maxAbsoluteValue(profile);

  for (const float s : {0.0f, -1.0f}) {
    SCOPED_TRACE(s);
    auto spline = freshSpline();
    const SplineFit fit = spline->init(profile.n, profile.x, profile.y, s);
    EXPECT_EQ(fit.passes, 1);
    EXPECT_EQ(fit.p, 0.0f);
    for (int32_t i = 1; i <= profile.n; ++i) EXPECT_EQ(spline->work.a[i], profile.y(i)) << "knot " << i;
    EXPECT_EQ(spline->work.c[1], 0.0f);
    EXPECT_EQ(spline->work.c[profile.n], 0.0f);

    Grid grid = untouchedGrid();
    grid.count = resampleSpline(*spline, 0.093f, grid.xSmooth, grid.ySmooth);
    const auto points = static_cast<int32_t>(grid.count.smoothCount) - 1;
    ASSERT_GT(points, 200);
    for (int32_t k = 1; k <= points; ++k) {
      EXPECT_NEAR(grid.ySmooth(k), reference(grid.xSmooth(k)), tolerance) << "grid point " << k;
    }
  }
}

// Slope 0.25 and offset 1: on knots 0.5 apart every slope of the data is
// exactly 0.25, so the change of slope at each knot is exactly zero.
double straightLine(double z) { return 0.25 * z + 1.0; }

// The line stays below 4 on the knots used here; the rounding of one value
// and of one grid position (slope 0.25) are within two units of that scale.
constexpr double LINE_TOLERANCE = 2.0 * FLOAT_EPSILON * 4.0;

struct LineCase {
  const char* name;
  int32_t n;
  float s;
};

TEST(SmoothingSpline, SamplesOnAStraightLineGiveThatLineWithZeroMultiplier) {
  const LineCase cases[] = {
      {"two samples, s > 0", 2, 0.5f},
      {"two samples, s = 0", 2, 0.0f},
      {"ten samples, s > 0", 10, 1.0f},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Profile profile = profileOf(c.n, 0.5f, straightLine);
    auto spline = freshSpline();
    const SplineFit fit = spline->init(profile.n, profile.x, profile.y, c.s);
    EXPECT_EQ(fit.p, 0.0f);
    EXPECT_EQ(fit.passes, 1);

    Grid grid = untouchedGrid();
    grid.count = resampleSpline(*spline, 0.1f, grid.xSmooth, grid.ySmooth);
    const auto points = static_cast<int32_t>(grid.count.smoothCount) - 1;
    ASSERT_GT(points, 0);
    for (int32_t k = 1; k <= points; ++k) {
      EXPECT_NEAR(grid.ySmooth(k), straightLine(grid.xSmooth(k)), LINE_TOLERANCE)
          << "grid point " << k;
    }
  }
}

// A noisy Gaussian mode profile: 160 samples 0.125 um apart (exact in
// binary, so grid positions on knots are exact too), noise of amplitude 0.02.
constexpr float NOISY_SPACING = 0.125f;
constexpr double NOISE_AMPLITUDE = 0.02;

Profile noisyMode() {
  Profile profile = profileOf(160, NOISY_SPACING, gaussianMode);
  addNoise(profile, NOISE_AMPLITUDE, 20240611u);
  return profile;
}

// The expected sum of squared noise: n times the variance a^2 / 3 of uniform
// noise on [-a, a].
float noisePower(const Profile& profile) {
  return round32(profile.n * NOISE_AMPLITUDE * NOISE_AMPLITUDE / 3.0);
}

// sumSq = p^2 e, e being a float sum of n terms rounded after every addition
// (a relative error of n/2 units at worst, 5e-6 for n = 160), and each
// deviation y - a carries the float rounding of a (half a unit of |y| <= 1.05,
// 6e-8, against deviations of about 0.005). 2e-5 holds both.
constexpr double SUM_TOLERANCE = 2e-5;

TEST(SmoothingSpline, ReachableParameterIsMetBySumOfSquaredDeviations) {
  // Below about three quarters of the noise power the Newton steps approach s
  // from below and stop on it.
  const Profile profile = noisyMode();
  for (const double fraction : {0.03, 0.25, 0.75}) {
    const float s = round32(fraction * noisePower(profile));
    SCOPED_TRACE(s);
    auto spline = freshSpline();
    const SplineFit fit = spline->init(profile.n, profile.x, profile.y, s);
    EXPECT_GT(fit.p, 0.0f);
    EXPECT_GT(fit.passes, 2);
    EXPECT_NEAR(sumOfSquaredDeviations(profile, spline->work) / s, 1.0, SUM_TOLERANCE);
  }
}

TEST(SmoothingSpline, NewtonStepBeyondTheParameterEndsOnTheSumReached) {
  // Near and above the noise power a Newton step can carry the sum past s;
  // the iteration ends there, and the spline is the one for that sum: its
  // deviations add up to the stored sumSq, not to s.
  const Profile profile = noisyMode();
  for (const double fraction : {1.0, 2.0}) {
    const float s = round32(fraction * noisePower(profile));
    SCOPED_TRACE(s);
    auto spline = freshSpline();
    const SplineFit fit = spline->init(profile.n, profile.x, profile.y, s);
    ASSERT_GT(fit.sumSq, s * (1.0 + 100.0 * SUM_TOLERANCE)) << "the fixture must overshoot";
    EXPECT_NEAR(sumOfSquaredDeviations(profile, spline->work) / fit.sumSq, 1.0, SUM_TOLERANCE);
  }
}

TEST(SmoothingSpline, SmoothedCurveSatisfiesTheSmoothingConditions) {
  // The smoothing spline for a multiplier p is the cubic spline that is
  // twice continuously differentiable, has zero curvature at both ends and
  // whose deviation at every knot is p/2 times the jump of its third
  // derivative there: y(i) - a(i) = 3 p (d(i) - d(i-1)), with d(0) = d(n) = 0.
  // The coefficient formulas make value and curvature continuous; the slope
  // and the jumps show whether the five-band system was solved for this p.
  const Profile profile = noisyMode();
  const float s = noisePower(profile);
  auto spline = freshSpline();
  const SplineFit fit = spline->init(profile.n, profile.x, profile.y, s);
  const SplineWork& w = spline->work;
  const int32_t n = profile.n;
  EXPECT_EQ(w.c[1], 0.0f);
  EXPECT_EQ(w.c[n], 0.0f);

  // b is a difference of knot values ~1 stored as floats, divided by the
  // spacing: a few units in the last place of the values, over the spacing.
  const double slopeTolerance = 8.0 * FLOAT_EPSILON / NOISY_SPACING;
  for (int32_t i = 1; i <= n - 2; ++i) {
    const double h = double{profile.x(i + 1)} - profile.x(i);
    const double slopeAtRightEnd = w.b[i] + 2.0 * w.c[i] * h + 3.0 * w.d[i] * h * h;
    EXPECT_NEAR(slopeAtRightEnd, w.b[i + 1], slopeTolerance) << "knot " << i + 1;
  }

  // Each knot value carries half a unit of |y| <= 1.05, and the jump is a
  // difference of two stored d, each good to a unit of itself; four units of
  // the values' scale hold both.
  constexpr double DEVIATION_TOLERANCE = 4.0 * FLOAT_EPSILON;
  for (int32_t i = 1; i <= n; ++i) {
    const double dLeft = i > 1 ? double{w.d[i - 1]} : 0.0;
    const double dRight = i < n ? double{w.d[i]} : 0.0;
    EXPECT_NEAR(double{profile.y(i)} - w.a[i], 3.0 * fit.p * (dRight - dLeft), DEVIATION_TOLERANCE)
        << "knot " << i;
  }
}

TEST(SmoothingSpline, UnreachableParameterFlattensTowardTheLeastSquaresLine) {
  // A sloped, curved profile with noise, and its least-squares straight line.
  Profile profile =
      profileOf(100, 0.2f, [](double z) { return 0.5 + 0.1 * z + 0.4 * std::sin(z / 3.0); });
  addNoise(profile, 0.05, 7u);
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  for (int32_t i = 1; i <= profile.n; ++i) {
    const double xi = profile.x(i), yi = profile.y(i);
    sx += xi;
    sy += yi;
    sxx += xi * xi;
    sxy += xi * yi;
  }
  const double slope = (profile.n * sxy - sx * sy) / (profile.n * sxx - sx * sx);
  const double offset = (sy - slope * sx) / profile.n;
  double lineResidual = 0.0;
  double farthestFromLine = 0.0;
  for (int32_t i = 1; i <= profile.n; ++i) {
    const double r = profile.y(i) - (offset + slope * profile.x(i));
    lineResidual += r * r;
    farthestFromLine = std::max(farthestFromLine, std::fabs(r));
  }
  // Near the line the sum of squares changes by less than the float
  // rounding of e, so the stored sum stops rising with the curve still a few
  // per cent of the data's departure from the line away from it.
  const double flatTolerance = 0.05 * farthestFromLine;
  // The data's curvature, 0.4 / 9 in the second derivative, is gone to 2 %.
  constexpr double CURVATURE_TOLERANCE = 1e-3;

  for (const double factor : {1.001, 3.0}) {
    const float s = round32(factor * lineResidual);
    SCOPED_TRACE(factor);
    auto spline = freshSpline();
    const SplineFit fit = spline->init(profile.n, profile.x, profile.y, s);
    // It ended on a sum that stopped rising or on h <= 0, not on reaching s.
    EXPECT_LT(fit.sumSq, s);
    EXPECT_GT(fit.p, 1.0e5f);
    for (int32_t i = 1; i <= profile.n; ++i) {
      EXPECT_NEAR(spline->work.a[i], offset + slope * profile.x(i), flatTolerance) << "knot " << i;
      EXPECT_NEAR(2.0 * spline->work.c[i], 0.0, CURVATURE_TOLERANCE) << "knot " << i;
    }
  }
}

// ---------------------------------------------------------------------------
// The grid

// Hand-made coefficients of a piecewise constant "spline" with value 10 i on
// interval i, on the profile's knots: the value found at a grid point names the
// interval searched out.
std::unique_ptr<SmoothingSpline> stepsNamingTheirInterval(const Profile& profile) {
  auto spline = freshSpline();
  spline->npts = profile.n;
  spline->knots = &profile.x;
  for (int32_t i = 1; i <= profile.n; ++i) {
    spline->work.a[i] = round32(10.0L * i);
    spline->work.b[i] = 0.0f;
    spline->work.c[i] = 0.0f;
    spline->work.d[i] = 0.0f;
  }
  return spline;
}

TEST(GridResampling, GridPositionsAreARunning32BitSum) {
  const Profile profile = profileOf(60, 0.1f, modeHump);
  const auto spline = stepsNamingTheirInterval(profile);
  const float dx = 0.1f;
  Grid grid = untouchedGrid();
  grid.count = resampleSpline(*spline, dx, grid.xSmooth, grid.ySmooth);
  const auto points = static_cast<int32_t>(grid.count.smoothCount) - 1;
  ASSERT_GT(points, 50);

  // One 32-bit addition is correctly rounded, the same as an extended sum
  // rounded once, so plain float addition is the reference here.
  float running = profile.x(1);
  int32_t differFromProduct = 0;
  for (int32_t k = 1; k <= points; ++k) {
    running = running + dx;
    EXPECT_EQ(grid.xSmooth(k), running) << "grid point " << k;
    if (running != round32(ext(profile.x(1)) + static_cast<long double>(k) * dx))
      ++differFromProduct;
  }
  // The fixture must tell a running sum from x(1) + k dx.
  EXPECT_GT(differFromProduct, 0);
}

TEST(GridResampling, PositionsWithoutASplineAreTheSameRunningSumAndNoneBeyondTheCapacity) {
  const Profile profile = profileOf(60, 0.1f, modeHump);
  const float dx = 0.1f;
  const std::vector<float> positions = gridPositions(profile.x(1), profile.x(60), dx);
  ASSERT_EQ(positions.size(), static_cast<std::size_t>(countGrid(profile.x(1), profile.x(60), dx).points));
  float running = profile.x(1);
  for (std::size_t k = 0; k < positions.size(); ++k) {
    running = running + dx;
    EXPECT_EQ(positions[k], running) << "grid point " << k + 1;
  }
  // 299.9 um in steps of 0.1 um: some 2998 points, more than a run holds.
  EXPECT_TRUE(gridPositions(0.1f, 300.0f, dx).empty());
}

struct KnotCase {
  const char* name;
  float dx;
  std::vector<float> positions;
  std::vector<float> values;
};

TEST(GridResampling, GridPointOnAKnotTakesTheIntervalToItsLeft) {
  // Knots at 1, 2, 3, 4, 5 (exact), steps of value 10 i on interval i.
  Profile profile;
  profile.n = 5;
  for (int32_t i = 1; i <= profile.n; ++i) profile.x(i) = round32(static_cast<long double>(i));
  const auto spline = stepsNamingTheirInterval(profile);
  const KnotCase cases[] = {
      {"every point on a knot", 1.0f, {2.0f, 3.0f, 4.0f}, {10.0f, 20.0f, 30.0f}},
      {"every other point on a knot",
       0.5f,
       {1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f},
       {10.0f, 10.0f, 20.0f, 20.0f, 30.0f, 30.0f, 40.0f}},
  };
  for (const KnotCase& c : cases) {
    SCOPED_TRACE(c.name);
    Grid grid = untouchedGrid();
    grid.count = resampleSpline(*spline, c.dx, grid.xSmooth, grid.ySmooth);
    const auto points = static_cast<int32_t>(c.positions.size());
    EXPECT_EQ(grid.count.smoothCount, static_cast<float>(points + 1));
    for (int32_t k = 1; k <= points; ++k) {
      EXPECT_EQ(grid.xSmooth(k), c.positions[k - 1]) << "grid point " << k;
      EXPECT_EQ(grid.ySmooth(k), c.values[k - 1]) << "grid point " << k;
    }
    EXPECT_EQ(grid.xSmooth(points + 1), UNTOUCHED);
    EXPECT_EQ(grid.ySmooth(points + 1), UNTOUCHED);
  }
}

struct CountCase {
  const char* name;
  int32_t n;
  float spacing;
  float dx;
  float smoothCount;  // M
  int32_t points;     // grid points written from k = 1
};

TEST(GridResampling, GridHasOnePointLessThanTheWholeIncrements) {
  const CountCase cases[] = {
      {"increment equal to an exact spacing", 9, 0.5f, 0.5f, 8.0f, 7},
      // The stored positions 0.1f and 6 * 0.1f are 5.00000015 increments
      // apart: n - 1.
      {"spacing 0.1, quotient just above n - 1", 6, 0.1f, 0.1f, 5.0f, 4},
      // 0.1f and 5 * 0.1f are 3.99999993 increments apart: n - 2.
      {"spacing 0.1, quotient just below n - 1", 5, 0.1f, 0.1f, 3.0f, 2},
      {"increment wider than the range", 9, 0.5f, 5.0f, 0.0f, 0},
      {"negative increment", 9, 0.5f, -0.5f, -8.0f, 0},
      {"single sample", 1, 0.5f, 0.5f, 0.0f, 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Profile profile = profileOf(c.n, c.spacing, modeHump);
    auto spline = freshSpline();
    spline->init(profile.n, profile.x, profile.y, 0.0f);
    Grid grid = untouchedGrid();
    grid.count = resampleSpline(*spline, c.dx, grid.xSmooth, grid.ySmooth);
    EXPECT_EQ(grid.count.smoothCount, c.smoothCount);
    for (int32_t k = 1; k <= c.points; ++k) {
      EXPECT_NE(grid.xSmooth(k), UNTOUCHED) << "grid point " << k;
      EXPECT_NE(grid.ySmooth(k), UNTOUCHED) << "grid point " << k;
    }
    EXPECT_EQ(grid.xSmooth(c.points + 1), UNTOUCHED);
    EXPECT_EQ(grid.ySmooth(c.points + 1), UNTOUCHED);
  }
}

TEST(GridResampling, IncrementOnTheSpacingGivesTheSmoothedKnotValues) {
  // The grid falls on x(2), x(3), ...: point k is the smoothed value at
  // sample k + 1, up to the rounding of one cubic evaluation.
  const Profile profile = noisyMode();
  auto spline = freshSpline();
  spline->init(profile.n, profile.x, profile.y, noisePower(profile));
  Grid grid = untouchedGrid();
  grid.count = resampleSpline(*spline, NOISY_SPACING, grid.xSmooth, grid.ySmooth);
  const auto points = static_cast<int32_t>(grid.count.smoothCount) - 1;
  ASSERT_EQ(points, profile.n - 2);
  // The cubic at the right end of the interval against the stored knot value:
  // the roundings of b, c, d and of the one evaluation, on values about 1.
  const double tolerance = 2.0 * FLOAT_EPSILON;
  for (int32_t k = 1; k <= points; ++k) {
    const int32_t sample = k + 1;
    ASSERT_EQ(grid.xSmooth(k), profile.x(sample));
    EXPECT_NEAR(grid.ySmooth(k), spline->work.a[sample], tolerance) << "grid point " << k;
  }
}

// The grid's count by the rule: M whole increments from the first knot to the
// last, truncated, and M - 1 points, at most 2000.
TEST(GridCount, CountsTheWholeIncrementsAndRefusesAGridBeyondTheCapacity) {
  using Outcome = GridCount::Outcome;
  struct Case {
    const char* name;
    float first, last, dx;
    Outcome outcome;
    float smoothCount;  // M, where it is formed
    int32_t points;
  };
  const Case cases[] = {
      {"exactly the capacity", 0.0f, 2001.0f, 1.0f, Outcome::Fits, 2001.0f, 2000},
      {"one point beyond it", 0.0f, 2002.0f, 1.0f, Outcome::TooManyPoints, 2002.0f, 2001},
      // 1e-4f lies just below 1e-4: 1 / 1e-4f is 10000.00025, 10000 increments.
      {"far beyond it", 0.0f, 1.0f, 1.0e-4f, Outcome::TooManyPoints, 10000.0f, 9999},
      {"a count beyond the 32-bit range", 0.0f, 1.0f, 1.0e-12f, Outcome::IncrementsBeyondRange,
       0.0f, 0},
      {"the same, negative", 0.0f, 1.0f, -1.0e-12f, Outcome::IncrementsBeyondRange, 0.0f, 0},
      {"a negative increment", 0.5f, 4.5f, -0.5f, Outcome::Fits, -8.0f, 0},
      {"one increment, no point", 0.5f, 1.0f, 0.5f, Outcome::Fits, 1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GridCount grid = countGrid(c.first, c.last, c.dx);
    EXPECT_EQ(grid.outcome, c.outcome);
    EXPECT_EQ(grid.smoothCount, c.smoothCount);
    EXPECT_EQ(grid.points, c.points);
  }
}

// The capacity is the last grid that is laid; one point more and nothing is
// written.
TEST(GridResampling, AGridIsLaidUpToTheCapacityAndNotBeyond) {
  struct Case {
    float last;
    GridCount::Outcome outcome;
    float lastPointLaid;  // xSmooth(2000)
    float firstPointLaid;  // xSmooth(1)
  };
  const Case cases[] = {
      {2001.0f, GridCount::Outcome::Fits, 2000.0f, 1.0f},
      {2002.0f, GridCount::Outcome::TooManyPoints, UNTOUCHED, UNTOUCHED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    Profile profile;
    profile.n = 2;
    profile.x(1) = 0.0f;
    profile.x(2) = c.last;
    const auto spline = stepsNamingTheirInterval(profile);
    Grid grid = untouchedGrid();
    grid.count = resampleSpline(*spline, 1.0f, grid.xSmooth, grid.ySmooth);
    EXPECT_EQ(grid.count.outcome, c.outcome);
    EXPECT_EQ(grid.xSmooth(1), c.firstPointLaid);
    EXPECT_EQ(grid.xSmooth(MAX_POINTS), c.lastPointLaid);
  }
}

// ---------------------------------------------------------------------------
// The run's smoothing step with its dialogue

// Binds the console to a pipe holding the operator's answers and to a file
// that collects what the console shows.
class ConsoleDialogue {
 public:
  explicit ConsoleDialogue(const std::string& answers) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], answers.data(), answers.size()),
              static_cast<ssize_t>(answers.size()));
    ::close(fds[1]);
    input_ = fds[0];
    output_ = ::fileno(std::tmpfile());
    units().bindConsole(input_, output_, false);
  }

  std::string shown() const {
    std::string text;
    char buffer[256];
    ssize_t length;
    ::lseek(output_, 0, SEEK_SET);
    while ((length = ::read(output_, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(length));
    return text;
  }

 private:
  int input_ = -1;
  int output_ = -1;
};

std::unique_ptr<RunState> runWith(const Profile& profile) {
  auto run = std::make_unique<RunState>();
  run->npts = profile.n;
  for (int32_t i = 1; i <= profile.n; ++i) {
    run->xPos(i) = profile.x(i);
    run->yMeas(i) = profile.y(i);
  }
  return run;
}

TEST(SmoothingStep, AsksForParameterAndIncrementAndLaysTheGridOnTheAnswer) {
  // A straight line, so the grid values are known whatever s is.
  const Profile profile = profileOf(9, 0.5f, straightLine);
  const auto run = runWith(profile);
  run->dx = 0.5f;  // the spacing from xdat, replaced by the answer

  const ConsoleDialogue console("0.3\n  0.25   trailing text\n");
  smoothRunProfile(*run);

  EXPECT_EQ(console.shown(), "the parameter s value\r\nthe increment of the x coordinate [um]");
  EXPECT_EQ(run->dx, 0.25f);
  EXPECT_EQ(run->smoothCount, 16.0f);
  for (int32_t k = 1; k <= 15; ++k) {
    EXPECT_EQ(run->xSmooth(k), round32(0.5L + 0.25L * k));
    EXPECT_NEAR(run->ySmooth(k), straightLine(run->xSmooth(k)), LINE_TOLERANCE) << "grid point " << k;
  }
  EXPECT_EQ(run->xSmooth(16), 0.0f);
  for (int32_t i = 1; i <= profile.n; ++i) {
    EXPECT_EQ(run->xPos(i), profile.x(i));
    EXPECT_EQ(run->yMeas(i), profile.y(i));
  }
}

TEST(SmoothingStepDeathTest, WhatTheSmoothingCannotTakeEndsTheRunAfterTheQuestions) {
  struct Case {
    const char* name;
    float spacing;
    const char* answers;
    const char* report;
  };
  // A negative spacing in xdat gives positions -0.5, -1.0, ...
  const Case cases[] = {
      {"decreasing positions", -0.5f, "0\n0.5\n",
       "wgindex: the sample positions decrease from sample 1 to sample 2; the smoothing needs "
       "increasing positions"},
      {"a grid beyond the capacity", 0.5f, "0\n1e-4\n",
       "wgindex: the increment needs 19999 grid points, more than the 2000 a run holds"},
      {"a count beyond the 32-bit range", 0.5f, "0\n1e-12\n",
       "wgindex: the increment gives a count of increments beyond the 32-bit range "
       "-2147483648 to 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Profile profile = profileOf(5, c.spacing, modeHump);
    EXPECT_EXIT(
        {
          const auto run = runWith(profile);
          const ConsoleDialogue console(c.answers);
          smoothRunProfile(*run);
        },
        ::testing::ExitedWithCode(1), c.report);
  }
}

TEST(SmoothingStepDeathTest, EqualNeighbouringPositionsEndTheRunWithDivisionByZero) {
  Profile profile = profileOf(5, 0.5f, modeHump);
  profile.x(3) = profile.x(2);
  EXPECT_EXIT(
      {
        enableFloatingPointTraps();
        const auto run = runWith(profile);
        const ConsoleDialogue console("1\n0.5\n");
        smoothRunProfile(*run);
      },
      ::testing::ExitedWithCode(131), "divide by 0");
}

}  // namespace
}  // namespace wgindex
