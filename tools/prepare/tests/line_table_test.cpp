// Line scans exported as tables: separators, decimal marks, line ends,
// headers, columns, row numbers, position units, spacing, bad rows, and
// binning of a long scan.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "tests/support/run_program.hpp"
#include "tools/prepare/line_table.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/test_images.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;

// 300 samples from x = 10 um in steps of 0.2 um: 5 + 1000 exp(-((x - 40) / 3)^2).
constexpr int32_t ROWS = 300;
// The rows run from 10 um to 69.8 um, with the peak at 40 um on row 150. At both ends the Gaussian
// has fallen to 1000 * exp(-100) or nearly so, far below the digits written, so the tails read as
// exactly 5. That is what lets a test ask for the background with no tolerance.
constexpr double FIRST = 10.0, STEP = 0.2, BACKGROUND = 5.0;

double positionOf(int32_t k) { return FIRST + STEP * k; }
double intensityOf(int32_t k) { return BACKGROUND + 1000.0 * testing::gaussian(positionOf(k), 40.0, 3.0); }

// Ten significant digits are what a table holds, so an expected intensity has to be passed through
// this text and back before it is compared exactly. The %g form also drops trailing zeros and
// rounding residue: 10.0 is written as "10", which is how a refusal message quotes it. The longest
// such text, with sign, point and a three-digit exponent, fits well within the 32 characters.
std::string numberText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// One row per sample, made by `row`, after the `head` lines.
std::string table(const std::string& head, const std::function<std::string(int32_t)>& row, int32_t rows = ROWS) {
  // Nothing is added between the pieces: `head` and each result of `row` bring their own line
  // ends. A test can therefore write CR LF, put a comment in the place of a sample, or pass an
  // empty head for a table without a header.
  std::string text = head;
  for (int32_t k = 0; k < rows; ++k) text += row(k);
  return text;
}

// The returned path is needed beyond opening the file, because the refusals are compared as whole
// messages and those begin with the file's path.
fs::path writeTable(const std::string& text, const char* name = "scan.csv") {
  const fs::path file = wgindex::testing::makeScratchDirectory() / name;
  wgindex::testing::writeFile(file, text);
  return file;
}

// Everything but the source keeps its default, under which the background is found and subtracted;
// that is why the comparisons take BACKGROUND off, and why the long scan, which compares plain
// means, switches it off.
PrepareOptions tableOptions(const fs::path& file) {
  PrepareOptions o;
  o.source = file;
  return o;
}

// Every delivered sample against the table's row at its position, as written.
void expectScan(const PreparedLine& line) {
  // An empty line would pass the loop below without one comparison. A failed ASSERT here leaves
  // only this helper, not the test that called it, so checks placed after the call still run.
  ASSERT_FALSE(line.samples.empty());
  EXPECT_NEAR(line.record.positions.dx, STEP, 1e-12);
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    // The row is found back from the position alone: a sample at 40 um gives (40 - 10) / 0.2 =
    // 150. It must come out whole but for rounding, since a sample between two rows would have no
    // single written value to be compared with.
    const double k = (measurementPosition(line, i) - FIRST) / STEP;
    ASSERT_NEAR(k, std::round(k), 1e-9) << "sample " << i;
    // The comparison is exact, so the order of rounding matters: the text is read as a double, 5
    // is subtracted in double, and only the difference is rounded to float. On row 150 that is
    // 1005 - 5 = 1000.
    const double written = std::stod(numberText(intensityOf(static_cast<int32_t>(std::lround(k)))));
    EXPECT_EQ(line.samples[static_cast<std::size_t>(i - 1)], static_cast<float>(written - BACKGROUND)) << "sample " << i;
  }
}

