/*
 * Draws the shared pieces of a panel into an SvgDocument: axes, curves, dots, triangles and
 * legend. Axes and curves take data values and place them through the panel's Frame, while dots,
 * triangles and the legend take page pixels directly. Nothing is kept between calls except what
 * has been added to the document, so the order of calls decides what covers what. The groups
 * opened here are closed in the same function, which leaves the caller's own group open around
 * them.
 */
#include "tools/plot/panel_parts.hpp"

namespace wgindex::plot {

// An empty curve gives the inverted infinite span, which axisTicks refuses, so a caller must add a
// value before laying an axis by it.
Span xSpan(const Curve& c) {
  Span s;
  for (const auto& p : c) s.add(p.first);
  return s;
}

void drawAxes(SvgDocument& svg, const Frame& f, const std::string& xLabel, const std::string& yLabel) {
  const double bottom = f.top + PANEL_HEIGHT;
  // The group's black stroke is inherited by the ticks. Grid lines override it with their own
  // colour, and the texts switch it off, as their letters would otherwise get a black outline.
  svg.open("g", {{"class", "x-axis"}, {"stroke", "black"}});
  // The tick values run from one end of the axis to the other, so the first and last grid lines
  // fall on the frame's edges.
  for (double v : f.x.values) {
    svg.element("line", {{"class", "grid"}, {"x1", px(f.px(v))}, {"x2", px(f.px(v))}, {"y1", px(f.top)},
                         {"y2", px(bottom)}, {"stroke", GRID_COLOUR}});
    svg.element("line", {{"class", "tick"}, {"x1", px(f.px(v))}, {"x2", px(f.px(v))}, {"y1", px(bottom)},
                         {"y2", px(bottom + TICK_LENGTH)}});
    svg.text(tickLabel(v, f.x.step), {{"class", "tick-label"}, {"x", px(f.px(v))}, {"y", px(bottom + 20.0)},
                                      {"text-anchor", "middle"}, {"stroke", "none"}});
  }
  svg.text(xLabel, {{"x", px(LEFT + PLOT_WIDTH / 2.0)}, {"y", px(bottom + 42.0)}, {"text-anchor", "middle"},
                    {"stroke", "none"}});
  svg.close();
  svg.open("g", {{"class", "y-axis"}, {"stroke", "black"}});
  for (double v : f.y.values) {
    svg.element("line", {{"class", "grid"}, {"x1", px(LEFT)}, {"x2", px(LEFT + PLOT_WIDTH)}, {"y1", px(f.py(v))},
                         {"y2", px(f.py(v))}, {"stroke", GRID_COLOUR}});
    svg.element("line", {{"class", "tick"}, {"x1", px(LEFT - TICK_LENGTH)}, {"x2", px(LEFT)}, {"y1", px(f.py(v))},
                         {"y2", px(f.py(v))}});
    // A text is placed by its baseline; 4.5 px down brings the middle of the digits level with the
    // tick.
    svg.text(tickLabel(v, f.y.step), {{"class", "tick-label"}, {"x", px(LEFT - 9.0)}, {"y", px(f.py(v) + 4.5)},
                                      {"text-anchor", "end"}, {"stroke", "none"}});
  }
  const double middle = f.top + PANEL_HEIGHT / 2.0;
  // The rotation needs the text's own anchor as its centre. About the page's origin it would carry
  // the label away from the axis.
  svg.text(yLabel, {{"x", px(LEFT - 58.0)}, {"y", px(middle)}, {"text-anchor", "middle"}, {"stroke", "none"},
                    {"transform", "rotate(-90 " + px(LEFT - 58.0) + " " + px(middle) + ")"}});
  svg.close();
  // Drawn last so that its black border covers the grey grid lines on the edges, and without a
  // fill so that the grid inside stays visible.
  svg.element("rect", {{"x", px(LEFT)}, {"y", px(f.top)}, {"width", px(PLOT_WIDTH)}, {"height", px(PANEL_HEIGHT)},
                       {"fill", "none"}, {"stroke", "black"}});
}

void drawCurve(SvgDocument& svg, const Frame& f, const Curve& c, const char* cls, const char* colour) {
  Curve pixels;
  for (const auto& [x, y] : c) pixels.emplace_back(f.px(x), f.py(y));
  svg.element("polyline", {{"class", cls}, {"points", pointList(pixels)}, {"fill", "none"}, {"stroke", colour},
                           {"stroke-width", "1.6"}, {"stroke-linejoin", "round"}});
}

void drawDot(SvgDocument& svg, double x, double y, const char* cls, const char* colour, double radius) {
  svg.element("circle", {{"class", cls}, {"cx", px(x)}, {"cy", px(y)}, {"r", px(radius)}, {"fill", colour}});
}

std::string trianglePath(double x, double y, double direction) {
  // Pixel y grows downward, so direction -1 points up: for y = 100 the base lies at 103 and the
  // tip at 96.
  const double base = y - 3.0 * direction;
  const double tip = y + 4.0 * direction;
  std::string d = "M";
  d += px(x - 4.0);
  d += ",";
  d += px(base);
  d += " L";
  d += px(x + 4.0);
  d += ",";
  d += px(base);
  d += " L";
  d += px(x);
  d += ",";
  d += px(tip);
  d += " Z";
  return d;
}

void drawLegend(SvgDocument& svg, double top, const std::vector<LegendEntry>& entries) {
  constexpr double MARK = 26.0;
  constexpr double GAP = 18.0;
  // DejaVu Sans at 13 px averages about 7.2 px a character.
  constexpr double CHARACTER = 7.2;
  // The width is summed before drawing because the row is set flush right and its start depends on
  // all the labels.
  double width = 0.0;
  for (const LegendEntry& e : entries) width += MARK + CHARACTER * static_cast<double>(e.label.size()) + GAP;
  // Marks are centred on x and reach 10 px to the left, hence the 10; the gap after the last entry
  // is given back. Labels of 10 and 5 characters take 116 + 80 = 196 px, so x starts at 612 and
  // the last label ends at 780, the right edge of the plot.
  double x = LEFT + PLOT_WIDTH - width + GAP + 10.0;
  const double y = top - 10.0;
  svg.open("g", {{"class", "legend"}});
  for (const LegendEntry& e : entries) {
    // There is no default case: a new Mark without a case here would get its label but no symbol.
    switch (e.mark) {
      case LegendEntry::Mark::Dot:
        svg.element("circle", {{"cx", px(x)}, {"cy", px(y - 4.5)}, {"r", "3"}, {"fill", e.colour}});
        break;
      case LegendEntry::Mark::Line:
        svg.element("line", {{"x1", px(x - 10.0)}, {"x2", px(x + 10.0)}, {"y1", px(y - 4.5)}, {"y2", px(y - 4.5)},
                             {"stroke", e.colour}, {"stroke-width", "2"}});
        break;
      case LegendEntry::Mark::Band:
        svg.element("rect", {{"x", px(x - 10.0)}, {"y", px(y - 10.5)}, {"width", "20"}, {"height", "12"},
                             {"fill", e.colour}, {"stroke", "#b8c9e3"}});
        break;
      case LegendEntry::Mark::Triangle:
        svg.element("path", {{"d", trianglePath(x, y - 4.5, -1.0)}, {"fill", e.colour}});
        break;
      case LegendEntry::Mark::Ring:
        svg.element("circle", {{"cx", px(x)}, {"cy", px(y - 4.5)}, {"r", "3"}, {"fill", "none"}, {"stroke", e.colour}});
        break;
    }
    svg.text(e.label, {{"x", px(x + 16.0)}, {"y", px(y)}});
    // This advance must equal the term summed into width above, or the row no longer ends at the
    // plot's edge.
    x += MARK + CHARACTER * static_cast<double>(e.label.size()) + GAP;
  }
  svg.close();
}

}  // namespace wgindex::plot
