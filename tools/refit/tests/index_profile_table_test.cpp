// The rows of profile.csv from a run's records, its console listing and the
// calibration's copies, on a small hand-made run; and the offset read from a
// prepared run's record.

#include "tools/refit/index_profile_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/refit/input_error.hpp"
#include "tools/refit/prepared_offset.hpp"

namespace wgindex::refit {
namespace {

using runfiles::IndexRecord;

constexpr double N_SUB = 1.5;
constexpr double NEFF = 1.5023;
const double RHO = std::pow(2.0 * std::numbers::pi / 6.28, 2);

// The relation delta = rho (n^2 - neff^2) / (2 nSub) solved for n.
double indexOf(double delta, double neff) { return std::sqrt(neff * neff + 2.0 * N_SUB * delta / RHO); }

// Point 1.0 and the last two are the range's ends (0.0); 1.5 lies below the
// field threshold (a bare second difference, not listed); 3.0's negative
// field was replaced by 1e-5. The listed fields peak at 0.8 (point 2.5).
ProfileRequest request() {
  ProfileRequest r;
  r.records = {{1.0f, 0.0f, 0.0f},  {1.5f, 3.0e-4f, 0.0f}, {2.0f, -1.5f, 0.0f}, {2.5f, 4.0f, 0.0f},
               {3.0f, 800.0f, 0.0f}, {3.5f, 0.0f, 0.0f},   {4.0f, 0.0f, 0.0f}};
  r.log.reconstruction = {{2.0f, -1.5f, 0.079f}, {2.5f, 4.0f, 0.8f}, {3.0f, 800.0f, 1.0e-5f}};
  r.logName = "console.txt";
  r.nSub = N_SUB;
  r.neff = NEFF;
  r.xOffset = 10.0;
  return r;
}

TEST(IndexProfileTable, HoldsEveryRecordWithItsPositionIndexAndTrust) {
  const IndexProfileTable t = indexProfileTable(request());
  ASSERT_EQ(t.rows.size(), 7u);
  for (std::size_t j = 0; j < 7; ++j) {
    EXPECT_DOUBLE_EQ(t.rows[j].x, request().records[j].x + 10.0) << j;
    EXPECT_DOUBLE_EQ(t.rows[j].xProgram, request().records[j].x) << j;
  }
  EXPECT_DOUBLE_EQ(t.rows[3].delta, 4.0f / 1000.0);
  // n only where the program computed the point: 2.0 and 2.5.
  for (const std::size_t j : {0u, 1u, 4u, 5u, 6u}) EXPECT_FALSE(t.rows[j].n.has_value()) << j;
  EXPECT_NEAR(*t.rows[2].n, indexOf(-1.5e-3, NEFF), 1e-13);
  EXPECT_NEAR(*t.rows[3].n, indexOf(4.0e-3, NEFF), 1e-13);
  // Trusted: computed, with a field of at least 0.1 of the peak 0.8 (0.079 is not).
  for (std::size_t j = 0; j < 7; ++j) EXPECT_EQ(t.rows[j].trusted, j == 3) << j;
  EXPECT_EQ(t.trusted, 1);
  // No copies, no band.
  EXPECT_EQ(t.banded, 0);
}

// Copies with 1000 delta at the records given, none elsewhere.
CopyCurve copy(std::initializer_list<std::pair<std::size_t, double>> values) {
  CopyCurve c;
  c.delta1000.assign(7, std::nullopt);
  for (const auto& [j, v] : values) c.delta1000[j] = v;
  return c;
}

TEST(IndexProfileTable, BandsAreTheCopiesRootMeanSquareMissOfTheirGuide) {
  ProfileRequest r = request();
  // The copies' guide: dn 0.01, w 2 um, centre 2.5 um, buried, with the neff
  // 1.5025 the request gives for it (the table solves no mode).
  r.copiesGuide = {N_SUB, 0.01, 2.0, 2.5, false};
  r.copiesNeff = 1.5025;
  const double guideIndex = N_SUB + 0.01;  // at its centre, 2.5
  // Three copies at 2.5 (1000 delta), one at 2.0: too few for a band there.
  r.copies = {copy({{2, 1.0}, {3, 3.0}}), copy({{3, 4.5}}), copy({{3, 5.0}})};
  double squares = 0.0, deltaSquares = 0.0;
  const double idealDelta = RHO * (guideIndex * guideIndex - 1.5025 * 1.5025) / (2.0 * N_SUB);
  for (const double d : {3.0, 4.5, 5.0}) {
    squares += std::pow(indexOf(d / 1000.0, 1.5025) - guideIndex, 2);
    deltaSquares += std::pow(d / 1000.0 - idealDelta, 2);
  }
  const double band = std::sqrt(squares / 3.0);

  IndexProfileTable t = indexProfileTable(r);
  EXPECT_FALSE(t.rows[2].nSigma.has_value());
  EXPECT_FALSE(t.rows[2].deltaSigma.has_value());
  ASSERT_TRUE(t.rows[3].nSigma.has_value() && t.rows[3].deltaSigma.has_value());
  EXPECT_NEAR(*t.rows[3].nSigma, band, 1e-12);
  EXPECT_NEAR(*t.rows[3].deltaSigma, std::sqrt(deltaSquares / 3.0), 1e-12);
  EXPECT_EQ(t.banded, 1);

  // An estimated neff adds its share, dn/dneff = neff / n times its sigma;
  // delta's band has no level to carry.
  r.neffSigma = 2e-4;
  t = indexProfileTable(r);
  const double share = NEFF / indexOf(4.0e-3, NEFF) * 2e-4;
  EXPECT_NEAR(*t.rows[3].nSigma, std::sqrt(band * band + share * share), 1e-12);
  EXPECT_NEAR(*t.rows[3].deltaSigma, std::sqrt(deltaSquares / 3.0), 1e-12);

  // Without a level, n and its band are empty in every row; delta keeps its band.
  r.neff.reset();
  t = indexProfileTable(r);
  for (const runfiles::ProfileRow& row : t.rows) EXPECT_FALSE(row.n || row.nSigma);
  EXPECT_NEAR(*t.rows[3].deltaSigma, std::sqrt(deltaSquares / 3.0), 1e-12);
}

TEST(IndexProfileTable, RefusesAConsoleOfAnotherRun) {
  ProfileRequest r = request();
  r.log.reconstruction[1].deltaN1000 = 4.5f;
  EXPECT_THROW(indexProfileTable(r), InputError);
}

TEST(PreparedOffset, IsTheRecordsReportedOffsetWhenTheRecordIsThisRuns) {
  const std::string json =
      "{\n  \"positions\": {\n    \"offset_um\": 9.6,\n    \"reported_offset_um\": -2.25\n  },\n"
      "  \"run\": {\n    \"samples\": 102,\n    \"dx_um\": 0.2\n  }\n}\n";
  runfiles::RunDescription xdat;
  xdat.npts = 102;
  xdat.dx = 0.2f;
  EXPECT_EQ(preparedOffset(json, xdat), -2.25);
  xdat.npts = 103;
  try {
    preparedOffset(json, xdat);
    FAIL() << "another run's record was taken";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "prepare.json: records a run of 102 samples at 0.2 um, but xdat holds 103 at 0.2 um: it is not this "
              "run's record");
  }
  xdat.npts = 102;
  try {
    preparedOffset("{\"run\": {\"samples\": 102, \"dx_um\": 0.2}}", xdat);
    FAIL() << "a record without positions was taken";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), "prepare.json: has no positions");
  }
}

}  // namespace
}  // namespace wgindex::refit
