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
constexpr double HEIGHT = 790.0;
constexpr double FIRST_TOP = 70.0;
constexpr double SECOND_TOP = 460.0;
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
  const bool profile = !data.indexProfile.empty();
  SvgDocument svg(WIDTH, profile ? HEIGHT + PROFILE_PANEL_SPACE : HEIGHT);
  svg.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "white"}});
  amplitudePanel(svg, data);
  indexPanel(svg, data);
  if (profile) profilePanel(svg, data.indexProfile, SECOND_TOP + PROFILE_PANEL_SPACE, data.indexNotes);
  return svg.finish();
}

}  // namespace wgindex::plot
