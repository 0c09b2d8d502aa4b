#pragma once
// Panel three of the picture, when the run directory holds profile.csv
// (wgindex-refit; runfiles/profile_table.hpp): the index profile n(x) over
// the fitted range, against the table's x_um, which is the picture's
// coordinate (plot_data.hpp).
//
// The trusted points are drawn as a line, broken where the points are not
// trusted, and where they have an n_sigma, their 1-sigma band (n ± n_sigma)
// shaded behind it. Untrusted points that have an n are drawn as hollow grey
// rings, and only where they fall within the axis, which the trusted points
// and their band set (all points with an n when none is trusted): their
// values are not data, and the notes say how many lie off the axis. The
// title names the band only when one is drawn. Classes for checks:
// "index-line", "band", "untrusted"; the panel's group has the id
// "profile-panel". The notes (refit.json's summaries, then the points off the
// axis) make one line under the panel.
//
// checkedProfileRows refuses, with InputError, a profile.csv that is not this
// run's or not in the picture's coordinate: another count of rows than
// indy.dat's records, a delta that is not the record's second column over
// 1000 (to the table's 7 digits), or an x_um that is not the record's x plus
// the offset (to the table's 1e-6 um). It returns the rows of the records on
// the smoothing's grid, the only ones drawn.

#include <vector>

#include "runfiles/profile_table.hpp"
#include "runfiles/run_records.hpp"
#include "tools/plot/plot_data.hpp"
#include "tools/plot/svg_document.hpp"

namespace wgindex::plot {

std::vector<runfiles::ProfileRow> checkedProfileRows(const std::vector<runfiles::ProfileRow>& rows,
                                                     const std::vector<runfiles::IndexRecord>& index, double offset);

// Draws the panel from `top` down; returns where it ends.
double profilePanel(SvgDocument& svg, const PlotData& data, double top);

}  // namespace wgindex::plot
