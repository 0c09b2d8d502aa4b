#pragma once
// profile.csv, the index profile n(x) of a run with its band, as
// wgindex-refit writes it beside the run and wgindex-plot and a lab's scripts
// read it. Scripts read it by these rules: changing them breaks them.
//
// The first line is the header PROFILE_TABLE_HEADER; then one row per point
// of the fitted range (every record of indy.dat, nn1 to nn2, in order), seven
// comma-separated fields, LF line ends:
//   x_um         the position in the measurement's coordinate [um] (the
//                program's x plus the offset that the preparation recorded,
//                or the program's own x when there is none)
//   delta        the reconstructed index difference, indy.dat's second column
//                over 1000: n(x) - neff, to first order
//   n            the local index n(x) that delta implies for the mode's neff;
//                empty in every row when the level (neff) is undetermined
//   n_sigma      the 1-sigma band of n(x)
//   trusted      1 where the smoothed field is strong enough to carry the
//                curvature, else 0: the values of a 0 row are not to be read
//                as data
//   delta_sigma  the 1-sigma band of delta
//   x_program_um the program's own x, indy.dat's first column [um]
// The first five are those of the table's first layout, in its order, so that
// a script that reads them by their place still finds them there.
// A field is empty where its value does not exist (no real n, no level, no
// band). Reals are written with enough digits for their use: positions to
// 1e-6 um, delta and the bands with 7 significant digits, n with 10.
//
// readProfileTable throws InputError naming the file, the line and what is
// wrong: another header, a row of other than seven fields, a field that is
// not a number where one is needed, a trusted field other than 0 or 1.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runfiles/input_error.hpp"

namespace wgindex::runfiles {

inline constexpr std::string_view PROFILE_TABLE_HEADER = "x_um,delta,n,n_sigma,trusted,delta_sigma,x_program_um";

struct ProfileRow {
  double x = 0.0;
  double delta = 0.0;
  std::optional<double> n;
  std::optional<double> nSigma;
  bool trusted = false;
  std::optional<double> deltaSigma;
  double xProgram = 0.0;
};

std::string profileTableText(const std::vector<ProfileRow>& rows);

std::vector<ProfileRow> readProfileTable(const std::string& text, std::string_view name);

}  // namespace wgindex::runfiles
