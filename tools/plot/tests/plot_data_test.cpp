#include "tools/plot/plot_data.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wgindex::plot {
namespace {

// Samples at 1, 2, ..., 6 um; the smoothing's grid at 1.2, 1.4, ... (a fifth
// of the spacing): splin.dat holds its first six points, the fitted range is
// points 11 to 16 (3.2 to 4.2 um).
struct RunRecords {
  std::vector<EchoRecord> echo;
  std::vector<TableRow> table;
  std::vector<IndexRecord> index;
  ConsoleListing listing;
};

RunRecords sixSamples() {
  RunRecords r;
  for (int i = 1; i <= 6; ++i) {
    r.echo.push_back({static_cast<float>(i), 0.25f * i * i});
    r.table.push_back({1.0f + 0.2f * i, 0.5f * i, 0.1f * i, 0.25f * i * i, 0.01f * i * i});
  }
  for (int k = 11; k <= 16; ++k) {
    r.index.push_back({1.0f + 0.2f * k, 0.1f * k, 1.0f});
    r.listing.smoothed.push_back(0.1f * k);
  }
  for (int k = 12; k <= 14; ++k) r.listing.reconstructed.push_back({1.0f + 0.2f * k, 0.1f * k, 0.1f * k});
  return r;
}

TEST(PlotData, ShowsEachSampleAtItsPositionWithTheAmplitudeSmoothed) {
  const RunRecords r = sixSamples();
  const PlotData d = plotData(r.echo, r.table, r.index, std::nullopt);
  ASSERT_EQ(d.measured.size(), 6u);
  EXPECT_DOUBLE_EQ(d.measured[2].first, 3.0);
  EXPECT_DOUBLE_EQ(d.measured[2].second, 1.5);  // column 2, not the intensity as read
}

TEST(PlotData, JoinsTheTablesPointsAndTheListingWithAGapBetween) {
  const RunRecords r = sixSamples();
  const PlotData d = plotData(r.echo, r.table, r.index, r.listing);
  // Table points 1.2 to 2.2, then nothing known until the range at 3.2.
  ASSERT_EQ(d.smoothed.size(), 2u);
  EXPECT_EQ(d.smoothed[0].size(), 6u);
  EXPECT_EQ(d.smoothed[1].size(), 6u);
  EXPECT_DOUBLE_EQ(d.smoothed[1].front().first, 1.0f + 0.2f * 11);
  EXPECT_TRUE(d.rangeFromConsole);
  // Exactly the points that the console lists as reconstructed.
  ASSERT_EQ(d.reconstructed.size(), 3u);
  EXPECT_DOUBLE_EQ(d.reconstructed.front().first, 1.0f + 0.2f * 12);
}

TEST(PlotData, PrefersTheListingWhereTheTableHasTheSamePoint) {
  RunRecords r = sixSamples();
  // Move the range onto the table's points 4 to 9: 4 to 6 are in both.
  r.index.clear();
  r.listing.smoothed.clear();
  for (int k = 4; k <= 9; ++k) {
    r.index.push_back({1.0f + 0.2f * k, 0.0f, 0.0f});
    r.listing.smoothed.push_back(-1.0f);
  }
  const PlotData d = plotData(r.echo, r.table, r.index, r.listing);
  ASSERT_EQ(d.smoothed.size(), 1u);
  ASSERT_EQ(d.smoothed[0].size(), 9u);
  EXPECT_DOUBLE_EQ(d.smoothed[0][2].second, 0.1f * 3);  // point 3, from the table
  EXPECT_DOUBLE_EQ(d.smoothed[0][3].second, -1.0);  // point 4, from the listing
}

TEST(PlotData, LeavesOutTheRowsPastTheLastSmoothedPoint) {
  RunRecords r = sixSamples();
  r.table[4] = {0.0f, 2.5f, 0.0f, 6.25f, 0.0f};
  r.table[5] = {0.0f, 3.0f, 0.0f, 9.0f, 0.0f};
  const PlotData d = plotData(r.echo, r.table, r.index, std::nullopt);
  ASSERT_EQ(d.smoothed.size(), 1u);
  EXPECT_EQ(d.smoothed[0].size(), 4u);
  EXPECT_FALSE(d.rangeFromConsole);
}

TEST(PlotData, WithoutTheListingLeavesOutThePointsTheReconstructionNeverTouches) {
  const RunRecords r = sixSamples();
  const PlotData d = plotData(r.echo, r.table, r.index, std::nullopt);
  // Points 12 to 14 of 11 to 16: not nn1, nn2 - 1 and nn2.
  ASSERT_EQ(d.reconstructed.size(), 3u);
  EXPECT_DOUBLE_EQ(d.reconstructed.back().second, 0.1f * 14);
  EXPECT_EQ(d.model.size(), 6u);
}

TEST(ConsoleListing, IsTheLastValuesListedAfterTheRangeQuestion) {
  // A terminal capture lists the echoed answers 3 and 7 before the range's
  // three values.
  runfiles::ConsoleCapture capture;
  capture.smoothed = {3.0f, 7.0f, 0.05f, 0.06f, -0.07f};
  capture.reconstruction = {{30.6f, 9.4f, 0.06f}};
  const ConsoleListing listing = consoleListing(capture, "console.txt", 3);
  EXPECT_EQ(listing.smoothed, (std::vector<float>{0.05f, 0.06f, -0.07f}));
  ASSERT_EQ(listing.reconstructed.size(), 1u);
  EXPECT_EQ(listing.reconstructed[0].deltaN1000, 9.4f);
  try {
    consoleListing(capture, "log", 6);
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "log: lists 5 smoothed values after the range question, indy.dat has 6 points: not the console "
              "output of this run");
  }
}

TEST(PlotData, RefusesRecordsOfDifferentRuns) {
  RunRecords r = sixSamples();
  r.table.pop_back();
  EXPECT_THROW(plotData(r.echo, r.table, r.index, std::nullopt), InputError);
}

}  // namespace
}  // namespace wgindex::plot
