// The picture of hand-made data in the situations a run seldom shows: each
// panel lists exactly what it draws, its title names only what is drawn, and
// a legend too long for one row keeps to the plot's width and above its
// frame.

#include "tools/plot/profile_figure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tools/plot/tests/svg_reading.hpp"

namespace wgindex::plot {
namespace {

using testing::drawnSeries;
using testing::elementsOf;
using testing::legendSeries;
using testing::readSvg;
using testing::SvgElement;
using testing::SvgReading;

// The plot area's left edge on the page (panel_parts.hpp).
constexpr double PLOT_LEFT = 80.0;

// Three samples and a range of three points, with the program's fit and two
// reconstructed points at 0.1 and 0.2 (x 1000).
PlotData threePoints() {
  PlotData d;
  d.positionLabel = "wgindex's x [µm]";
  d.amplitudeLabel = "field amplitude [arbitrary units]";
  d.measured = {{1.0, 0.5}, {2.0, 1.0}, {3.0, 0.5}};
  d.smoothed = {{{1.5, 0.8}, {2.0, 0.9}, {2.5, 0.8}}};
  d.smoothedFromConsole = true;
  d.model = {{1.5, 0.1}, {2.0, 0.2}, {2.5, 0.1}};
  d.reconstructed = {{1.5, 0.1}, {2.0, 0.2}};
  d.rangeFrom = 1.5;
  d.rangeTo = 2.5;
  return d;
}

// profile.csv's rows over the range: the middle one trusted with n 2.2 and
// n_sigma 1e-4, the others as `edge` makes them.
std::vector<runfiles::ProfileRow> profileRows(const runfiles::ProfileRow& edge) {
  runfiles::ProfileRow middle{2.0, 0.0002, 2.2, 1e-4, true};
  runfiles::ProfileRow first = edge;
  runfiles::ProfileRow last = edge;
  first.x = 1.5;
  last.x = 2.5;
  return {first, middle, last};
}

std::string notesOf(const SvgReading& svg, const std::string& panel) {
  const std::vector<SvgElement> notes = elementsOf(svg, panel, "notes");
  return notes.empty() ? "" : notes.front().text;
}

struct Situation {
  const char* name;
  std::function<void(PlotData&)> change;
  const char* panel;
  std::set<std::string> drawn;  // exactly
  std::string notes;
};

class FigureOf : public ::testing::TestWithParam<Situation> {};

TEST_P(FigureOf, ListsInEachLegendExactlyWhatThePanelDraws) {
  const Situation& c = GetParam();
  PlotData d = threePoints();
  c.change(d);
  const SvgReading svg = readSvg(profileFigure(d));
  ASSERT_TRUE(svg.wellFormed) << svg.error;
  for (const char* panel : {"amplitude-panel", "index-panel", "profile-panel"}) {
    EXPECT_EQ(legendSeries(svg, panel), drawnSeries(svg, panel)) << panel;
  }
  EXPECT_EQ(drawnSeries(svg, c.panel), c.drawn);
  EXPECT_EQ(notesOf(svg, c.panel), c.notes);
}

const runfiles::ProfileRow UNTRUSTED_OFF_THE_AXIS{0.0, 0.0, 3.0, std::nullopt, false};
const runfiles::ProfileRow UNTRUSTED_ON_THE_AXIS{0.0, 0.0, 2.20005, std::nullopt, false};

INSTANTIATE_TEST_SUITE_P(
    Situations, FigureOf,
    ::testing::Values(
        Situation{"ThreePoints", [](PlotData&) {}, "index-panel", {"reconstructed", "model"}, ""},
        // The console listed no point as reconstructed (all below the field
        // threshold).
        Situation{"NoReconstructedPoint", [](PlotData& d) { d.reconstructed.clear(); }, "index-panel", {"model"}, ""},
        Situation{"NoSmoothedPoint", [](PlotData& d) { d.smoothed.clear(); }, "amplitude-panel",
                  {"measured", "fitted-range"},
                  "the smoothed amplitude over the range is in the console capture: give it with --log"},
        Situation{"PointsPastTheGrid", [](PlotData& d) { d.pastTheGrid = 1; }, "index-panel",
                  {"reconstructed", "model"},
                  "1 point of the range past the smoothing's grid (indy.dat's position 0.0), drawn nowhere"},
        // n 2.20005 lies within the trusted point's band, 3.0 far off it.
        Situation{"UntrustedPointsOnTheAxis",
                  [](PlotData& d) { d.indexProfile = profileRows(UNTRUSTED_ON_THE_AXIS); }, "profile-panel",
                  {"index-line", "band", "untrusted"}, ""},
        Situation{"UntrustedPointsOffTheAxis",
                  [](PlotData& d) { d.indexProfile = profileRows(UNTRUSTED_OFF_THE_AXIS); }, "profile-panel",
                  {"index-line", "band"}, "2 untrusted points off the axis"},
        Situation{"ATrustedPointWithoutItsBand",
                  [](PlotData& d) {
                    d.indexProfile = profileRows(UNTRUSTED_ON_THE_AXIS);
                    d.indexProfile[1].nSigma.reset();
                  },
                  "profile-panel", {"index-line", "untrusted"}, ""},
        Situation{"AProfileWithoutAnyN",
                  [](PlotData& d) {
                    d.indexProfile = profileRows(runfiles::ProfileRow{});
                    d.indexProfile[1].n.reset();
                  },
                  "profile-panel", {}, "profile.csv holds no n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FigureOf, NamesTheBandInTheTitleOnlyWhenItIsDrawn) {
  PlotData d = threePoints();
  d.indexProfile = profileRows(UNTRUSTED_ON_THE_AXIS);
  const auto titles = [](const PlotData& data) {
    std::vector<std::string> texts;
    for (const SvgElement& e : readSvg(profileFigure(data)).elements) {
      if (e.attributes.count("class") && e.attributes.at("class") == "title") texts.push_back(e.text);
    }
    return texts;
  };
  EXPECT_EQ(titles(d), (std::vector<std::string>{"Measured and smoothed amplitude",
                                                 "Reconstructed index difference over the fitted range",
                                                 "Index profile n(x) with its 1-sigma band (profile.csv)"}));
  d.indexProfile[1].nSigma.reset();
  d.smoothed.clear();
  EXPECT_EQ(titles(d), (std::vector<std::string>{"Measured amplitude",
                                                 "Reconstructed index difference over the fitted range",
                                                 "Index profile n(x) (profile.csv)"}));
}

// The index panel's four entries (with the refit and a point beyond the
// axis) are wider together than the plot: two rows, both within its width,
// between the title and the frame.
TEST(FigureOf, WrapsALegendWiderThanThePlotIntoRowsAboveTheFrame) {
  PlotData d = threePoints();
  d.refit = d.model;
  for (int i = 0; i < 30; ++i) d.reconstructed.emplace_back(2.0, 0.15);
  d.reconstructed.emplace_back(2.2, 50.0);
  const SvgReading svg = readSvg(profileFigure(d));
  ASSERT_EQ(legendSeries(svg, "index-panel"), (std::set<std::string>{"reconstructed", "model", "refit", "clipped"}));
  std::set<double> rows;
  double frameTop = 0.0;
  for (const SvgElement& e : svg.elements) {
    const bool inPanel = std::find(e.groupIds.begin(), e.groupIds.end(), "index-panel") != e.groupIds.end();
    const bool inLegend = std::find(e.groupClasses.begin(), e.groupClasses.end(), "legend-entry") != e.groupClasses.end();
    if (inPanel && inLegend && e.tag == "text") {
      rows.insert(std::stod(e.attributes.at("y")));
      EXPECT_GE(std::stod(e.attributes.at("x")), PLOT_LEFT) << e.text;
    }
    if (inPanel && e.attributes.count("class") && e.attributes.at("class") == "grid" && e.attributes.count("y2") &&
        e.attributes.at("x1") == e.attributes.at("x2")) {
      frameTop = std::stod(e.attributes.at("y1"));
    }
  }
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_LT(*rows.rbegin(), frameTop);
  for (const SvgElement& e : svg.elements) {
    if (e.attributes.count("class") && e.attributes.at("class") == "title" &&
        e.text == "Reconstructed index difference over the fitted range") {
      EXPECT_LT(std::stod(e.attributes.at("y")) + 12.0, *rows.begin());  // a line of 13 px text above the rows
    }
  }
}

}  // namespace
}  // namespace wgindex::plot
