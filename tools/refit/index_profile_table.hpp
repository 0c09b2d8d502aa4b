#pragma once
// The index profile n(x) of a refitted run, with its band: the rows of
// profile.csv (runfiles/profile_table.hpp), one per record of indy.dat.
//
// For each record:
//   x       the program's x plus xOffset (the measurement's coordinate, when
//           the run was prepared from a measurement, prepared_offset.hpp)
//   x_program the program's x, indy.dat's first column
//   delta   indy.dat's second column over 1000
//   delta_sigma from the copies of the calibration, each reconstructed by the
//           program (copy_curves.hpp): at each point the root-mean-square
//           deviation, over the copies that computed it (at least two), of
//           their delta from what the guide they were made from gives there,
//           ρ (n_g(x)² − neff_g²) / (2 nSub). So it holds the copies' scatter
//           and the smoothing's bias together: the smoothing flattens the
//           curvature by as much as the noise moves it, and a band of the
//           scatter alone would miss the truth by the bias. Empty without
//           copies, and where the reconstruction computed no delta.
//   n       localIndex(delta, neff, nSub) (tools/guide/index_relation.hpp),
//           with neff as the request gives it, at the points the
//           reconstruction computed (see trusted); empty elsewhere, where
//           indy.dat holds 0.0 or a bare second difference, and everywhere
//           when the request has no neff (the level is undetermined)
//   n_sigma the same root-mean-square deviation for n: of the n the copies'
//           delta implies (for the neff of their guide) from that guide's own
//           index there; when neff is itself an estimate its 1-sigma adds in
//           quadrature, through dn/dneff = neff / n: a share common to every
//           row, since one level moves them all. Empty without copies, and
//           where n is.
//   trusted the reconstruction computed the point (the console lists it,
//           with its field not replaced: point_selection.hpp) and its
//           smoothed amplitude is at least TRUSTED_FIELD_SHARE of the largest
//           smoothed amplitude among the computed points. The program divides
//           the curvature by the amplitude, so its noise grows as 1/E; below
//           a tenth of the peak amplitude (a hundredth of the peak intensity)
//           it is ten times that at the peak and the smoothing's own end
//           effects reach in. The points below the field threshold, where
//           indy.dat holds a bare second difference, are never trusted.
//
// Throws InputError when the console output is not the records' run.

#include <optional>
#include <string>
#include <vector>

#include "runfiles/console_capture.hpp"
#include "runfiles/profile_table.hpp"
#include "runfiles/run_records.hpp"
#include "tools/guide/index_profile.hpp"
#include "tools/refit/copy_curves.hpp"

namespace wgindex::refit {

inline constexpr double TRUSTED_FIELD_SHARE = 0.1;

struct ProfileRequest {
  std::vector<runfiles::IndexRecord> records;
  runfiles::ConsoleCapture log;
  std::string logName;
  double nSub = 0.0;
  std::optional<double> neff;  // the level of n(x); none when it is undetermined
  double neffSigma = 0.0;      // 0 when neff is given
  double xOffset = 0.0;
  std::vector<CopyCurve> copies;
  guide::GaussianGuide copiesGuide;  // the guide the copies were made from
  double copiesNeff = 0.0;           // and its mode's effective index
};

struct IndexProfileTable {
  std::vector<runfiles::ProfileRow> rows;
  int trusted = 0;
  int banded = 0;  // rows with a delta_sigma
};

IndexProfileTable indexProfileTable(const ProfileRequest& request);

// The share of a band at a point of index n that the level's own 1-sigma
// adds in quadrature: neff / n · neffSigma (dn/dneff at a fixed δ); 0 where
// the level is undetermined (n is then not published).
double levelShare(const ProfileRequest& request, double n);

}  // namespace wgindex::refit
