#pragma once
// The picture of a run, as an SVG document written by this tool alone.
//
// Panel one: the measured amplitude (dots) and the smoothed amplitude (line)
// against position, with the fitted range shaded. Panel two, over the fitted
// range: the reconstructed index difference x 1000 (dots) and the fitted
// Gaussian x 1000 (line). Each panel has ticks, labels with units and a
// legend. Panel two's axis spans the model and the central 96 % of the
// reconstructed points, so that a few points blown up by a dim smoothed
// amplitude do not flatten the rest; the points beyond it are drawn as
// triangles on the edge they lie past, and the legend counts them.
//
// When the run holds profile.csv, panel three shows n(x) with its band
// (index_panel.hpp) and the page grows by PROFILE_PANEL_SPACE.
//
// Elements carry classes for checks: "measured", "smoothed", "reconstructed",
// "model", "clipped", and in each panel's "x-axis" and "y-axis" groups a
// "tick" line and a "tick-label" text per tick.

#include <string>

#include "tools/plot/plot_data.hpp"

namespace wgindex::plot {

std::string profileFigure(const PlotData& data);

}  // namespace wgindex::plot
