// The record files a run writes, read back: splin.dat by its columns,
// dfiel.dat and indy.dat by the free-form reader, and what each refuses.

#include "runfiles/run_records.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace wgindex::runfiles {
namespace {

// In the first row "-1234.567890" fills its twelve columns and follows .600000 without a blank, so
// splitting at spaces would join the two. Only a cut at columns 12, 24, 36 and 48 gives the five
// fields.
TEST(ReconstructionTable, CutsItsFieldsByPositionWithAsterisksForNoValue) {
  // Fields of twelve columns that touch when a value fills its field, and
  // asterisks for one too wide; an empty line between the rows.
  const std::vector<TableRow> rows = readReconstructionTable(
      "     .600000-1234.567890     .084966************     .007219\r\n"
      "\r\n"
      "     .000000     .085131     .000000     .007247     .000000\r\n");
  // Two rows from three lines: the empty one adds no row. The assertion also guards the indexing
  // below.
  ASSERT_EQ(rows.size(), 2u);
  // The expected values are float literals compared exactly, so each field has to be read to the
  // same 32-bit value that its decimal text gives.
  EXPECT_EQ(rows[0].xSmooth, 0.6f);
  EXPECT_EQ(rows[0].yMeas, -1234.56789f);
  EXPECT_EQ(rows[0].ySmooth, 0.084966f);
  // Twelve asterisks leave the field without a value, and the row is still accepted with the field
  // after them read normally.
  EXPECT_FALSE(rows[0].yRaw.has_value());
  EXPECT_EQ(rows[0].intensity, 0.007219f);
  EXPECT_EQ(rows[1].xSmooth, 0.0f);
  EXPECT_EQ(rows[1].yRaw, 0.007247f);
}

// Here values are separated by blanks, so their columns do not matter: the second echo line holds
// its sample as ".5" after a single space. Fixed and exponent notation may be mixed within a line.
TEST(FreeFormRecords, ReadEveryValueAsTheProgramsReaderDoesAndSkipEmptyLines) {
  // The run writes CR LF and never an empty line; LF ends and empty or blank
  // lines (an editor's) read alike.
  const std::vector<IndexRecord> index = readIndexProfile(
      "       15.679990    0.000000E+00        4.740828\r\n"
      "\n"
      "   \t \r\n"
      "       15.719990       -4.292705    4.806465E-01\n");
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[0].x, 15.67999f);
  EXPECT_EQ(index[0].deltaN1000, 0.0f);
  EXPECT_EQ(index[0].model1000, 4.740828f);
  EXPECT_EQ(index[1].deltaN1000, -4.292705f);
  EXPECT_EQ(index[1].model1000, 0.4806465f);

  const std::vector<EchoRecord> echo = readProfileEcho("    2.000000E-01    1.598352E-29\r\n      38.800000 .5\r\n");
  ASSERT_EQ(echo.size(), 2u);
  EXPECT_EQ(echo[0].x, 0.2f);
  EXPECT_EQ(echo[0].sample, 1.598352E-29f);
  EXPECT_EQ(echo[1].x, 38.8f);
  EXPECT_EQ(echo[1].sample, 0.5f);
}

// One refused input: the reader to call, the text it gets and the whole message expected. The
// readers return different row types, so they are held behind one signature that drops the result.
struct Refused {
  const char* name;
  std::function<void(const std::string&)> read;
  std::string text;
  std::string message;
};

class RefusedRecords : public ::testing::TestWithParam<Refused> {};

// The message is compared whole, so a changed wording, line number or quoted text fails the case.
// Only an InputError counts as a refusal.
TEST_P(RefusedRecords, AreNamedWithFileLineAndWhatWasFound) {
  const Refused& c = GetParam();
  try {
    c.read(c.text);
    // FAIL leaves the test body at once, which is enough because each case runs as its own test.
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

const auto ECHO = [](const std::string& t) { readProfileEcho(t); };
const auto TABLE = [](const std::string& t) { readReconstructionTable(t); };
const auto INDEX = [](const std::string& t) { readIndexProfile(t); };

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRecords,
    ::testing::Values(
        Refused{"EchoWithOneValue", ECHO, "    5.000000E-01    6.440920E-03\r\n        1.000000\r\n",
                "dfiel.dat line 2: expected 2 numbers (position and sample), found '        1.000000'"},
        Refused{"EmptyEcho", ECHO, "", "dfiel.dat holds no samples"},
        // A record is its line: the third value may not come from the next.
        Refused{"IndexCutShort", INDEX, "       30.500080    0.000000E+00\r\n       30.600080\r\n",
                "indy.dat line 1: expected 3 numbers (position, index difference and model), found '       "
                "30.500080    0.000000E+00'"},
        Refused{"IndexWithAFourthValue", INDEX, "   1.0   2.0   3.0\r\n   1.0   2.0   3.0   4.0\r\n",
                "indy.dat line 2: expected 3 numbers (position, index difference and model), found '   1.0   2.0   "
                "3.0   4.0'"},
        Refused{"IndexWithText", INDEX, "\r\n       30.500080    0.000000E+00    2.479906E-06\nStop\n",
                "indy.dat line 3: expected 3 numbers (position, index difference and model), found 'Stop'"},
        Refused{"IndexWithAsterisks", INDEX, "   1.0   **********   3.0\r\n",
                "indy.dat line 1: expected 3 numbers (position, index difference and model), found '   1.0   "
                "**********   3.0'"},
        Refused{"IndexOfOnlyEmptyLines", INDEX, "\r\n\r\n",
                "indy.dat holds no points: the run ended before its result"},
        Refused{"ShortTableRow", TABLE, "     .600000     .080255\r\n",
                "splin.dat line 1: expected five fields of twelve columns, found 24 columns"},
        Refused{"TableFieldNotANumber", TABLE, "     .600000     .080255     .084966     .0x6441     .007219\n",
                "splin.dat line 1: the field '     .0x6441' is not a number"},
        Refused{"TableFieldOfTwoValues", TABLE, "     .600000     .080255     .084966     1.0 2.0     .007219\n",
                "splin.dat line 1: the field '     1.0 2.0' is not a number"},
        Refused{"EmptyTable", TABLE, "", "splin.dat holds no rows"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wgindex::runfiles
