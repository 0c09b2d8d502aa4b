/*
 * Draws the panels of a run one under another into a single SvgDocument. Each panel function takes
 * the height at which it starts and returns the height at which it ends, so the next panel and
 * finally the page's height follow from it. Within a panel the order is fixed: the axes' spans and
 * the legend come first, then placePanel makes room for the legend and notes, and only then can
 * the frame that maps values to pixels be built and drawn on. What is drawn later lies over what
 * was drawn before.
 */
#include "tools/plot/profile_figure.hpp"

#include <algorithm>
#include <cmath>

#include "tools/plot/axis_ticks.hpp"
#include "tools/plot/index_panel.hpp"
#include "tools/plot/panel_parts.hpp"
#include "tools/plot/svg_document.hpp"

namespace wgindex::plot {
namespace {

constexpr double WIDTH = 820.0;
// Above the first panel and below the last.
constexpr double PAGE_MARGIN = 20.0;
// The share of reconstructed points that sets panel two's axis, on either
// side of the median.
constexpr double CENTRAL_SHARE = 0.96;
// Fewer points than this are all shown within the axis.
constexpr std::size_t FEW_POINTS = 25;

// Each colour serves both the marks and their legend entry, which keeps the two in step.
const char* const MEASURED_COLOUR = "#7f8c8d";
const char* const SMOOTHED_COLOUR = "#c0392b";
const char* const RECONSTRUCTED_COLOUR = "#1f5fa8";
const char* const MODEL_COLOUR = "#e67e22";
const char* const REFIT_COLOUR = "#27ae60";
const char* const RANGE_COLOUR = "#eaf1fb";

// Uses the same tests for emptiness as the drawing does. The fitted range is always shaded, so its
// entry is unconditional.
std::vector<LegendEntry> amplitudeLegend(const PlotData& d) {
  std::vector<LegendEntry> legend;
  if (!d.measured.empty()) legend.push_back({LegendEntry::Mark::Dot, MEASURED_COLOUR, "measured amplitude", "measured"});
  if (!d.smoothed.empty()) {
    legend.push_back({LegendEntry::Mark::Line, SMOOTHED_COLOUR,
                      d.smoothedFromConsole ? "smoothed amplitude" : "smoothed amplitude (splin.dat only)", "smoothed"});
  }
  legend.push_back({LegendEntry::Mark::Band, RANGE_COLOUR, "fitted range", "fitted-range"});
  return legend;
}

double amplitudePanel(SvgDocument& svg, const PlotData& d, double top) {
  Span x = xSpan(d.measured);
  Span y;
  // Zero is put into the span, so the amplitude axis takes it in even when every sample lies well
  // above it.
  y.add(0.0);
  y.add(d.measured);
  for (const Curve& piece : d.smoothed) {
    y.add(piece);
    // The smoothed pieces may reach past the measured samples, so the position axis is widened to
    // both ends of each piece.
    const Span along = xSpan(piece);
    x.add(along.low);
    x.add(along.high);
  }
  const std::vector<LegendEntry> legend = amplitudeLegend(d);
  std::vector<std::string> notes;
  if (d.smoothed.empty()) {
    notes.push_back("the smoothed amplitude over the range is in the console capture: give it with --log");
  }
  // The frame's top depends on the legend and on whether there are notes, so both have to be
  // complete by now.
  const PanelPlace place = placePanel(top, legend, !notes.empty());
  const Frame f{place.frameTop, axisTicks(x.low, x.high, TICK_AIM), axisTicks(y.low, y.high, TICK_AIM)};
  drawTitle(svg, place, d.smoothed.empty() ? "Measured amplitude" : "Measured and smoothed amplitude");
  svg.open("g", {{"class", "panel"}, {"id", "amplitude-panel"}});
  // Under the grid lines.
  svg.open("g", {{"class", "data"}});
  // The width is a difference of two pixel positions, so rangeFrom must not lie above rangeTo: SVG
  // allows no negative width.
  svg.element("rect", {{"class", "fitted-range"}, {"x", px(f.px(d.rangeFrom))}, {"y", px(f.top)},
                       {"width", px(f.px(d.rangeTo) - f.px(d.rangeFrom))}, {"height", px(PANEL_HEIGHT)},
                       {"fill", RANGE_COLOUR}});
  svg.close();
  drawAxes(svg, f, d.positionLabel, d.amplitudeLabel);
  svg.open("g", {{"class", "data"}});
  for (const auto& [x, value] : d.measured) drawDot(svg, f.px(x), f.py(value), "measured", MEASURED_COLOUR, 1.8);
  for (const Curve& piece : d.smoothed) drawCurve(svg, f, piece, "smoothed", SMOOTHED_COLOUR);
  svg.close();
  drawLegend(svg, place, legend);
  drawNotes(svg, place, notes);
  svg.close();
  return place.bottom;
}

// The value at the rank nearest to q, without interpolation. It sorts its own copy, so the
// caller's order is kept. v must not be empty, as size() - 1 would wrap around. With 51 values, q
// = 0.02 gives rank 1 and q = 0.98 rank 49, so one value is left out at either end; with 25 values
// the ranks are 0 and 24, the extremes themselves.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(std::lround(q * static_cast<double>(v.size() - 1)));
  return v[at];
}

// The curves are added whole, so only reconstructed points can fall outside the axis.
Span indexSpan(const PlotData& d) {
  Span y;
  y.add(d.model);
  y.add(d.refit);
  std::vector<double> values;
  for (const auto& p : d.reconstructed) values.push_back(p.second);
  if (values.size() < FEW_POINTS) {
    y.add(d.reconstructed);
  } else if (!values.empty()) {
    // The share left out is halved between the two ends: (1 - 0.96) / 2 = 0.02 below and as much
    // above.
    const double outside = (1.0 - CENTRAL_SHARE) / 2.0;
    y.add(quantile(values, outside));
    y.add(quantile(values, 1.0 - outside));
  }
  return y;
}

// The model's entry is unconditional; the others appear only when something of their kind is
// drawn.
std::vector<LegendEntry> indexLegend(const PlotData& d, std::size_t shown, std::size_t clipped) {
  std::vector<LegendEntry> legend;
  if (shown > 0) legend.push_back({LegendEntry::Mark::Dot, RECONSTRUCTED_COLOUR, "reconstructed Δn", "reconstructed"});
  legend.push_back(
      {LegendEntry::Mark::Line, MODEL_COLOUR, "wgindex's pattern-search fit (baseline held at 0 or above)", "model"});
  if (!d.refit.empty()) {
    legend.push_back({LegendEntry::Mark::Line, REFIT_COLOUR, "wgindex-refit's least-squares Gaussian", "refit"});
  }
  if (clipped > 0) {
    legend.push_back({LegendEntry::Mark::Triangle, RECONSTRUCTED_COLOUR,
                      pointsText(clipped) + " beyond the axis", "clipped"});
  }
  return legend;
}

// The axis has to be settled before anything else: it decides which points are shown or clipped,
// those counts decide the legend, and the legend decides where the frame goes.
double indexPanel(SvgDocument& svg, const PlotData& d, double top) {
  const Span y = indexSpan(d);
  const AxisTicks xTicks = axisTicks(d.rangeFrom, d.rangeTo, TICK_AIM);
  const AxisTicks yTicks = axisTicks(y.low, y.high, TICK_AIM);
  // Tested against the ends of the axis as drawn, not the span asked for, so a point outside the
  // central share still gets a dot if the axis reaches it. The legend's counts and the drawing
  // loop share this test and so agree.
  const auto within = [&](double v) { return v >= yTicks.low && v <= yTicks.high; };
  const auto shown = static_cast<std::size_t>(
      std::count_if(d.reconstructed.begin(), d.reconstructed.end(), [&](const auto& p) { return within(p.second); }));
  const std::vector<LegendEntry> legend = indexLegend(d, shown, d.reconstructed.size() - shown);
  std::vector<std::string> notes;
  if (d.pastTheGrid > 0) {
    notes.push_back(pointsText(d.pastTheGrid) +
                    " of the range past the smoothing's grid (indy.dat's position 0.0), drawn nowhere");
  }
  const PanelPlace place = placePanel(top, legend, !notes.empty());
  const Frame f{place.frameTop, xTicks, yTicks};
  drawTitle(svg, place, "Reconstructed index difference over the fitted range");
  svg.open("g", {{"class", "panel"}, {"id", "index-panel"}});
  drawAxes(svg, f, d.positionLabel, "index difference × 1000");
  svg.open("g", {{"class", "data"}});
  // Drawn before the points, which therefore lie over it.
  drawCurve(svg, f, d.model, "model", MODEL_COLOUR);
  for (const auto& [x, v] : d.reconstructed) {
    if (within(v)) {
      drawDot(svg, f.px(x), f.py(v), "reconstructed", RECONSTRUCTED_COLOUR, 2.6);
      continue;
    }
    // A triangle on the edge the point lies past, pointing towards it.
    const bool above = v > f.y.high;
    // Pixel heights grow downwards, so the upper edge is f.top and -1.0 points up. On an axis from
    // 0 to 5, a value of 7 is marked at f.top and a value of -2 at f.top + PANEL_HEIGHT.
    const double edge = above ? f.top : f.top + PANEL_HEIGHT;
    svg.element("path", {{"class", "clipped"},
                         {"d", trianglePath(f.px(x), edge, above ? -1.0 : 1.0)},
                         {"fill", RECONSTRUCTED_COLOUR}});
  }
  // Over the points, which it follows closely when the refit is good.
  if (!d.refit.empty()) drawCurve(svg, f, d.refit, "refit", REFIT_COLOUR);
  svg.close();
  drawLegend(svg, place, legend);
  drawNotes(svg, place, notes);
  svg.close();
  return place.bottom;
}

}  // namespace

// profileFigure draws the third panel by this count, so the number reported to the caller is the
// number drawn.
std::size_t panelCount(const PlotData& data) { return data.indexProfile.empty() ? 2 : 3; }

std::string profileFigure(const PlotData& data) {
  SvgDocument svg;
  // The white page goes in first, under everything else. Its size is in percent because the height
  // is known only after the last panel.
  svg.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "white"}});
  double bottom = amplitudePanel(svg, data, PAGE_MARGIN);
  bottom = indexPanel(svg, data, bottom + PANEL_GAP);
  if (panelCount(data) == 3) bottom = profilePanel(svg, data, bottom + PANEL_GAP);
  return svg.finish(WIDTH, bottom + PAGE_MARGIN);
}

}  // namespace wgindex::plot
