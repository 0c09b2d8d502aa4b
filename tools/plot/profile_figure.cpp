#include "tools/plot/profile_figure.hpp"

#include <algorithm>
#include <cmath>

#include "tools/plot/axis_ticks.hpp"
#include "tools/plot/svg_document.hpp"

namespace wgindex::plot {
namespace {

constexpr double WIDTH = 820.0;
constexpr double HEIGHT = 790.0;
constexpr double LEFT = 80.0;
constexpr double PLOT_WIDTH = 700.0;
constexpr double PANEL_HEIGHT = 260.0;
constexpr double FIRST_TOP = 70.0;
constexpr double SECOND_TOP = 460.0;
constexpr int TICK_AIM = 8;
constexpr double TICK_LENGTH = 5.0;
// The share of reconstructed points that sets panel two's axis, on either
// side of the median.
constexpr double CENTRAL_SHARE = 0.96;
// Fewer points than this are all shown within the axis.
constexpr std::size_t FEW_POINTS = 25;

const char* const MEASURED_COLOUR = "#7f8c8d";
const char* const SMOOTHED_COLOUR = "#c0392b";
const char* const RECONSTRUCTED_COLOUR = "#1f5fa8";
const char* const MODEL_COLOUR = "#e67e22";
const char* const REFIT_COLOUR = "#27ae60";
const char* const RANGE_COLOUR = "#eaf1fb";
const char* const GRID_COLOUR = "#e3e3e3";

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

Span xSpan(const Curve& c) {
  Span s;
  for (const auto& p : c) s.add(p.first);
  return s;
}

void drawAxes(SvgDocument& svg, const Frame& f, const std::string& xLabel, const std::string& yLabel) {
  const double bottom = f.top + PANEL_HEIGHT;
  svg.open("g", {{"class", "x-axis"}, {"stroke", "black"}});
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
    svg.text(tickLabel(v, f.y.step), {{"class", "tick-label"}, {"x", px(LEFT - 9.0)}, {"y", px(f.py(v) + 4.5)},
                                      {"text-anchor", "end"}, {"stroke", "none"}});
  }
  const double middle = f.top + PANEL_HEIGHT / 2.0;
  svg.text(yLabel, {{"x", px(LEFT - 58.0)}, {"y", px(middle)}, {"text-anchor", "middle"}, {"stroke", "none"},
                    {"transform", "rotate(-90 " + px(LEFT - 58.0) + " " + px(middle) + ")"}});
  svg.close();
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

// A triangle of half-width 4 around (x, y), pointing up (direction -1) or
// down (+1) in pixels.
std::string trianglePath(double x, double y, double direction) {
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

struct LegendEntry {
  enum class Mark { Dot, Line, Band, Triangle } mark;
  const char* colour;
  std::string label;
};

// One row of entries above the panel's frame, flush right.
void drawLegend(SvgDocument& svg, double top, const std::vector<LegendEntry>& entries) {
  constexpr double MARK = 26.0;
  constexpr double GAP = 18.0;
  // DejaVu Sans at 13 px averages about 7.2 px a character.
  constexpr double CHARACTER = 7.2;
  double width = 0.0;
  for (const LegendEntry& e : entries) width += MARK + CHARACTER * static_cast<double>(e.label.size()) + GAP;
  double x = LEFT + PLOT_WIDTH - width + GAP + 10.0;
  const double y = top - 10.0;
  svg.open("g", {{"class", "legend"}});
  for (const LegendEntry& e : entries) {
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
    }
    svg.text(e.label, {{"x", px(x + 16.0)}, {"y", px(y)}});
    x += MARK + CHARACTER * static_cast<double>(e.label.size()) + GAP;
  }
  svg.close();
}

void amplitudePanel(SvgDocument& svg, const PlotData& d) {
  Span x = xSpan(d.measured);
  Span y;
  y.add(0.0);
  y.add(d.measured);
  for (const Curve& piece : d.smoothed) {
    y.add(piece);
    const Span along = xSpan(piece);
    x.add(along.low);
    x.add(along.high);
  }
  const Frame f{FIRST_TOP, axisTicks(x.low, x.high, TICK_AIM), axisTicks(y.low, y.high, TICK_AIM)};
  svg.text("Measured and smoothed amplitude", {{"x", px(LEFT)}, {"y", px(FIRST_TOP - 36.0)}, {"font-size", "15"},
                                               {"font-weight", "bold"}});
  svg.open("g", {{"class", "panel"}, {"id", "amplitude-panel"}});
  svg.element("rect", {{"class", "fitted-range"}, {"x", px(f.px(d.rangeFrom))}, {"y", px(f.top)},
                       {"width", px(f.px(d.rangeTo) - f.px(d.rangeFrom))}, {"height", px(PANEL_HEIGHT)},
                       {"fill", RANGE_COLOUR}});
  drawAxes(svg, f, "position x [µm]", "field amplitude");
  svg.open("g", {{"class", "data"}});
  for (const auto& [x, value] : d.measured) drawDot(svg, f.px(x), f.py(value), "measured", MEASURED_COLOUR, 1.8);
  for (const Curve& piece : d.smoothed) drawCurve(svg, f, piece, "smoothed", SMOOTHED_COLOUR);
  svg.close();
  drawLegend(svg, f.top,
             {{LegendEntry::Mark::Dot, MEASURED_COLOUR, "measured amplitude"},
              {LegendEntry::Mark::Line, SMOOTHED_COLOUR,
               d.rangeFromConsole ? "smoothed amplitude" : "smoothed amplitude (splin.dat only)"},
              {LegendEntry::Mark::Band, RANGE_COLOUR, "fitted range"}});
  svg.close();
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(std::lround(q * static_cast<double>(v.size() - 1)));
  return v[at];
}

Span indexSpan(const PlotData& d) {
  Span y;
  y.add(d.model);
  y.add(d.refit);
  std::vector<double> values;
  for (const auto& p : d.reconstructed) values.push_back(p.second);
  if (values.size() < FEW_POINTS) {
    y.add(d.reconstructed);
  } else if (!values.empty()) {
    const double outside = (1.0 - CENTRAL_SHARE) / 2.0;
    y.add(quantile(values, outside));
    y.add(quantile(values, 1.0 - outside));
  }
  return y;
}

void indexPanel(SvgDocument& svg, const PlotData& d) {
  const Span y = indexSpan(d);
  const Frame f{SECOND_TOP, axisTicks(d.rangeFrom, d.rangeTo, TICK_AIM), axisTicks(y.low, y.high, TICK_AIM)};
  svg.text("Reconstructed index difference over the fitted range",
           {{"x", px(LEFT)}, {"y", px(SECOND_TOP - 36.0)}, {"font-size", "15"}, {"font-weight", "bold"}});
  svg.open("g", {{"class", "panel"}, {"id", "index-panel"}});
  drawAxes(svg, f, "position x [µm]", "index difference × 1000");
  svg.open("g", {{"class", "data"}});
  drawCurve(svg, f, d.model, "model", MODEL_COLOUR);
  int clipped = 0;
  for (const auto& [x, v] : d.reconstructed) {
    if (v >= f.y.low && v <= f.y.high) {
      drawDot(svg, f.px(x), f.py(v), "reconstructed", RECONSTRUCTED_COLOUR, 2.6);
      continue;
    }
    ++clipped;
    // A triangle on the edge the point lies past, pointing towards it.
    const bool above = v > f.y.high;
    const double edge = above ? f.top : f.top + PANEL_HEIGHT;
    svg.element("path", {{"class", "clipped"},
                         {"d", trianglePath(f.px(x), edge, above ? -1.0 : 1.0)},
                         {"fill", RECONSTRUCTED_COLOUR}});
  }
  // Over the points, which it follows closely when the refit is good.
  if (!d.refit.empty()) drawCurve(svg, f, d.refit, "refit", REFIT_COLOUR);
  svg.close();
  std::vector<LegendEntry> legend = {
      {LegendEntry::Mark::Dot, RECONSTRUCTED_COLOUR, "reconstructed Δn × 1000"},
      {LegendEntry::Mark::Line, MODEL_COLOUR, "fitted Gaussian × 1000"}};
  if (!d.refit.empty()) legend.push_back({LegendEntry::Mark::Line, REFIT_COLOUR, "refit × 1000"});
  if (clipped > 0) {
    legend.push_back({LegendEntry::Mark::Triangle, RECONSTRUCTED_COLOUR,
                      std::to_string(clipped) + (clipped == 1 ? " point" : " points") + " beyond the axis"});
  }
  drawLegend(svg, f.top, legend);
  svg.close();
}

}  // namespace

std::string profileFigure(const PlotData& data) {
  SvgDocument svg(WIDTH, HEIGHT);
  svg.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "white"}});
  amplitudePanel(svg, data);
  indexPanel(svg, data);
  return svg.finish();
}

}  // namespace wgindex::plot
