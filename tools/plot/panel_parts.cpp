/*
 * Lays out and draws the pieces that panels share, writing each into the SvgDocument it is handed
 * and keeping no state between calls. A caller collects its legend entries first; placePanel turns
 * the panel's top and that legend into y positions, and the caller builds a Frame from frameTop to
 * map data to pixels. placePanel and drawLegend both split the legend with legendRows, so they
 * must get the same entries for the reserved room to match the rows drawn. Pixel y grows downward
 * throughout.
 */
#include "tools/plot/panel_parts.hpp"

namespace wgindex::plot {
namespace {

// Below a panel's top: the title's baseline, and the frame under a legend of
// one row; each further row of the legend lowers the frame by LEGEND_ROW.
constexpr double TITLE_BELOW_TOP = 14.0;
constexpr double FRAME_BELOW_TOP = 50.0;
constexpr double LEGEND_ROW = 18.0;
// Below the frame: the position axis' label, the notes' line under it, and
// the space each takes.
constexpr double AXIS_LABEL_BELOW = 42.0;
// Counted from the axis label, not from the frame: the notes' baseline lies 42 + 22 = 64 below the
// frame, within the 50 + 20 = 70 that the two spaces reserve.
constexpr double NOTES_BELOW_LABEL = 22.0;
constexpr double AXIS_LABEL_SPACE = 50.0;
constexpr double NOTES_SPACE = 20.0;
// Room for the mark and the step to its text: drawMark reaches up to 10 left of x, and drawLegend
// starts the text 16 right of it.
constexpr double ENTRY_MARK = 26.0;
constexpr double ENTRY_GAP = 18.0;
// DejaVu Sans at 13 px averages about 7.2 px a character.
constexpr double CHARACTER = 7.2;

// The characters of a UTF-8 text: its bytes but the continuation bytes.
std::size_t characters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes have the top bits 10. The label "± n_sigma" has 10 bytes but counts as 9
    // characters, because ± takes two bytes.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

double entryWidth(const LegendEntry& e) {
  // An estimate, not a measurement: a label of 13 characters takes 26 + 93.6 + 18 = 137.6 px.
  return ENTRY_MARK + CHARACTER * static_cast<double>(characters(e.label)) + ENTRY_GAP;
}

std::vector<std::vector<const LegendEntry*>> legendRows(const std::vector<LegendEntry>& entries) {
  std::vector<std::vector<const LegendEntry*>> rows;
  // The infinite width makes the first entry open a row, so rows.back() exists below. Without
  // entries the result has no rows.
  double width = INFINITY;
  for (const LegendEntry& e : entries) {
    // The gap after a row's last entry may hang over the plot's edge, hence the extra ENTRY_GAP in
    // the limit. An entry too wide for any row still gets one of its own. The rows point into
    // `entries`, which must outlive them.
    if (width + entryWidth(e) > PLOT_WIDTH + ENTRY_GAP) {
      rows.emplace_back();
      width = 0.0;
    }
    rows.back().push_back(&e);
    width += entryWidth(e);
  }
  return rows;
}

// Takes y as the baseline of the entry's text and centres the mark 4.5 px above it, so that it
// sits beside the letters; the band's box, from y - 10.5 and 12 high, has the same centre.
void drawMark(SvgDocument& svg, const LegendEntry& e, double x, double y) {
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
}

}  // namespace

Span xSpan(const Curve& c) {
  // An empty curve returns the span with low at +infinity and high at -infinity; callers must
  // handle that before making ticks of it.
  Span s;
  for (const auto& p : c) s.add(p.first);
  return s;
}

void drawAxes(SvgDocument& svg, const Frame& f, const std::string& xLabel, const std::string& yLabel) {
  const double bottom = f.top + PANEL_HEIGHT;
  // The group's black stroke is inherited by the tick lines. Grid lines override it with their own
  // colour, and texts with none, since stroked letters would look bold.
  svg.open("g", {{"class", "x-axis"}, {"stroke", "black"}});
  for (double v : f.x.values) {
    svg.element("line", {{"class", "grid"}, {"x1", px(f.px(v))}, {"x2", px(f.px(v))}, {"y1", px(f.top)},
                         {"y2", px(bottom)}, {"stroke", GRID_COLOUR}});
    svg.element("line", {{"class", "tick"}, {"x1", px(f.px(v))}, {"x2", px(f.px(v))}, {"y1", px(bottom)},
                         {"y2", px(bottom + TICK_LENGTH)}});
    svg.text(tickLabel(v, f.x.step), {{"class", "tick-label"}, {"x", px(f.px(v))}, {"y", px(bottom + 20.0)},
                                      {"text-anchor", "middle"}, {"stroke", "none"}});
  }
  svg.text(xLabel, {{"class", "axis-label"}, {"x", px(LEFT + PLOT_WIDTH / 2.0)}, {"y", px(bottom + AXIS_LABEL_BELOW)},
                    {"text-anchor", "middle"}, {"stroke", "none"}});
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
  // The rotation's centre repeats the text's own x and y, so the label turns in place and reads
  // upward. Change both together, or it swings away from the axis.
  svg.text(yLabel, {{"class", "axis-label"}, {"x", px(LEFT - 58.0)}, {"y", px(middle)}, {"text-anchor", "middle"},
                    {"stroke", "none"}, {"transform", "rotate(-90 " + px(LEFT - 58.0) + " " + px(middle) + ")"}});
  svg.close();
  // Drawn after the grid lines, so the black border covers their ends.
  svg.element("rect", {{"x", px(LEFT)}, {"y", px(f.top)}, {"width", px(PLOT_WIDTH)}, {"height", px(PANEL_HEIGHT)},
                       {"fill", "none"}, {"stroke", "black"}});
}

void drawCurve(SvgDocument& svg, const Frame& f, const Curve& c, const char* cls, const char* colour) {
  Curve pixels;
  // Takes data values and maps them through the frame, unlike drawDot and trianglePath, which
  // expect pixels.
  for (const auto& [x, y] : c) pixels.emplace_back(f.px(x), f.py(y));
  svg.element("polyline", {{"class", cls}, {"points", pointList(pixels)}, {"fill", "none"}, {"stroke", colour},
                           {"stroke-width", "1.6"}, {"stroke-linejoin", "round"}});
}

void drawDot(SvgDocument& svg, double x, double y, const char* cls, const char* colour, double radius) {
  svg.element("circle", {{"class", cls}, {"cx", px(x)}, {"cy", px(y)}, {"r", px(radius)}, {"fill", colour}});
}

std::string trianglePath(double x, double y, double direction) {
  // With y = 100 and direction -1 the base lies at 103 and the tip at 96, so the triangle points
  // up on the page.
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

PanelPlace placePanel(double top, const std::vector<LegendEntry>& legend, bool withNotes) {
  // An empty legend counts as one row; without the max, 0 - 1 would wrap around in the unsigned
  // type.
  const double extraRows = static_cast<double>(std::max<std::size_t>(legendRows(legend).size(), 1) - 1);
  PanelPlace place;
  place.title = top + TITLE_BELOW_TOP;
  place.frameTop = top + FRAME_BELOW_TOP + LEGEND_ROW * extraRows;
  place.notes = place.frameTop + PANEL_HEIGHT + AXIS_LABEL_BELOW + NOTES_BELOW_LABEL;
  // For top = 0 and a legend of one row, the frame starts at 50 and the panel ends at 360, or at
  // 380 with notes.
  place.bottom = place.frameTop + PANEL_HEIGHT + AXIS_LABEL_SPACE + (withNotes ? NOTES_SPACE : 0.0);
  return place;
}

void drawTitle(SvgDocument& svg, const PanelPlace& place, const std::string& title) {
  svg.text(title, {{"class", "title"}, {"x", px(LEFT)}, {"y", px(place.title)}, {"font-size", "15"},
                   {"font-weight", "bold"}});
}

void drawLegend(SvgDocument& svg, const PanelPlace& place, const std::vector<LegendEntry>& entries) {
  const auto rows = legendRows(entries);
  svg.open("g", {{"class", "legend"}});
  for (std::size_t r = 0; r < rows.size(); ++r) {
    double width = 0.0;
    for (const LegendEntry* e : rows[r]) width += entryWidth(*e);
    // The row's width includes the gap after its last entry, which is added back so that the text
    // ends at the plot's right edge by the estimate. The 10 is there because x is a mark's centre,
    // not its left end.
    double x = LEFT + PLOT_WIDTH - width + ENTRY_GAP + 10.0;
    // The last row's baseline is 10 above the frame and each earlier one 18 higher: two rows lie
    // 28 and 10 above it.
    const double y = place.frameTop - 10.0 - LEGEND_ROW * static_cast<double>(rows.size() - 1 - r);
    for (const LegendEntry* e : rows[r]) {
      svg.open("g", {{"class", "legend-entry"}, {"data-series", e->series}});
      drawMark(svg, *e, x, y);
      svg.text(e->label, {{"x", px(x + 16.0)}, {"y", px(y)}});
      svg.close();
      x += entryWidth(*e);
    }
  }
  svg.close();
}

std::string pointsText(std::size_t count, const std::string& kind) {
  // Only a count of 1 takes the singular, so 0 gives "0 points".
  return std::to_string(count) + " " + (kind.empty() ? "" : kind + " ") + (count == 1 ? "point" : "points");
}

void drawNotes(SvgDocument& svg, const PanelPlace& place, const std::vector<std::string>& notes) {
  // Without notes no text element is written, matching placePanel, which reserves no room for them
  // then.
  if (notes.empty()) return;
  std::string line;
  for (const std::string& note : notes) line += (line.empty() ? "" : "; ") + note;
  svg.text(line, {{"class", "notes"}, {"x", px(LEFT)}, {"y", px(place.notes)}, {"font-size", "12"}});
}

}  // namespace wgindex::plot
