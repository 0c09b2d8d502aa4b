/*
 * Checks the rows of the profile table against the run's index records and draws them as one panel
 * of the SVG. checkedProfileRows pairs row j with record j, throws on the first mismatch and
 * passes on the rows on the grid. profilePanel draws the rows in data.indexProfile: it settles the
 * runs, axes, rings, legend and notes first, because placePanel needs the legend and whether there
 * are notes before a Frame can turn values into pixels. Only then does it write elements, back to
 * front.
 */
#include "tools/plot/index_panel.hpp"

#include <cmath>
#include <functional>
#include <string>

#include "runfiles/reconstruction_rules.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/value_text.hpp"
#include "tools/plot/panel_parts.hpp"

namespace wgindex::plot {
namespace {

using runfiles::ProfileRow;

const char* const INDEX_COLOUR = "#1f5fa8";
const char* const BAND_COLOUR = "#cfe0f5";
const char* const UNTRUSTED_COLOUR = "#95a5a6";
// The table writes delta with 7 significant digits, and x to 1e-6 um: within
// half of that of the value it was written from.
constexpr double TABLE_DIGITS = 1e-6;
constexpr double TABLE_X_UNIT = 1e-6;

// A trusted row without an n fails here too, so it breaks the line just as an untrusted one does.
bool onLine(const ProfileRow& r) { return r.trusted && r.n.has_value(); }
// Implies onLine, so drawBand can dereference both n and nSigma of the rows it gets.
bool banded(const ProfileRow& r) { return onLine(r) && r.nSigma.has_value(); }

// Runs of neighbouring rows that all pass: a line or a band breaks between them.
std::vector<std::vector<const ProfileRow*>> runsOf(const std::vector<ProfileRow>& rows,
                                                   const std::function<bool(const ProfileRow&)>& passes) {
  // The runs point into `rows`, which must outlive them unchanged. Pass, pass, fail, pass gives a
  // run of two and a run of one; no run is ever empty.
  std::vector<std::vector<const ProfileRow*>> runs;
  bool open = false;
  for (const ProfileRow& r : rows) {
    if (!passes(r)) {
      open = false;
      continue;
    }
    if (!open) runs.emplace_back();
    runs.back().push_back(&r);
    open = true;
  }
  return runs;
}

Span indexSpan(const std::vector<ProfileRow>& rows, bool anyTrusted) {
  Span y;
  for (const ProfileRow& r : rows) {
    if (!r.n || (anyTrusted && !r.trusted)) continue;
    // An untrusted row counts with its n alone, so its sigma cannot stretch the axis.
    const double sigma = r.trusted ? r.nSigma.value_or(0.0) : 0.0;
    y.add(*r.n - sigma);
    y.add(*r.n + sigma);
  }
  // With no value added, low is still +infinity and high -infinity. The range 0 to 1 then gives
  // axisTicks the finite ends it demands.
  if (!(y.low <= y.high)) {
    y.add(0.0);
    y.add(1.0);
  }
  return y;
}

// The band of one run of banded rows: up along n + sigma, back along n - sigma.
void drawBand(SvgDocument& svg, const Frame& f, const std::vector<const ProfileRow*>& run) {
  Curve outline;
  for (const ProfileRow* r : run) outline.emplace_back(f.px(r->x), f.py(*r->n + *r->nSigma));
  // Going back in reverse order keeps the outline from crossing itself. Two rows give upper left,
  // upper right, lower right, lower left, and the polygon closes itself.
  for (auto r = run.rbegin(); r != run.rend(); ++r) outline.emplace_back(f.px((*r)->x), f.py(*(*r)->n - *(*r)->nSigma));
  svg.element("polygon", {{"class", "band"}, {"points", pointList(outline)}, {"fill", BAND_COLOUR}, {"stroke", "none"}});
}

std::string rowName(std::size_t j) { return std::string(runfiles::PROFILE_TABLE) + " line " + std::to_string(j + 2); }
std::string recordName(std::size_t j) { return "indy.dat line " + std::to_string(j + 1); }

}  // namespace

std::vector<ProfileRow> checkedProfileRows(const std::vector<ProfileRow>& rows,
                                           const std::vector<runfiles::IndexRecord>& index, double offset) {
  // Must come first: the loop below indexes both vectors with the same j.
  if (rows.size() != index.size()) {
    throw InputError(std::string(runfiles::PROFILE_TABLE) + " holds " + std::to_string(rows.size()) +
                     " rows and indy.dat " + std::to_string(index.size()) + " records: the table is not this run's");
  }
  std::vector<ProfileRow> onGrid;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const double delta = index[j].deltaN1000 / runfiles::RECORD_INDEX_SCALE;
    // The tolerance is relative: a delta of 0.005 may differ by 5e-9, and a delta of 0 must match
    // exactly.
    if (std::abs(rows[j].delta - delta) > TABLE_DIGITS * std::abs(delta)) {
      throw InputError(rowName(j) + " holds another delta than " + recordName(j) + ": the table is not this run's");
    }
    if (std::abs(rows[j].x - (index[j].x + offset)) > TABLE_X_UNIT) {
      throw InputError(rowName(j) + ": x_um is not the x of " + recordName(j) + " plus the offset " +
                       runfiles::floatText(static_cast<float>(offset)) + " um (" +
                       std::string(runfiles::PREPARE_RECORD) +
                       "'s, 0 without it): the table is not this run's, or not in its coordinate");
    }
    // The filter comes after both checks, so rows past the grid are compared as well before they
    // are dropped.
    if (onTheGrid(index[j])) onGrid.push_back(rows[j]);
  }
  return onGrid;
}