TEST(Table, CsvWithAHeaderHasItsColumnsChosenByName) {
  // The constant column "dark" is numeric and stands second, so it would be taken for the
  // intensity if the chosen name were not honoured. The quotes and the blanks after the commas
  // must not become part of the names or the numbers.
  const fs::path file = writeTable(table("\"x_um\", \"dark\", \"counts\"\r\n", [](int32_t k) {
    return numberText(positionOf(k)) + ", 3, " + numberText(intensityOf(k)) + "\r\n";
  }));
  PrepareOptions o = tableOptions(file);
  // Only the intensity is chosen; the position is left to the reader, which is expected to settle
  // on column 1.
  o.intensityColumn = "COUNTS";  // matched ignoring case
  const PreparedLine line = prepareLine(o);
  const TableFacts& facts = *line.record.table;
  EXPECT_TRUE(facts.header);
  EXPECT_EQ(facts.separator, TableSeparator::Comma);
  EXPECT_EQ(facts.lineEnds, LineEnds::CrLf);
  EXPECT_EQ(facts.rows, ROWS);
  EXPECT_EQ(facts.positionColumn, 1);
  EXPECT_EQ(facts.positionName, "x_um");
  EXPECT_EQ(facts.intensityColumn, 3);
  EXPECT_EQ(facts.intensityName, "counts");
  // This is the 1 % that the refusals of unevenly spaced rows quote.
  EXPECT_EQ(facts.spacingTolerance, 0.01);
  EXPECT_EQ(line.record.background.value, BACKGROUND);
  EXPECT_EQ(line.record.saturation.source, RangeTopSource::None);
  expectScan(line);
}

TEST(Table, OfBlanksWithoutAHeaderHasItsColumnsChosenByNumber) {
  // Each row mixes two leading blanks, a tab and a run of three blanks. Columns 2 and 3 are the
  // position and the intensity only if a run counts as one separator and the leading blanks make
  // no empty field. The comment and the empty line ahead of the rows must not be taken for a
  // header.
  const fs::path file = writeTable(table("# exported line scan\n\n", [](int32_t k) {
    return "  " + std::to_string(k) + "\t" + numberText(positionOf(k)) + "   " + numberText(intensityOf(k)) + "\n";
  }), "scan.txt");
  PrepareOptions o = tableOptions(file);
  o.positionColumn = "2";
  o.intensityColumn = "3";
  const PreparedLine line = prepareLine(o);
  EXPECT_FALSE(line.record.table->header);
  EXPECT_EQ(line.record.table->separator, TableSeparator::Blanks);
  // Without a header there is no name to record, though the column was chosen.
  EXPECT_EQ(line.record.table->positionName, "");
  expectScan(line);
}

TEST(Table, WithoutAChoiceTakesTheFirstTwoNumericColumns) {
  // Column 1 holds texts such as "p0" and is passed over, which leaves three numeric columns. The
  // first two, x and I, are taken in that order and "dark" is left aside.
  const fs::path file = writeTable(table("label,x,I,dark\n", [](int32_t k) {
    return "p" + std::to_string(k) + "," + numberText(positionOf(k)) + "," + numberText(intensityOf(k)) + ",3\n";
  }));
  const PreparedLine line = prepareLine(tableOptions(file));
  EXPECT_EQ(line.record.table->positionColumn, 2);
  EXPECT_EQ(line.record.table->intensityColumn, 3);
  expectScan(line);
}

// A CSV table of the scan with one row changed; the refusal names the file's line.
struct BadTable {
  const char* name;
  // Called for every k from 0 to ROWS - 1, so a case returns goodRow(k) for all rows but the one
  // it spoils, or builds every row anew when the whole column is at fault.
  std::function<std::string(int32_t k)> row;  // as the good row unless changed
  // Left empty, the reader chooses the columns itself; the cases about a column's name set it.
  std::optional<std::string> intensityColumn;
  std::string message;                        // after "<file>"
  // Placed last with a default so that most cases can leave it out. An empty head makes a table
  // without a header, whose row k then lies on line k + 1.
  std::string head = "x_um,counts\n";
};

// GoogleTest finds this overload by the argument's type and prints the case's name in a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const BadTable& c, std::ostream* out) { *out << c.name; }

std::string goodRow(int32_t k) { return numberText(positionOf(k)) + "," + numberText(intensityOf(k)) + "\n"; }

class BadTables : public ::testing::TestWithParam<BadTable> {};

TEST_P(BadTables, AreRefusedNamingTheLineAndWhatIsWrong) {
  const BadTable& c = GetParam();
  const fs::path file = writeTable(table(c.head, c.row));
  PrepareOptions o = tableOptions(file);
  o.intensityColumn = c.intensityColumn;
  // The whole message is compared, path included, so a changed word or a line number off by one
  // fails. An exception that is not an InputError is not caught here and fails the test through
  // GoogleTest's own handler.
  try {
    prepareLine(o);
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), file.string() + c.message);
  }
}

