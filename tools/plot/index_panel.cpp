#include "tools/plot/index_panel.hpp"

#include <cmath>
#include <string>

#include "runfiles/reconstruction_rules.hpp"
#include "runfiles/run_files.hpp"
#include "tools/plot/panel_parts.hpp"

namespace wgindex::plot {
namespace {

const char* const INDEX_COLOUR = "#1f5fa8";
const char* const BAND_COLOUR = "#cfe0f5";
const char* const UNTRUSTED_COLOUR = "#95a5a6";
// The table writes delta with 7 significant digits.
constexpr double TABLE_DIGITS = 1e-6;

bool onLine(const runfiles::ProfileRow& r) { return r.trusted && r.n.has_value(); }

// Runs of neighbouring trusted rows: the line and the band break between them.
std::vector<std::vector<const runfiles::ProfileRow*>> trustedRuns(const std::vector<runfiles::ProfileRow>& rows) {
  std::vector<std::vector<const runfiles::ProfileRow*>> runs;
  bool open = false;
  for (const runfiles::ProfileRow& r : rows) {
    if (!onLine(r)) {
      open = false;
      continue;
    }
    if (!open) runs.emplace_back();
    runs.back().push_back(&r);
    open = true;
  }
  return runs;
}

Span indexSpan(const std::vector<runfiles::ProfileRow>& rows, bool anyTrusted) {
  Span y;
  for (const runfiles::ProfileRow& r : rows) {
    if (!r.n || (anyTrusted && !r.trusted)) continue;
    const double sigma = r.trusted ? r.nSigma.value_or(0.0) : 0.0;
    y.add(*r.n - sigma);
    y.add(*r.n + sigma);
  }
  if (!(y.low <= y.high)) {
    y.add(0.0);
    y.add(1.0);
  }
  return y;
}

// The band of one run of trusted rows: up along n + sigma, back along n - sigma.
void drawBand(SvgDocument& svg, const Frame& f, const std::vector<const runfiles::ProfileRow*>& run) {
  Curve outline;
  for (const runfiles::ProfileRow* r : run) outline.emplace_back(f.px(r->x), f.py(*r->n + r->nSigma.value_or(0.0)));
  for (auto r = run.rbegin(); r != run.rend(); ++r) {
    outline.emplace_back(f.px((*r)->x), f.py(*(*r)->n - (*r)->nSigma.value_or(0.0)));
  }
  svg.element("polygon", {{"class", "band"}, {"points", pointList(outline)}, {"fill", BAND_COLOUR}, {"stroke", "none"}});
}

// Below the frame, under the axis label, within the page.
constexpr double NOTES_BELOW = 64.0;

}  // namespace

void checkProfileTable(const std::vector<runfiles::ProfileRow>& rows, const std::vector<runfiles::IndexRecord>& index) {
  const std::string name(runfiles::PROFILE_TABLE);
  if (rows.size() != index.size()) {
    throw InputError(name + " holds " + std::to_string(rows.size()) + " rows and indy.dat " +
                     std::to_string(index.size()) + " records: the table is not this run's");
  }
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const double delta = index[j].deltaN1000 / runfiles::RECORD_INDEX_SCALE;
    if (std::abs(rows[j].delta - delta) > TABLE_DIGITS * std::abs(delta)) {
      throw InputError(name + " line " + std::to_string(j + 2) + " holds another delta than indy.dat line " +
                       std::to_string(j + 1) + ": the table is not this run's");
    }
  }
}

void profilePanel(SvgDocument& svg, const std::vector<runfiles::ProfileRow>& rows, double top,
                  const std::vector<std::string>& notes) {
  const auto runs = trustedRuns(rows);
  Span x;
  for (const runfiles::ProfileRow& r : rows) x.add(r.x);
  const Span y = indexSpan(rows, !runs.empty());
  const Frame f{top, axisTicks(x.low, x.high, TICK_AIM), axisTicks(y.low, y.high, TICK_AIM)};
  svg.text("Index profile n(x) with its 1-sigma band (" + std::string(runfiles::PROFILE_TABLE) + ")",
           {{"x", px(LEFT)}, {"y", px(top - 36.0)}, {"font-size", "15"}, {"font-weight", "bold"}});
  svg.open("g", {{"class", "panel"}, {"id", "profile-panel"}});
  drawAxes(svg, f, "position x_um [µm] (the measurement's coordinate for a prepared run)", "refractive index n");
  svg.open("g", {{"class", "data"}});
  for (const auto& run : runs) drawBand(svg, f, run);
  int offAxis = 0;
  for (const runfiles::ProfileRow& r : rows) {
    if (r.trusted || !r.n) continue;
    if (*r.n < f.y.low || *r.n > f.y.high) {
      ++offAxis;
      continue;
    }
    svg.element("circle", {{"class", "untrusted"}, {"cx", px(f.px(r.x))}, {"cy", px(f.py(*r.n))}, {"r", "2.2"},
                           {"fill", "none"}, {"stroke", UNTRUSTED_COLOUR}});
  }
  for (const auto& run : runs) {
    Curve line;
    for (const runfiles::ProfileRow* r : run) line.emplace_back(r->x, *r->n);
    drawCurve(svg, f, line, "index-line", INDEX_COLOUR);
  }
  svg.close();
  std::vector<LegendEntry> legend = {{LegendEntry::Mark::Line, INDEX_COLOUR, "n(x), trusted"},
                                     {LegendEntry::Mark::Band, BAND_COLOUR, "± n_sigma"},
                                     {LegendEntry::Mark::Ring, UNTRUSTED_COLOUR, "not trusted"}};
  if (offAxis > 0) {
    legend.back().label += " (" + std::to_string(offAxis) + " off the axis)";
  }
  drawLegend(svg, f.top, legend);
  if (!notes.empty()) {
    std::string line;
    for (const std::string& note : notes) line += (line.empty() ? "" : "; ") + note;
    svg.text(line, {{"class", "notes"}, {"x", px(LEFT)}, {"y", px(f.top + PANEL_HEIGHT + NOTES_BELOW)}, {"font-size", "12"}});
  }
  svg.close();
}

}  // namespace wgindex::plot
