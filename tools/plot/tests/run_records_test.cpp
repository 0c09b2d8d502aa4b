/*
 * Checks how the text of a run's records is turned into numbers and which text is refused. Small
 * samples of dfiel.dat, splin.dat, indy.dat and the console output are given as strings, so no run
 * is needed. Good text is compared field by field; malformed text must throw an InputError whose
 * message names the file and, where there is one, the line.
 */
#include "tools/plot/run_records.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wgindex::plot {
namespace {

TEST(ReconstructionTable, SplitsItsFieldsByPositionNotByBlanks) {
  // Two rows as the program writes them: fields of twelve columns that touch
  // when a value fills its field, and asterisks for one too wide.
  const std::string text =
      "     .600000-1234.567890     .084966************     .007219\r\n"
      "     .000000     .085131     .000000     .007247     .000000\r\n";
  const std::vector<TableRow> rows = readReconstructionTable(text);
  ASSERT_EQ(rows.size(), 2u);
  // The expected values are float literals because the fields are read in single precision: 0.6f
  // and 0.6 differ as doubles.
  EXPECT_DOUBLE_EQ(*rows[0].xSmooth, 0.6f);
  EXPECT_DOUBLE_EQ(*rows[0].yMeas, -1234.56789f);
  EXPECT_DOUBLE_EQ(*rows[0].ySmooth, 0.084966f);
  // The fourth field is all asterisks, so it has no value, yet the row is still accepted.
  EXPECT_FALSE(rows[0].yRaw.has_value());
  EXPECT_DOUBLE_EQ(*rows[1].xSmooth, 0.0);
}

struct Malformed {
  const char* name;
  std::string text;
  std::string message;
};

class MalformedRecords : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedRecords, AreNamedWithFileAndLine) {
  const Malformed& c = GetParam();
  try {
    // The case's name selects the reader, and a name not listed here goes to
    // readReconstructionTable. The name is made a string first, since comparing two char pointers
    // would compare addresses.
    if (c.name == std::string("EchoWithOneNumber") || c.name == std::string("EmptyEcho")) {
      readProfileEcho(c.text);
    } else if (c.name == std::string("IndexWithText")) {
      readIndexProfile(c.text);
    } else {
      readReconstructionTable(c.text);
    }
    // Reached only when the reader threw nothing.
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// The messages quote the line without its line end, and the column count leaves it out too: two
// fields of twelve are 24 columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRecords,
    ::testing::Values(
        Malformed{"EchoWithOneNumber", "    5.000000E-01    6.440920E-03\r\n        1.000000\r\n",
                  "dfiel.dat line 2: expected 2 numbers (position and sample), found '        1.000000'"},
        Malformed{"EmptyEcho", "", "dfiel.dat holds no samples"},
        Malformed{"IndexWithText", "       30.500080    0.000000E+00    2.479906E-06\nStop\n",
                  "indy.dat line 2: expected 3 numbers (position, index difference and model), found 'Stop'"},
        Malformed{"ShortTableRow", "     .600000     .080255\r\n",
                  "splin.dat line 1: expected five fields of twelve columns, found 24 columns"},
        Malformed{"TableFieldNotANumber", "     .600000     .080255     .084966     .0x6441     .007219\n",
                  "splin.dat line 1: the field '     .0x6441' is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleListing, IsTheValuesJustBeforeTheReconstructionLines) {
  // A terminal capture echoes the answers 3 and 7 after the question; the
  // listing is the five values before the first reconstruction line.
  const std::string console =
      "       1.000000    5.000000E-01\r\n"
      "give the limit of the range to be fitted,nn1<nn2\r\n"
      "3\r\n7\r\n"
      "   5.445153E-02\r\n   6.434089E-02\r\n  -7.160728E-02\r\n   7.553873E-02\r\n   7.000000E-02\r\n"
      "      30.600080        9.413295    6.434089E-02\r\n"
      "      30.700080       10.753930    1.000000E-05\r\n"
      "x( 1)=    .00000\r\n";
  // Seven numbers stand between the question and the first reconstruction line. The count of 5
  // keeps the last five, so the echoed 3 and 7 drop out.
  const ConsoleListing listing = readConsoleListing(console, "console.txt", 5);
  ASSERT_EQ(listing.smoothed.size(), 5u);
  EXPECT_DOUBLE_EQ(listing.smoothed[0], 5.445153E-02f);
  EXPECT_DOUBLE_EQ(listing.smoothed[2], -7.160728E-02f);
  ASSERT_EQ(listing.reconstructed.size(), 2u);
  EXPECT_DOUBLE_EQ(listing.reconstructed[1].x, 30.70008f);
  EXPECT_DOUBLE_EQ(listing.reconstructed[1].deltaN, 10.75393f);
}

TEST(ConsoleListing, RefusesACaptureOfAnotherRun) {
  // Two ways to fail: here the range question is missing altogether, while the text below has it
  // but lists one value where three are needed.
  EXPECT_THROW(readConsoleListing("the parameter s value\n", "console.txt", 5), InputError);
  try {
    readConsoleListing("give the limit of the range to be fitted,nn1<nn2\n   5.4E-02\n", "log", 3);
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "log: lists 1 smoothed values after the range question, indy.dat has 3 points: not the console "
              "output of this run");
  }
}

}  // namespace
}  // namespace wgindex::plot