// Row k lies on line k + 2 of the file, after the header.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadTables,
    ::testing::Values(
        BadTable{"OneRowOffItsPlace",
                 [](int32_t k) { return k == 7 ? "11.45," + numberText(intensityOf(k)) + "\n" : goodRow(k); },
                 std::nullopt,
                 " line 9: the position 11.45 lies 0.25 um after line 8's; the samples must be equally spaced "
                 "(the mean step is 0.2 um, a step may differ from it by 1 %)"},
        BadTable{"ASampleMissing",
                 [](int32_t k) { return k == 100 ? std::string("# dropped\n") : goodRow(k); }, std::nullopt,
                 // 59.8 um over 298 steps
                 " line 103: the position 30.2 lies 0.4 um after line 101's; the samples must be equally spaced "
                 "(the mean step is 0.200671 um, a step may differ from it by 1 %)"},
        BadTable{"NotANumber", [](int32_t k) { return k == 3 ? numberText(positionOf(k)) + ",n/a\n" : goodRow(k); },
                 std::nullopt,
                 " line 5: 'n/a' in column 2 (intensity) is not a number; every row after the header needs numbers in "
                 "the columns chosen"},
        BadTable{"HalfANumber", [](int32_t k) { return k == 4 ? numberText(positionOf(k)) + ",12.5e\n" : goodRow(k); },
                 std::nullopt,
                 " line 6: '12.5e' in column 2 (intensity) is not a number; every row after the header needs numbers "
                 "in the columns chosen"},
        BadTable{"ShortRow", [](int32_t k) { return k == 4 ? numberText(positionOf(k)) + "\n" : goodRow(k); },
                 std::nullopt,
                 " line 6: 1 field (separated by commas), but the intensity is column 2; every row needs the columns "
                 "chosen"},
        BadTable{"PositionsDecrease",
                 [](int32_t k) { return numberText(positionOf(ROWS - 1 - k)) + "," + numberText(intensityOf(k)) + "\n"; },
                 std::nullopt,
                 ": the positions must increase (line 2 has 69.8, line 301 has 10); put the rows in the order of their "
                 "positions"},
        BadTable{"UnknownName", goodRow, std::string("power"),
                 ": no column is named 'power' (the header on line 1 names 'x_um', 'counts'); choose one of them with "
                 "--columns"},
        BadTable{"NameWithoutHeader", goodRow, std::string("counts"),
                 ": the intensity column is named 'counts', but the table has no header line; give its number", ""},
        BadTable{"OneNumericColumn", [](int32_t k) { return "p," + numberText(positionOf(k)) + "\n"; }, std::nullopt,
                 " line 2: fewer than two numeric columns; choose the position and intensity columns with --columns X,I",
                 "a,b\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Table, AtAGivenSaturationLevelIsRefusedUnlessAllowed) {
  const fs::path file = writeTable(table("x_um,counts\n", goodRow));
  PrepareOptions o = tableOptions(file);
  o.saturationLevel = 900.0;
  std::vector<int32_t> lines;  // of the rows at or above the level, by construction
  for (int32_t k = 0; k < ROWS; ++k) {
    // Judged on the number as written, since that is what the reader sees; the header makes row k
    // line k + 2.
    if (std::stod(numberText(intensityOf(k))) >= 900.0) lines.push_back(k + 2);
  }
  // The message names the first five places, and the loop below indexes that many without a
  // further check.
  ASSERT_GE(lines.size(), 5u);
  std::string places;
  for (std::size_t j = 0; j < 5; ++j) places += (j == 0 ? "line " : ", line ") + std::to_string(lines[j]);
  try {
    prepareLine(o);
    FAIL() << "saturated samples were taken";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), file.string() + ": " + std::to_string(lines.size()) +
                                         " saturated samples (at or above 900, from the level given), first at " + places +
                                         "; saturation flattens the mode's peak: lower the exposure, or go on with them by "
                                                     "--allow-saturated");
  }
  // The same table is now taken, and the count that stood in the refusal is kept in the record
  // instead.
  o.allowSaturated = true;
  EXPECT_EQ(prepareLine(o).record.saturation.count, static_cast<int64_t>(lines.size()));
}


