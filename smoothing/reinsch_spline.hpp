#pragma once
// Reinsch's smoothing cubic spline with unit weights: among the cubic splines
// with knots at the sample positions, the one of least integral of the squared
// second derivative whose sum of squared deviations at the knots does not
// exceed s. A Newton iteration on the smoothing multiplier p finds it; s <= 0
// gives the interpolating natural cubic spline (p = 0).
//
// Accepts 1 to MAX_POINTS samples with strictly increasing positions; with one
// sample nothing is fitted. Equal neighbouring positions divide by zero (the
// run's trap ends it). A count outside 1 to MAX_POINTS is a fault of the caller
// and aborts before any storage is touched.
//
// On return the coefficients of interval i (x(i) to x(i+1)) are in a(i), b(i),
// c(i), d(i): S(z) = a(i) + b(i) q + c(i) q^2 + d(i) q^3 with q = z - x(i);
// a(i) is the smoothed value at knot i and 2 c(i) the second derivative there,
// c(1) = c(n) = 0.
//
// SmoothingSpline gives the fit a lifecycle: init fits it to the samples and
// holds on to their positions (by reference, until the next init); eval gives
// its value at a position, so that callers need not know the coefficients.

#include <array>
#include <cstdint>
#include <optional>

#include "numeric/one_based_array.hpp"

namespace wgindex {

// The fit reads and writes one index below the first sample and one above the
// last, so every array has room for the indices 0 to MAX_POINTS + 1 and is
// indexed by sample number directly.
using SplineArray = std::array<float, MAX_POINTS + 2>;

struct SplineWork {
  SplineArray dy;  // weight of each sample, all 1.0
  SplineArray a;   // right-hand side; at the end the smoothed value at each knot
  SplineArray b;   // diagonal of the five-band matrix; at the end the linear coefficient
  SplineArray c;   // first off-diagonal; at the end the quadratic coefficient
  SplineArray d;   // second off-diagonal; at the end the cubic coefficient
  SplineArray t;   // diagonal of the three-band matrix
  SplineArray t1;  // off-diagonal of the three-band matrix
  SplineArray r;   // reciprocal pivots; in the Newton step an auxiliary vector
  SplineArray r1;  // first elimination multipliers
  SplineArray r2;  // second elimination multipliers
  SplineArray u;   // solution of the five-band system
  SplineArray v;   // weighted jumps of the slope of u
};

struct SplineFit {
  float p = 0.0f;      // the smoothing multiplier reached
  float sumSq = 0.0f;  // the last stored sum of squared deviations
  int32_t passes = 0;  // passes of the iteration (sweep, deviation, test)
};

SplineFit fitSmoothingSpline(int32_t npts, const PointArray& xPos, const PointArray& yMeas, float s,
                             SplineWork& work);

struct SmoothingSpline {
  SplineWork work;
  int32_t npts = 0;
  const PointArray* knots = nullptr;

  SplineFit init(int32_t n, const PointArray& xPos, const PointArray& yMeas, float s);

  // Where the last evaluation found its interval, so that a walk along
  // increasing positions need not search from the first knot every time (as an
  // interpolation accelerator does).
  struct Cursor {
    int32_t interval = 1;
  };

  // The spline's value at pos, unrounded, on the first interval counted from
  // the left whose ends do not lie on the same side of pos: a position on an
  // interior knot takes the interval to its left. Nothing outside the knots'
  // range (or before init). With a cursor the search starts where the last
  // one ended; for positions handed in non-decreasing order it finds the same
  // interval as a search from the left.
  std::optional<long double> eval(float pos, Cursor& cursor) const;
  std::optional<long double> eval(float pos) const {
    Cursor fromTheLeft;
    return eval(pos, fromTheLeft);
  }
};

}  // namespace wgindex
