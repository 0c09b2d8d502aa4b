#pragma once
// The picture of a run, as an SVG document written by this tool alone, every
// panel against the same position axis, the picture's coordinate with its
// label (plot_data.hpp, prepared_run.hpp).
//
// Panel one: the measured amplitude (dots) and the smoothed amplitude (line)
// where the smoothing's records hold it (plot_data.hpp), with the fitted
// range shaded; the amplitude axis carries its unit (prepared_run.hpp).
// Panel two, over the fitted range: the reconstructed index difference
// x 1000 (dots), wgindex's own fit x 1000 (line), which its pattern search
// makes with every parameter, the baseline among them, held at 0 or above,
// and wgindex-refit's least-squares Gaussian x 1000 when the run has been
// refitted. Panel two's axis spans the curves and the central 96 % of the
// reconstructed points, so that a few points blown up by a dim smoothed
// amplitude do not flatten the rest; the points beyond it are drawn as
// triangles on the edge they lie past, and the legend counts them. Points of
// the range past the smoothing's grid are drawn nowhere; the notes under
// panel two count them.
//
// When the run holds profile.csv, panel three shows n(x) with its band
// (index_panel.hpp).
//
// Each panel's legend lists exactly what it draws (panel_parts.hpp), and its
// title names only what is drawn. Elements carry classes for checks:
// "measured", "smoothed", "fitted-range", "reconstructed", "model", "refit",
// "clipped", each within a group of class "data"; panels are groups of
// class "panel" with the ids "amplitude-panel", "index-panel" and
// "profile-panel".

#include <cstddef>
#include <string>

#include "tools/plot/plot_data.hpp"

namespace wgindex::plot {

std::string profileFigure(const PlotData& data);

// The panels the picture of the data has: 2, or 3 with the index profile.
std::size_t panelCount(const PlotData& data);

}  // namespace wgindex::plot
