#include "tools/plot/plot_data.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wgindex::plot {
namespace {

// Samples at 1, 2, ..., 6 um; the smoothing's grid at 1.2, 1.4, ... (a fifth
// of the spacing): splin.dat holds its first six points, the fitted range is
// points 11 to 16 (3.2 to 4.2 um).
RunRecords sixSamples() {
  RunRecords r;
  for (int i = 1; i <= 6; ++i) {
    r.echo.push_back({static_cast<float>(i), 0.25f * i * i});
    r.table.push_back({1.0f + 0.2f * i, 0.5f * i, 0.1f * i, 0.25f * i * i, 0.01f * i * i});
  }
  ConsoleListing listing;
  for (int k = 11; k <= 16; ++k) {
    r.index.push_back({1.0f + 0.2f * k, 0.1f * k, 1.0f});
    listing.smoothed.push_back(0.1f * k);
  }
  for (int k = 12; k <= 14; ++k) listing.reconstructed.push_back({1.0f + 0.2f * k, 0.1f * k, 0.1f * k});
  r.listing = listing;
  return r;
}

RunRecords withoutListing(RunRecords r) {
  r.listing.reset();
  return r;
}

// The range moved onto grid points 4 to 9, of which splin.dat holds 4 to 6;
// the listing's values are all -1.
RunRecords rangeOverTheTable() {
  RunRecords r = sixSamples();
  r.index.clear();
  r.listing->smoothed.clear();
  for (int k = 4; k <= 9; ++k) {
    r.index.push_back({1.0f + 0.2f * k, 0.0f, 0.0f});
    r.listing->smoothed.push_back(-1.0f);
  }
  return r;
}

std::vector<double> positions(const Curve& c) {
  std::vector<double> u;
  for (const auto& p : c) u.push_back(p.first);
  return u;
}

TEST(PlotData, ShowsEachSampleAtItsPositionInThePicturesCoordinateWithTheAmplitudeSmoothed) {
  const PlotData d = plotData(sixSamples(), 2.5);
  ASSERT_EQ(d.measured.size(), 6u);
  EXPECT_DOUBLE_EQ(d.measured[2].first, 3.0 + 2.5);
  EXPECT_DOUBLE_EQ(d.measured[2].second, 1.5);  // column 2, not the intensity as read
  EXPECT_DOUBLE_EQ(d.rangeFrom, 1.0f + 0.2f * 11 + 2.5);
  EXPECT_DOUBLE_EQ(d.rangeTo, 1.0f + 0.2f * 16 + 2.5);
  EXPECT_DOUBLE_EQ(d.model.front().first, d.rangeFrom);
  EXPECT_DOUBLE_EQ(d.reconstructed.front().first, 1.0f + 0.2f * 12 + 2.5);
}

// splin.dat's six rows are the first six of a grid that goes on to 6 um: a
// piece that ends at 2.2 um for no reason of the profile's.
TEST(PlotData, DrawsNoPieceOfAGridFinerThanTheSamples) {
  const PlotData d = plotData(sixSamples(), 0.0);
  ASSERT_EQ(d.smoothed.size(), 1u);
  EXPECT_EQ(positions(d.smoothed[0]), positions(d.model));
  EXPECT_DOUBLE_EQ(d.smoothed[0].back().second, 0.1f * 16);
  EXPECT_TRUE(d.smoothedFromConsole);
  // Exactly the points that the console lists as reconstructed.
  ASSERT_EQ(d.reconstructed.size(), 3u);
  // Without the listing nothing of the range is known.
  EXPECT_TRUE(plotData(withoutListing(sixSamples()), 0.0).smoothed.empty());
}

// A grid of four points, coarser than the samples: splin.dat holds all of it,
// its last two rows past it.
TEST(PlotData, DrawsTheWholeGridWhenSplinDatHoldsIt) {
  RunRecords r = withoutListing(sixSamples());
  r.table[4] = {0.0f, 2.5f, 0.0f, 6.25f, 0.0f};
  r.table[5] = {0.0f, 3.0f, 0.0f, 9.0f, 0.0f};
  const PlotData d = plotData(r, 0.0);
  ASSERT_EQ(d.smoothed.size(), 1u);
  EXPECT_EQ(positions(d.smoothed[0]), (std::vector<double>{1.0f + 0.2f, 1.0f + 0.4f, 1.0f + 0.6f, 1.0f + 0.8f}));
  EXPECT_FALSE(d.smoothedFromConsole);
  // With the listing, the range beside it after a gap.
  r.listing = sixSamples().listing;
  const PlotData both = plotData(r, 0.0);
  ASSERT_EQ(both.smoothed.size(), 2u);
  EXPECT_EQ(positions(both.smoothed[1]), positions(both.model));
}

TEST(PlotData, PrefersTheListingWhereTheTableHasTheSamePoint) {
  const PlotData d = plotData(rangeOverTheTable(), 0.0);
  // Points 4 to 9, all the listing's; the table's points 1 to 3 lie outside
  // the range, and its 4 to 6 give way.
  ASSERT_EQ(d.smoothed.size(), 1u);
  ASSERT_EQ(d.smoothed[0].size(), 6u);
  for (const auto& p : d.smoothed[0]) EXPECT_EQ(p.second, -1.0) << p.first;
  // Without the listing, the table's points within the range.
  const PlotData tabled = plotData(withoutListing(rangeOverTheTable()), 0.0);
  ASSERT_EQ(tabled.smoothed.size(), 1u);
  EXPECT_EQ(tabled.smoothed[0],
            (Curve{{1.0f + 0.2f * 4, 0.1f * 4}, {1.0f + 0.2f * 5, 0.1f * 5}, {1.0f + 0.2f * 6, 0.1f * 6}}));
}

// Grid points 14 to 16 lie past the grid: indy.dat writes them at 0.0, the
// listing lists 0 there, below the field threshold, so that the console does
// not list point 14 as reconstructed.
TEST(PlotData, DrawsNoPointPastTheGrid) {
  RunRecords r = sixSamples();
  for (std::size_t j = 3; j < 6; ++j) {
    r.index[j] = {0.0f, 5.0f, 0.3f};
    r.listing->smoothed[j] = 0.0f;
  }
  r.listing->reconstructed.pop_back();
  for (const RunRecords& run : {r, withoutListing(r)}) {
    const PlotData d = plotData(run, 1.0);
    EXPECT_EQ(d.pastTheGrid, 3u);
    EXPECT_DOUBLE_EQ(d.rangeTo, 1.0f + 0.2f * 13 + 1.0);
    ASSERT_EQ(d.model.size(), 3u);
    for (const Curve* c : {&d.model, &d.reconstructed}) {
      for (const auto& p : *c) EXPECT_TRUE(p.first >= d.rangeFrom && p.first <= d.rangeTo) << p.first;
    }
    for (const Curve& piece : d.smoothed) {
      for (const auto& p : piece) EXPECT_TRUE(p.first >= d.rangeFrom && p.first <= d.rangeTo) << p.first;
    }
  }
  // Without the listing the reconstructed points are 12 to 14 of indy.dat,
  // of which 14 lies past the grid.
  EXPECT_EQ(plotData(withoutListing(r), 0.0).reconstructed.size(), 2u);
  for (IndexRecord& record : r.index) record.x = 0.0f;
  try {
    plotData(r, 0.0);
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "indy.dat: no point of the range lies on the smoothing's grid (every position is 0.0): the run "
              "reconstructed nothing");
  }
}

TEST(PlotData, WithoutTheListingLeavesOutThePointsTheReconstructionNeverTouches) {
  const PlotData d = plotData(withoutListing(sixSamples()), 0.0);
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
  EXPECT_THROW(plotData(r, 0.0), InputError);
}

}  // namespace
}  // namespace wgindex::plot
