#pragma once
// Panel three of the picture, when the run directory holds profile.csv
// (wgindex-refit; runfiles/profile_table.hpp): the index profile n(x) against
// the table's own x (the measurement's coordinate for a prepared run), over
// the fitted range.
//
// The trusted points are drawn as a line, with their 1-sigma band (n ± n_sigma)
// shaded behind it; the line and the band break where the points are not
// trusted. Untrusted points that have an n are drawn as hollow grey rings, and
// only where they fall within the axis, which the trusted points and their
// band set (all points with an n when none is trusted): their values are not
// data, and the legend says how many lie off the axis. Classes for checks:
// "index-line", "band", "untrusted"; the panel's group has the id
// "profile-panel". The notes (refit.json's summaries) make one line under
// the panel, class "notes", joined by semicolons.
//
// checkProfileTable refuses, with InputError, a profile.csv that is not this
// run's: another count of rows than indy.dat's records, or a delta that is not
// the record's second column over 1000 (to the table's 7 digits).

#include <string>
#include <vector>

#include "runfiles/profile_table.hpp"
#include "runfiles/run_records.hpp"
#include "tools/plot/svg_document.hpp"

namespace wgindex::plot {

// How much taller the page grows for the panel.
inline constexpr double PROFILE_PANEL_SPACE = 390.0;

void checkProfileTable(const std::vector<runfiles::ProfileRow>& rows, const std::vector<runfiles::IndexRecord>& index);

void profilePanel(SvgDocument& svg, const std::vector<runfiles::ProfileRow>& rows, double top,
                  const std::vector<std::string>& notes = {});

}  // namespace wgindex::plot