// Small tables as files write them, read by readLineTable, each with what
// the rules of line_table.hpp make of it, worked out by hand.
struct Outcome {
  // The defaults describe a plain comma-separated table with LF ends, one header line and
  // positions in um named by that header. A fixture therefore states only where it departs from
  // this, and a default left standing is checked just as strictly.
  TableSeparator separator = TableSeparator::Comma;
  bool decimalComma = false;
  LineEnds lineEnds = LineEnds::Lf;
  bool header = true;
  int32_t positionColumn = 1, intensityColumn = 2;
  std::optional<int32_t> rowNumberColumn;
  PositionUnit unit = PositionUnit::Micrometre;
  UnitSource unitFrom = UnitSource::Header;
  double umPerUnit = 1.0;
  std::vector<double> position;  // µm
  std::vector<double> intensity;
  // Line numbers in the file, counted from 1, one for each row of samples; comments, empty lines
  // and the header are counted but have no entry.
  std::vector<int32_t> lines;
};

struct Fixture {
  const char* name;
  std::string text;
  // In braces, the entries are the position column, the intensity column and the pixel pitch in
  // um. An empty entry leaves that choice to the reader.
  TableRequest request;
  Outcome outcome;
};

void PrintTo(const Fixture& c, std::ostream* out) { *out << c.name; }

class Fixtures : public ::testing::TestWithParam<Fixture> {};

TEST_P(Fixtures, AreReadAsTheirFormAndHeaderSay) {
  const Fixture& c = GetParam();
  const Outcome& e = c.outcome;
  // The reader is called directly, without the rest of the preparation, so all rows come back:
  // nothing is cropped, binned or subtracted.
  const LineTable t = readLineTable(writeTable(c.text), c.request);
  EXPECT_EQ(t.facts.separator, e.separator);
  EXPECT_EQ(t.facts.decimalComma, e.decimalComma);
  EXPECT_EQ(t.facts.lineEnds, e.lineEnds);
  EXPECT_EQ(t.facts.header, e.header);
  EXPECT_EQ(t.facts.positionColumn, e.positionColumn);
  EXPECT_EQ(t.facts.intensityColumn, e.intensityColumn);
  EXPECT_EQ(t.facts.rowNumberColumn, e.rowNumberColumn);
  EXPECT_EQ(t.facts.unit, e.unit);
  EXPECT_EQ(t.facts.unitFrom, e.unitFrom);
  EXPECT_EQ(t.facts.umPerUnit, e.umPerUnit);
  EXPECT_EQ(t.facts.rows, static_cast<int32_t>(e.position.size()));
  EXPECT_EQ(t.fileLine, e.lines);
  EXPECT_EQ(t.intensity, e.intensity);  // read as written: exact
  // The sizes must agree before the loop below may index both vectors.
  ASSERT_EQ(t.position.size(), e.position.size());
  // A converted position is one product, rounded once: within a few ulps.
  for (std::size_t k = 0; k < e.position.size(); ++k) EXPECT_DOUBLE_EQ(t.position[k], e.position[k]) << k;
  // The spacing is the mean step over the whole scan, not the first step: for 0.5, 1.0, 1.5 it is
  // (1.5 - 0.5) / 2 = 0.5. The division needs at least two rows, which every fixture has.
  EXPECT_DOUBLE_EQ(t.spacing, (e.position.back() - e.position.front()) / static_cast<double>(e.position.size() - 1));
}

