// What prepare.json tells the picture, and the axes' labels that follow.

#include "tools/plot/prepared_run.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tools/tool_errors.hpp"

namespace wgindex::plot {
namespace {

// The keys the picture reads, in a record of wgindex-prepare's layout, with
// the same key names in other objects to be passed over.
std::string record(const std::string& kind, const std::string& surface) {
  // surface goes in without quotes, so "null" becomes a JSON null and "8.8" a number, while kind
  // becomes a string. The offsets 99 and 6.555 differ from -2.25, so a reader that took either of
  // them would fail the tests.
  return "{\n  \"source\": \"frame\",\n  \"source_kind\": \"" + kind +
         "\",\n  \"background\": {\"value\": 19.5, \"offset_um\": 99},\n"
         "  \"positions\": {\"offset_um\": 6.555, \"surface_um\": " +
         surface + ", \"reported_offset_um\": -2.25},\n  \"run\": {\"samples\": 243, \"dx_um\": 0.08625}\n}\n";
}

// Sets just the two fields that the tests match against the record's run.samples and run.dx_um.
runfiles::RunDescription xdat(int32_t npts, float dx) {
  runfiles::RunDescription d;
  d.npts = npts;
  d.dx = dx;
  return d;
}

// The step is a decimal in the record and a float in xdat. 0.08625 has no exact binary form, so
// the match has to allow for float rounding. -2.25 is exact in binary, which lets the offset be
// compared with plain equality. substr(1) cuts the record's opening brace so that a format key can
// be put in front.
TEST(PreparedRun, ReadsTheReportedOffsetTheSurfaceAndWhetherTheSamplesAreCounts) {
  const PreparedRun camera = readPreparedRun(record("tiff", "null"), xdat(243, 0.08625f));
  EXPECT_EQ(camera.offset, -2.25);
  EXPECT_FALSE(camera.fromSurface);
  EXPECT_TRUE(camera.cameraCounts);
  const PreparedRun table = readPreparedRun(record("table", "8.8"), xdat(243, 0.08625f));
  EXPECT_TRUE(table.fromSurface);
  EXPECT_FALSE(table.cameraCounts);
  EXPECT_TRUE(readPreparedRun(record("png", "null"), xdat(243, 0.08625f)).cameraCounts);
  // The records above are from before records carried a format; one in
  // this build's is read alike.
  EXPECT_EQ(readPreparedRun("{\"format\": \"wgindex prepare.json 2.0\"," + record("tiff", "null").substr(1),
                            xdat(243, 0.08625f))
                .offset,
            -2.25);
}

TEST(PreparedRun, RefusesARecordOfAnotherRunOrWithoutTheKeysItNeeds) {
  const struct {
    std::string json;
    runfiles::RunDescription run;
    std::string message;
  } cases[] = {
      {record("tiff", "null"), xdat(242, 0.08625f),
       "prepare.json: records a run of 243 samples at 0.08625 um, but xdat holds 242 at 0.08625 um: it is not this "
       "run's record"},
      {record("tiff", "null"), xdat(243, 0.0863f),
       "prepare.json: records a run of 243 samples at 0.08625 um, but xdat holds 243 at 0.0863 um: it is not this "
       "run's record"},
      {"{\"run\": {\"samples\": 243, \"dx_um\": 0.08625}, \"positions\": {\"offset_um\": 1}}", xdat(243, 0.08625f),
       "prepare.json: has no positions.reported_offset_um"},
      {"{\"run\": {\"samples\": \"243\", \"dx_um\": 0.08625}}", xdat(243, 0.08625f),
       "prepare.json: run.samples is not a number"},
      {"{\"format\": \"wgindex prepare.json 3.1\"," + record("tiff", "null").substr(1), xdat(243, 0.08625f),
       "prepare.json: format version 3.1 is not one this build reads (prepare.json versions 1 to 2): it was written "
       "by another version of wgindex's tools"},
  };
  for (const auto& c : cases) {
    try {
      readPreparedRun(c.json, c.run);
      // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const tools::InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The braces fill offset, fromSurface and cameraCounts in that order. The offset of 1.0 appears in
// no label.
TEST(PreparedRun, LabelsThePositionByItsCoordinateAndTheAmplitudeByTheUnitTheRecordsGive) {
  const PreparedRun camera{1.0, false, true};
  const PreparedRun fromSurface{1.0, true, true};
  const PreparedRun table{1.0, false, false};
  EXPECT_EQ(positionLabel(std::nullopt), "wgindex's x [µm]");
  EXPECT_EQ(positionLabel(camera), "position in the measurement [µm]");
  EXPECT_EQ(positionLabel(fromSurface), "position in the measurement, from the surface [µm]");

  // The square root in the unit follows from the amplitude being the root of an intensity: 100
  // counts give 10 √counts. Counts are named only when the record says camera and the data kind is
  // known; otherwise the unit stays arbitrary.
  const struct {
    std::optional<PreparedRun> prepared;
    std::optional<int32_t> dataKind;
    const char* label;
  } cases[] = {
      {camera, 1, "field amplitude [√counts]"},          // intensities: their square roots
      {camera, 0, "field amplitude [counts]"},           // read as field amplitudes
      {camera, 2, "field amplitude [counts]"},           // any answer but 1 means fields
      {camera, std::nullopt, "field amplitude [arbitrary units]"},  // no answers.txt
      {table, 1, "field amplitude [arbitrary units]"},   // a table's own units
      {std::nullopt, 1, "field amplitude [arbitrary units]"},
  };
  for (const auto& c : cases) EXPECT_EQ(amplitudeLabel(c.prepared, c.dataKind), c.label) << c.label;
}

}  // namespace
}  // namespace wgindex::plot
