#pragma once
// The index at the surface of a guide under air, n(0), with its band from the
// calibration's copies: the figure a lab wants of a diffused surface guide.
//
// The range keeps clear of the spline's free end at the surface
// (tools/common/free_end_rule.hpp), so n(0) is an extrapolation of the
// reconstruction inwards of it. Over the trusted rows of profile.csv from the
// first one on, as long as n − nSub stays at least SPAN_SHARE of its value at
// the first, ln(n − nSub) is fitted by a quadratic in the program's x and taken
// at x = 0, the surface: a Gaussian guide's profile is such a parabola
// exactly, wherever its centre, and a diffused guide's is close to one over
// its top. The same estimate is made from every copy of the calibration (its
// δ read with the neff of the guide it was made from, over the same rows) and
// set against that guide's own index at the surface; the band is the
// root-mean-square miss, so that it holds the extrapolation's bias with the
// noise's scatter, with the level's share added as profile.csv's band has it
// (levelShare, index_profile_table.hpp).
//
// surfaceIndex(request, table) gives nothing but the reason when fewer than
// MIN_POINTS rows qualify, and no band without two copies that give an
// estimate.

#include <optional>
#include <string>

#include "tools/refit/index_profile_table.hpp"

namespace wgindex::refit {

inline constexpr double SPAN_SHARE = 0.25;
inline constexpr int MIN_POINTS = 5;

struct SurfaceIndex {
  std::optional<double> n;       // at the program's x = 0
  std::optional<double> sigma;   // the band
  std::string missing;           // why there is no n, when there is none
  int points = 0;                // rows fitted
  double fromX = 0.0;            // their stretch, the program's x [um]
  double toX = 0.0;
  int copies = 0;                // copies that gave an estimate
  std::optional<double> firstTrustedX;  // the program's x of the first trusted row
};

SurfaceIndex surfaceIndex(const ProfileRequest& request, const IndexProfileTable& table);

}  // namespace wgindex::refit