Outcome outcome(std::function<void(Outcome&)> change) {
  Outcome o;
  o.position = {0.5, 1.0, 1.5};
  o.intensity = {10, 20, 15};
  o.lines = {2, 3, 4};
  change(o);
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Fixtures,
    ::testing::Values(
        Fixture{"Csv", "x_um,counts\n0.5,10\n1.0,20\n1.5,15\n", {}, outcome([](Outcome&) {})},
        Fixture{"SemicolonsWithDecimalCommas", "x_um;counts\n0,5;10,5\n1,0;20\n1,5;15,25\n", {},
                outcome([](Outcome& o) {
                  // With semicolons between the fields a comma is free to be the decimal mark:
                  // "10,5" is 10.5. The plain "20" has no mark and agrees with either.
                  o.separator = TableSeparator::Semicolon;
                  o.decimalComma = true;
                  o.intensity = {10.5, 20, 15.25};
                })},
        // The first row reads as numbers: it is no header.
        Fixture{"TabsWithDecimalCommasAndNoHeader", "0,5\t10\n1,0\t20\n1,5\t15\n", {},
                outcome([](Outcome& o) {
                  o.separator = TableSeparator::Tab;
                  o.decimalComma = true;
                  o.header = false;
                  // No header means no unit, and steps of 0.5 do not look like a count of pixels,
                  // so micrometres are assumed and recorded as an assumption. Whole steps of 1
                  // would be refused here without a pitch.
                  o.unitFrom = UnitSource::Assumed;
                  o.lines = {1, 2, 3};
                })},
        // Split at tabs, the header's names keep their blanks and commas.
        Fixture{"TabsUnderAHeaderOfNamesWithBlanks", "Position, um\tIntensity, counts\r\n0,5\t10\r\n1\t20\r\n1,5\t15\r\n",
                {}, outcome([](Outcome& o) {
                  // The source of the unit stays the header: "um" is found after the comma in
                  // "Position, um". The "1" in the second row, without a decimal mark, does not
                  // contradict the commas in the others.
                  o.separator = TableSeparator::Tab;
                  o.decimalComma = true;
                  o.lineEnds = LineEnds::CrLf;
                })},
        Fixture{"QuotedDecimalCommasInCsv", "\"x_um\",\"I\"\n\"0,5\",\"10\"\n\"1,0\",\"20\"\n\"1,5\",\"15\"\n", {},
                outcome([](Outcome& o) { o.decimalComma = true; })},
        Fixture{"LoneCarriageReturns", "x_um,I\r0.5,10\r1.0,20\r1.5,15\r", {},
                outcome([](Outcome& o) { o.lineEnds = LineEnds::Cr; })},
        // Every end counts a line: LF, CR LF, CR, LF.
        Fixture{"MixedLineEnds", "x_um,I\n0.5,10\r\n1.0,20\r1.5,15\n", {},
                outcome([](Outcome& o) { o.lineEnds = LineEnds::Mixed; })},
        Fixture{"CommentsBlankLinesAndAByteOrderMark", "\xEF\xBB\xBF# scan\n\nx_um,I\n0.5,10\n# note\n1.0,20\n1.5,15\n",
                {}, outcome([](Outcome& o) { o.lines = {4, 6, 7}; })},
        // An image program's results table: a row number under an empty name.
        Fixture{"RowNumbersBesidePositions", " ,X,Y\n1,0.5,10\n2,1.0,20\n3,1.5,15\n", {},
                outcome([](Outcome& o) {
                  // Column 1 counts 1, 2, 3 beside two more numeric columns, so it is set aside as
                  // the row number and the position and intensity move one column on. The name X
                  // gives no unit and the steps are 0.5, so micrometres are assumed.
                  o.positionColumn = 2;
                  o.intensityColumn = 3;
                  o.rowNumberColumn = 1;
                  o.unitFrom = UnitSource::Assumed;
                })},
        Fixture{"RowNumbersBesidePixelsWithThePitch", " ,Distance_(pixels),Gray_Value\n1,0,10\n2,1,20\n3,2,15\n",
                {std::nullopt, std::nullopt, 0.25}, outcome([](Outcome& o) {
                  o.positionColumn = 2;
                  o.intensityColumn = 3;
                  o.rowNumberColumn = 1;
                  // The unit comes from "(pixels)" in the name, so its source remains the header;
                  // the pitch only supplies the factor, and pixels 0, 1, 2 become 0, 0.25 and 0.5
                  // um.
                  o.unit = PositionUnit::Pixel;
                  o.umPerUnit = 0.25;
                  o.position = {0.0, 0.25, 0.5};
                })},
        // Without a header, whole steps of 1 with the pitch given are pixels.
        Fixture{"WholeStepsWithThePitch", "0 10\n1 20\n2 15\n", {std::nullopt, std::nullopt, 0.5},
                outcome([](Outcome& o) {
                  o.separator = TableSeparator::Blanks;
                  o.header = false;
                  o.unit = PositionUnit::Pixel;
                  // Here it is the pitch given that settles the unit, as there is no name to do
                  // so; compare the fixture above, where the header does. Pixels 0, 1, 2 times 0.5
                  // um give 0, 0.5 and 1 um.
                  o.unitFrom = UnitSource::PixelOption;
                  o.umPerUnit = 0.5;
                  o.position = {0.0, 0.5, 1.0};
                  o.lines = {1, 2, 3};
                })},
        Fixture{"MillimetresInParentheses", "x (mm),I\n0.0005,10\n0.0010,20\n0.0015,15\n", {},
                outcome([](Outcome& o) {
                  // 0.0005 mm times 1000 is 0.5 um, so the positions are those of the common
                  // outcome and only the unit and its factor differ.
                  o.unit = PositionUnit::Millimetre;
                  o.umPerUnit = 1000.0;
                })},
        Fixture{"NanometresAfterAnUnderscore", "x_nm\tI\n500\t10\n1000\t20\n1500\t15\n", {},
                outcome([](Outcome& o) {
                  // 500 nm times 1e-3 is 0.5 um, again the common positions. These steps of 500
                  // are whole numbers too, but the header's unit decides.
                  o.separator = TableSeparator::Tab;
                  o.unit = PositionUnit::Nanometre;
                  o.umPerUnit = 1e-3;
                })},
        Fixture{"MicronsInBracketsWithTheLatin1MicroSign", "Position [\xB5m];I\n0,5;10\n1,0;20\n1,5;15\n", {},
                outcome([](Outcome& o) {
                  // The unit and its source keep their defaults: the single byte B5, which is not
                  // valid UTF-8 by itself, must still be read as the micro sign of um.
                  o.separator = TableSeparator::Semicolon;
                  o.decimalComma = true;
                })},
        // Chosen columns: no row number is looked for.
        Fixture{"ColumnsChosenBesideARowNumber", "n,x_um,I\n1,0.5,10\n2,1.0,20\n3,1.5,15\n", {"x_um", "3", {}},
                outcome([](Outcome& o) {
                  // Column 1 counts 1, 2, 3 here as well, yet rowNumberColumn stays empty. The two
                  // choices also show a name and a number used side by side.
                  o.positionColumn = 2;
                  o.intensityColumn = 3;
                })}),
    [](const auto& info) { return std::string(info.param.name); });

