#pragma once
// The index at the surface of a guide under air, n(0), with its band from the
// calibration's copies: the figure a lab wants of a diffused surface guide.
//
// The range keeps clear of the spline's free end at the surface
// (tools/common/free_end_rule.hpp), so n(0) is an extrapolation of the
// reconstruction inwards of it. Over the trusted rows of profile.csv from the
// first one on, as long as n − nSub stays at least SPAN_SHARE of its value at
// the first, n − nSub is fitted by K·exp(−((x − c)/w)²), the shape of the
// calibrated guide (its w and c), in the program's x, and taken at x = 0, the
// surface: only the level is the rows' own, the shape is what the whole range
// told the calibration. A free curvature, ln(n − nSub) as a parabola, gave a
// band of 0.4 dn at 0.7 w from the surface on a 2 % frame. The same estimate is made from every copy of the calibration (its
// δ read with the neff of the guide it was made from, over the same rows) and
// set against that guide's own index at the surface: the root-mean-square
// miss holds the extrapolation's bias on a guide of that shape with the
// noise's scatter. The shape itself is only known to within the calibrated
// 1-sigma of w and c (shapeSigma): n(0) with w, and with c, moved by its
// sigma adds in quadrature (on a 2 % frame of a crystal guide the shape's
// share was 20 times the copies'), and so does the level's, as profile.csv's
// band has it (levelShare, index_profile_table.hpp).
//
// surfaceIndex(request, table) gives nothing but the reason when fewer than
// MIN_POINTS rows qualify, and no band without two copies that give an
// estimate.
//
// surfaceJson is refit.json's "surface" object, surfaceReport its paragraph
// of the report: n(0) and its band at the surface (x_um = xOffset), the rows
// fitted, and how deep the first trusted row lies, in um and in widths w of
// the guide (the calibrated one's); deeper than NEAR_SURFACE w, they say
// why: the range keeps clear of the spline's free end. Its "summary" is n(0)
// with its band in a few words, for the plot.

#include <optional>
#include <string>

#include "tools/refit/index_profile_table.hpp"

namespace wgindex::refit {

inline constexpr double SPAN_SHARE = 0.25;
inline constexpr int MIN_POINTS = 5;
inline constexpr double NEAR_SURFACE = 0.1;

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

SurfaceIndex surfaceIndex(const ProfileRequest& request, const IndexProfileTable& table,
                          const guide::GaussianGuide& shapeSigma);

std::string surfaceJson(const SurfaceIndex& surface, const ProfileRequest& request);
std::string surfaceReport(const SurfaceIndex& surface, const ProfileRequest& request);

}  // namespace wgindex::refit
