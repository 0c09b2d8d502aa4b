#pragma once
// The parts every panel of the picture is drawn with: its place on the page
// (placePanel: from the panel's top down, its title, the rows of its legend,
// its frame, a plot area of PLOT_WIDTH x PANEL_HEIGHT pixels LEFT from the
// page's left edge, the position axis' label, and a line of notes when it has
// any), its axes with ticks, grid lines and labels, curves, dots, the
// triangles of points beyond an axis, and the legend above the frame.
//
// A legend lists what the panel draws, and nothing else: each entry names the
// class of the elements it stands for (its series). The entries fill rows
// flush right, as many a row as fit the plot's width, the last row just above
// the frame.
//
// Elements carry the classes the picture's checks look for: in each panel's
// "x-axis" and "y-axis" groups a "tick" line and a "tick-label" text per tick,
// "grid" lines and an "axis-label" text; each legend entry is a group of class
// "legend-entry" whose data-series attribute is its series; the title is a
// "title" text and the notes a "notes" text.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/plot/axis_ticks.hpp"
#include "tools/plot/plot_data.hpp"
#include "tools/plot/svg_document.hpp"

namespace wgindex::plot {

inline constexpr double LEFT = 80.0;
inline constexpr double PLOT_WIDTH = 700.0;
inline constexpr double PANEL_HEIGHT = 260.0;
inline constexpr int TICK_AIM = 8;
inline constexpr double TICK_LENGTH = 5.0;
inline constexpr const char* GRID_COLOUR = "#e3e3e3";

struct Frame {
  double top = 0.0;
  AxisTicks x;
  AxisTicks y;
  double px(double v) const { return LEFT + (v - x.low) / (x.high - x.low) * PLOT_WIDTH; }
  double py(double v) const { return top + PANEL_HEIGHT - (v - y.low) / (y.high - y.low) * PANEL_HEIGHT; }
};

struct Span {
  double low = INFINITY;
  double high = -INFINITY;
  void add(double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  void add(const Curve& c) {
    for (const auto& p : c) add(p.second);
  }
};

Span xSpan(const Curve& c);

void drawAxes(SvgDocument& svg, const Frame& f, const std::string& xLabel, const std::string& yLabel);
void drawCurve(SvgDocument& svg, const Frame& f, const Curve& c, const char* cls, const char* colour);
void drawDot(SvgDocument& svg, double x, double y, const char* cls, const char* colour, double radius);

// A triangle of half-width 4 around (x, y), pointing up (direction -1) or
// down (+1) in pixels.
std::string trianglePath(double x, double y, double direction);

struct LegendEntry {
  enum class Mark { Dot, Line, Band, Triangle, Ring } mark;
  const char* colour;
  std::string label;
  std::string series;  // the class of the elements it stands for
};

struct PanelPlace {
  double title = 0.0;     // the title's baseline
  double frameTop = 0.0;  // the plot area's top
  double notes = 0.0;     // the notes' baseline
  double bottom = 0.0;    // below everything of the panel's
};

// Where a panel that begins at `top` puts its parts.
PanelPlace placePanel(double top, const std::vector<LegendEntry>& legend, bool withNotes);

// Where the panel after it begins.
inline constexpr double PANEL_GAP = 30.0;

void drawTitle(SvgDocument& svg, const PanelPlace& place, const std::string& title);
void drawLegend(SvgDocument& svg, const PanelPlace& place, const std::vector<LegendEntry>& entries);
// "1 point", "3 points", "1 untrusted point": a count in the legend or notes.
std::string pointsText(std::size_t count, const std::string& kind = "");

// The notes on one line, joined by semicolons.
void drawNotes(SvgDocument& svg, const PanelPlace& place, const std::vector<std::string>& notes);

}  // namespace wgindex::plot