// Small tables that are refused, with the whole message after the file's name.
struct Refusal {
  const char* name;
  std::string text;
  TableRequest request;
  // True where the options are at odds with the table: a pitch missing, a pitch given for
  // positions in a length, or one column chosen twice. False where the table itself has to change
  // or its columns are unclear.
  bool usage;  // UsageError, else InputError
  std::string message;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refusals, NameTheLineWhatIsWrongAndWhatToDo) {
  const Refusal& c = GetParam();
  const fs::path file = writeTable(c.text);
  // Both handlers compare the same message and differ only in the flag, so the right words under
  // the wrong type of exception still fail.
  try {
    readLineTable(file, c.request);
    FAIL() << "accepted";
  } catch (const UsageError& e) {
    EXPECT_TRUE(c.usage) << e.what();
    EXPECT_EQ(std::string(e.what()), file.string() + c.message);
  } catch (const InputError& e) {
    EXPECT_FALSE(c.usage) << e.what();
    EXPECT_EQ(std::string(e.what()), file.string() + c.message);
  }
}

// Shared by the three refusals in which positions count pixels and no pitch is given. Where the
// pixels are only inferred from whole steps, the message goes on to offer --pixel 1 for
// micrometres; where the name says pixels, it does not.
const std::string PITCH =
    "give the pixel pitch in um with --pixel (on the camera, with the optics' --magnification; else in the object "
    "plane)";