double profilePanel(SvgDocument& svg, const PlotData& data, double top) {
  const std::vector<ProfileRow>& rows = data.indexProfile;
  const auto lines = runsOf(rows, onLine);
  const auto bands = runsOf(rows, banded);
  Span x;
  // Needs at least one row: an empty span keeps its infinite ends, and axisTicks throws
  // std::domain_error on them.
  for (const ProfileRow& r : rows) x.add(r.x);
  const Span y = indexSpan(rows, !lines.empty());
  const AxisTicks xTicks = axisTicks(x.low, x.high, TICK_AIM);
  const AxisTicks yTicks = axisTicks(y.low, y.high, TICK_AIM);

  std::vector<const ProfileRow*> rings;
  std::size_t offAxis = 0;
  for (const ProfileRow& r : rows) {
    if (r.trusted || !r.n) continue;
    // Compared with the ticks' ends, not with y: the axis is widened to whole steps, so a point a
    // little outside the span can still be drawn.
    if (*r.n < yTicks.low || *r.n > yTicks.high) {
      ++offAxis;
    } else {
      rings.push_back(&r);
    }
  }
  std::vector<LegendEntry> legend;
  if (!lines.empty()) legend.push_back({LegendEntry::Mark::Line, INDEX_COLOUR, "n(x), trusted", "index-line"});
  if (!bands.empty()) legend.push_back({LegendEntry::Mark::Band, BAND_COLOUR, "± n_sigma", "band"});
  if (!rings.empty()) legend.push_back({LegendEntry::Mark::Ring, UNTRUSTED_COLOUR, "not trusted", "untrusted"});
  std::vector<std::string> notes = data.indexNotes;
  if (offAxis > 0) notes.push_back(pointsText(offAxis, "untrusted") + " off the axis");
  if (lines.empty() && rings.empty() && offAxis == 0) notes.push_back("profile.csv holds no n");

  const PanelPlace place = placePanel(top, legend, !notes.empty());
  const Frame f{place.frameTop, xTicks, yTicks};
  drawTitle(svg, place,
            std::string("Index profile n(x)") + (bands.empty() ? "" : " with its 1-sigma band") + " (" +
                std::string(runfiles::PROFILE_TABLE) + ")");
  svg.open("g", {{"class", "panel"}, {"id", "profile-panel"}});
  drawAxes(svg, f, data.positionLabel, "refractive index n");
  svg.open("g", {{"class", "data"}});
  // SVG paints later elements over earlier ones, so the bands go first, then the rings, and the
  // lines end up on top.
  for (const auto& band : bands) drawBand(svg, f, band);
  for (const ProfileRow* r : rings) {
    svg.element("circle", {{"class", "untrusted"}, {"cx", px(f.px(r->x))}, {"cy", px(f.py(*r->n))}, {"r", "2.2"},
                           {"fill", "none"}, {"stroke", UNTRUSTED_COLOUR}});
  }
  for (const auto& run : lines) {
    Curve line;
    // Values stay in data units here, since drawCurve maps them to pixels itself; drawBand and the
    // rings do their own mapping.
    for (const ProfileRow* r : run) line.emplace_back(r->x, *r->n);
    drawCurve(svg, f, line, "index-line", INDEX_COLOUR);
  }
  svg.close();
  drawLegend(svg, place, legend);
  drawNotes(svg, place, notes);
  svg.close();
  return place.bottom;
}

}  // namespace wgindex::plot