INSTANTIATE_TEST_SUITE_P(
    Tables, Refusals,
    ::testing::Values(
        Refusal{"PixelsWithoutThePitch", "Distance_(pixels),Gray_Value\n0,10\n1,20\n2,15\n", {}, true,
                " line 1: the position column 'Distance_(pixels)' is in pixels: " + PITCH},
        Refusal{"WholeStepsWithoutThePitch", "x,I\n0,10\n1,20\n2,15\n", {}, true,
                " lines 2 to 4: the positions step by exactly 1 (0, 1 ...) and their column's name 'x' names no unit, "
                "so they count pixels: " + PITCH + ", or --pixel 1 if they are micrometres"},
        Refusal{"WholeStepsWithoutAHeader", "3 10\n4 20\n5 15\n", {}, true,
                " lines 1 to 3: the positions step by exactly 1 (3, 4 ...) and no header names their unit, so they "
                "count pixels: " + PITCH + ", or --pixel 1 if they are micrometres"},
        Refusal{"PitchForPositionsInALength", "x_um,I\n0.5,10\n1.0,20\n1.5,15\n", {std::nullopt, std::nullopt, 1.0},
                true, " line 1: the position column 'x_um' is in um: --pixel and --magnification are for positions in "
                      "pixels"},
        Refusal{"AUnitNotRead", "x (deg),I\n0.5,10\n1.0,20\n1.5,15\n", {}, false,
                " line 1: the position column 'x (deg)' names the unit 'deg', which is not one read here (nm, um, mm, "
                "cm or px): give the positions in one of these, or choose another column with --columns"},
        Refusal{"PositionsBeyondADoubleInMicrometres", "x_mm,I\n1e306,10\n1.5e306,20\n2e306,15\n", {}, false,
                " line 2: the position 1e+306 mm times 1000 um per mm is beyond the numbers this tool holds; give "
                "positions nearer to 0"},
        Refusal{"TheSameColumnTwiceByNumber", "x_um,I\n0.5,10\n1.0,20\n", {"1", "1", {}}, true,
                ": --columns chooses column 1 for both the position and the intensity; give two different columns"},
        Refusal{"TheSameColumnTwiceByNameAndNumber", "x_um,I\n0.5,10\n1.0,20\n", {"x_um", "1", {}}, true,
                ": --columns chooses column 1 for both the position and the intensity; give two different columns"},
        // The position column is read first, row by row.
        Refusal{"MixedDecimalMarks", "x_um;I\n0,5;10\n1.0;20\n1,5;15\n", {}, false,
                " line 3: '1.0' in column 1 (position) has a decimal point, but '0,5' on line 2 (column 1) has a "
                "decimal comma; write every number of the table with one decimal mark"},
        Refusal{"MixedDecimalMarksInOneRow", "x_um\tI\n0,5\t10.5\n1,0\t20\n", {}, false,
                " line 2: '10.5' in column 2 (intensity) has a decimal point, but '0,5' on line 2 (column 1) has a "
                "decimal comma; write every number of the table with one decimal mark"},
        Refusal{"GroupedThousands", "x_um;I\n0,5;10\n1,0;1.000,5\n", {}, false,
                " line 3: '1.000,5' in column 2 (intensity) is not a number (it holds both a decimal point and a "
                "comma: a number has one decimal mark and no grouping of thousands)"},
        Refusal{"ARowOfAnotherSeparator", "x_um;I\n0,5;10\n1,0\t20\n1,5;15\n", {}, false,
                " line 3: '1,0\t20' in column 1 (position) is not a number (the table's fields are separated by "
                "semicolons); every row after the header needs numbers in the columns chosen"},
        Refusal{"AShortRow", "x_um;I\n0,5;10\n1,0\n1,5;15\n", {}, false,
                " line 3: 1 field (separated by semicolons), but the intensity is column 2; every row needs the "
                "columns chosen"},
        // Column 2 steps by 0.4, then 0.6: the mean step 0.5 is off by 20 %.
        Refusal{"RowNumbersBesideUnevenColumns", "1,0.5,10\n2,0.9,20\n3,1.5,15\n", {}, false,
                " line 1: column 1 counts the rows (1, 2, 3 ...) beside two more numeric columns, but column 2 does "
                "not increase in equal steps (line 2), so it is not clear which columns hold the position and the "
                "intensity; choose them with --columns X,I"},
        Refusal{"ASecondHeaderLine", "Plot values\nX,Y\n0.5,10\n1.0,20\n", {}, false,
                " line 2: no number in the first row after the header; a table has at most one header line (start "
                "the others with '#')"},
        Refusal{"OnlyAHeader", "x_um,I\n", {}, false,
                " line 1: a header and no rows of samples after it; a table needs a row per sample"},
        Refusal{"OneRow", "x_um,I\r0.5,10\r", {}, false,
                " line 2: the only row of samples; a table needs at least two rows of samples"},
        Refusal{"OnlyComments", "# exported\n\n", {}, false,
                " holds no rows: every line is empty or a comment ('#'); a table needs a row per sample"}),
    [](const auto& info) { return std::string(info.param.name); });

// A results table in pixels through the whole preparation: sample i of the
// run lies at its row's pixel times the object-plane pitch, 3.45 um / 40.
TEST(TableInPixels, IsPlacedByThePitchInTheObjectPlane) {
  // Two columns step by 1: the row number from 1 and the pixel from 0. If the first were taken for
  // the position, every sample would lie one pitch too far along.
  const fs::path file = writeTable(table(" ,Distance_(pixels),Gray_Value\n", [](int32_t k) {
    return std::to_string(k + 1) + "," + std::to_string(k) + "," + numberText(intensityOf(k)) + "\n";
  }));
  PrepareOptions o = tableOptions(file);
  o.pixelPitch = 3.45;
  o.magnification = 40.0;
  const PreparedLine line = prepareLine(o);
  EXPECT_EQ(line.record.table->rowNumberColumn, 1);
  // One row for each sample is what the loop below relies on when it turns a sample's number into
  // a row.
  EXPECT_EQ(line.record.positions.binFactor, 1);
  EXPECT_DOUBLE_EQ(line.record.positions.dx, 3.45 / 40.0);
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    // Samples are counted from 1 and rows from 0, and the crop may have dropped rows at the start:
    // with cropFirst = 20, sample 1 would be row 20, at 20 * 0.08625 = 1.725 um.
    const int32_t k = line.record.positions.cropFirst + i - 1;
    // Pixel k at k * pitch: one product, and the offset's sum, from the pitch.
    EXPECT_NEAR(measurementPosition(line, i), k * (3.45 / 40.0), 1e-12) << i;
    const double written = std::stod(numberText(intensityOf(k)));
    EXPECT_EQ(line.samples[static_cast<std::size_t>(i - 1)], static_cast<float>(written - BACKGROUND)) << i;
  }
}

TEST(LongScan, IsBinnedByTheSmallestFactorThatLeavesTheProgramsCount) {
  // 4500 samples, 0.1 um apart from x = 5 um, of a mode 50 um wide: the crop
  // (extent plus its own length on each side) keeps all of them, so the
  // factor is ceil(4500 / 2000) = 3, leaving 1500 samples 0.3 um apart.
  constexpr int32_t rows = 4500;
  const auto x = [](int32_t k) { return 5.0 + 0.1 * k; };
  // The centre, 230 um, is the middle of the scan but for half a step, so the crop has the same
  // room on both sides. At the ends the intensity is down to 1000 * exp(-20.25), about 1.6e-6.
  const auto intensity = [&](int32_t k) { return 1000.0 * testing::gaussian(x(k), 5.0 + 225.0, 50.0); };
  const fs::path file = writeTable(table("x,I\n", [&](int32_t k) {
    return numberText(x(k)) + "," + numberText(intensity(k)) + "\n";
  }, rows));
  PrepareOptions o = tableOptions(file);
  // With no background subtracted, a delivered sample is the plain mean of its three rows and can
  // be worked out from the text alone.
  o.background = Background::None;
  const PreparedLine line = prepareLine(o);
  // The means are taken over the values as written to the file, not over the exact Gaussian, whose
  // further digits the reader never sees.
  const auto written = [&](int32_t k) { return std::stod(numberText(intensity(k))); };
  EXPECT_EQ(line.record.positions.binFactor, 3);
  EXPECT_EQ(line.record.positions.cropFirst, 0);
  EXPECT_EQ(line.record.positions.cropLast, rows - 1);
  ASSERT_EQ(line.samples.size(), 1500u);
  EXPECT_NEAR(line.record.positions.dx, 0.3, 1e-12);
  for (int32_t i = 1; i <= 1500; ++i) {
    // The first of the three rows of bin i; bins neither overlap nor leave a gap. Bin 1 takes rows
    // 0 to 2 and lies at x(1) = 5.1 um, and bin 1500 takes rows 4497 to 4499, the last of the
    // scan.
    const int32_t k = 3 * (i - 1);
    // A bin lies at its middle sample's position and holds the three's mean.
    EXPECT_NEAR(measurementPosition(line, i), x(k + 1), 1e-9) << "sample " << i;
    const double mean = (written(k) + written(k + 1) + written(k + 2)) / 3.0;
    // Compared to within a few units in the last place, because a mean of three depends in its
    // last digits on how the sum is formed and rounded.
    EXPECT_FLOAT_EQ(line.samples[static_cast<std::size_t>(i - 1)], static_cast<float>(mean)) << "sample " << i;
  }
}

}  // namespace
}  // namespace wgindex::prepare
