// Line scans exported as tables: separators, headers, columns, spacing, bad
// rows, and binning of a long scan.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "tests/support/run_program.hpp"
#include "tools/prepare/prepare_line.hpp"
#include "tools/prepare/tests/test_images.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;

// 300 samples from x = 10 um in steps of 0.2 um: 5 + 1000 exp(-((x - 40) / 3)^2).
constexpr int32_t ROWS = 300;
constexpr double FIRST = 10.0, STEP = 0.2, BACKGROUND = 5.0;

double positionOf(int32_t k) { return FIRST + STEP * k; }
double intensityOf(int32_t k) { return BACKGROUND + 1000.0 * testing::gaussian(positionOf(k), 40.0, 3.0); }

std::string numberText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// One row per sample, made by `row`, after the `head` lines.
std::string table(const std::string& head, const std::function<std::string(int32_t)>& row, int32_t rows = ROWS) {
  std::string text = head;
  for (int32_t k = 0; k < rows; ++k) text += row(k);
  return text;
}

fs::path writeTable(const std::string& text, const char* name = "scan.csv") {
  const fs::path file = wgindex::testing::makeScratchDirectory() / name;
  wgindex::testing::writeFile(file, text);
  return file;
}

PrepareOptions tableOptions(const fs::path& file) {
  PrepareOptions o;
  o.source = file;
  return o;
}

// Every delivered sample against the table's row at its position, as written.
void expectScan(const PreparedLine& line) {
  ASSERT_FALSE(line.samples.empty());
  EXPECT_NEAR(line.record.positions.dx, STEP, 1e-12);
  for (int32_t i = 1; i <= static_cast<int32_t>(line.samples.size()); ++i) {
    const double k = (measurementPosition(line, i) - FIRST) / STEP;
    ASSERT_NEAR(k, std::round(k), 1e-9) << "sample " << i;
    const double written = std::stod(numberText(intensityOf(static_cast<int32_t>(std::lround(k)))));
    EXPECT_EQ(line.samples[static_cast<std::size_t>(i - 1)], static_cast<float>(written - BACKGROUND)) << "sample " << i;
  }
}

TEST(Table, CsvWithAHeaderHasItsColumnsChosenByName) {
  const fs::path file = writeTable(table("\"x_um\", \"dark\", \"counts\"\r\n", [](int32_t k) {
    return numberText(positionOf(k)) + ", 3, " + numberText(intensityOf(k)) + "\r\n";
  }));
  PrepareOptions o = tableOptions(file);
  o.intensityColumn = "COUNTS";  // matched ignoring case
  const PreparedLine line = prepareLine(o);
  const TableFacts& facts = *line.record.table;
  EXPECT_TRUE(facts.header);
  EXPECT_EQ(facts.separator, ',');
  EXPECT_EQ(facts.rows, ROWS);
  EXPECT_EQ(facts.positionColumn, 1);
  EXPECT_EQ(facts.positionName, "x_um");
  EXPECT_EQ(facts.intensityColumn, 3);
  EXPECT_EQ(facts.intensityName, "counts");
  EXPECT_EQ(facts.spacingTolerance, 0.01);
  EXPECT_EQ(line.record.background.value, BACKGROUND);
  EXPECT_EQ(line.record.saturation.source, RangeTopSource::None);
  expectScan(line);
}

TEST(Table, OfBlanksWithoutAHeaderHasItsColumnsChosenByNumber) {
  const fs::path file = writeTable(table("# exported line scan\n\n", [](int32_t k) {
    return "  " + std::to_string(k) + "\t" + numberText(positionOf(k)) + "   " + numberText(intensityOf(k)) + "\n";
  }), "scan.txt");
  PrepareOptions o = tableOptions(file);
  o.positionColumn = "2";
  o.intensityColumn = "3";
  const PreparedLine line = prepareLine(o);
  EXPECT_FALSE(line.record.table->header);
  EXPECT_EQ(line.record.table->separator, ' ');
  EXPECT_EQ(line.record.table->positionName, "");
  expectScan(line);
}

TEST(Table, WithoutAChoiceTakesTheFirstTwoNumericColumns) {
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
  std::function<std::string(int32_t k)> row;  // as the good row unless changed
  std::optional<std::string> intensityColumn;
  std::string message;                        // after "<file>"
  std::string head = "x_um,counts\n";
};

void PrintTo(const BadTable& c, std::ostream* out) { *out << c.name; }

std::string goodRow(int32_t k) { return numberText(positionOf(k)) + "," + numberText(intensityOf(k)) + "\n"; }

class BadTables : public ::testing::TestWithParam<BadTable> {};

TEST_P(BadTables, AreRefusedNamingTheLineAndWhatIsWrong) {
  const BadTable& c = GetParam();
  const fs::path file = writeTable(table(c.head, c.row));
  PrepareOptions o = tableOptions(file);
  o.intensityColumn = c.intensityColumn;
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
                 std::nullopt, " line 5: 'n/a' in column 2 (intensity) is not a number"},
        BadTable{"HalfANumber", [](int32_t k) { return k == 4 ? numberText(positionOf(k)) + ",12.5e\n" : goodRow(k); },
                 std::nullopt, " line 6: '12.5e' in column 2 (intensity) is not a number"},
        BadTable{"ShortRow", [](int32_t k) { return k == 4 ? numberText(positionOf(k)) + "\n" : goodRow(k); },
                 std::nullopt, " line 6: 1 field, but the intensity is column 2"},
        BadTable{"PositionsDecrease",
                 [](int32_t k) { return numberText(positionOf(ROWS - 1 - k)) + "," + numberText(intensityOf(k)) + "\n"; },
                 std::nullopt, ": the positions must increase (line 2 has 69.8, line 301 has 10)"},
        BadTable{"UnknownName", goodRow, std::string("power"),
                 ": no column is named 'power' (the header names 'x_um', 'counts')"},
        BadTable{"NameWithoutHeader", goodRow, std::string("counts"),
                 ": the intensity column is named 'counts', but the table has no header line; give its number", ""},
        BadTable{"OneNumericColumn", [](int32_t k) { return "p," + numberText(positionOf(k)) + "\n"; }, std::nullopt,
                 " line 2: fewer than two numeric columns; choose the position and intensity columns", "a,b\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Table, AtAGivenSaturationLevelIsRefusedUnlessAllowed) {
  const fs::path file = writeTable(table("x_um,counts\n", goodRow));
  PrepareOptions o = tableOptions(file);
  o.saturationLevel = 900.0;
  std::vector<int32_t> lines;  // of the rows at or above the level, by construction
  for (int32_t k = 0; k < ROWS; ++k) {
    if (std::stod(numberText(intensityOf(k))) >= 900.0) lines.push_back(k + 2);
  }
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
  o.allowSaturated = true;
  EXPECT_EQ(prepareLine(o).record.saturation.count, static_cast<int64_t>(lines.size()));
}

TEST(Table, OfOneRowIsRefused) {
  const fs::path file = writeTable("x,I\n1,2\n");
  EXPECT_THROW(prepareLine(tableOptions(file)), InputError);
}

TEST(Table, WithImageOptionsIsBadUsage) {
  PrepareOptions o = tableOptions(writeTable(table("", goodRow)));
  o.pixelPitch = 1.0;
  EXPECT_THROW(prepareLine(o), UsageError);
}

TEST(LongScan, IsBinnedByTheSmallestFactorThatLeavesTheProgramsCount) {
  // 4500 samples, 0.1 um apart from x = 5 um, of a mode 50 um wide: the crop
  // (extent plus its own length on each side) keeps all of them, so the
  // factor is ceil(4500 / 2000) = 3, leaving 1500 samples 0.3 um apart.
  constexpr int32_t rows = 4500;
  const auto x = [](int32_t k) { return 5.0 + 0.1 * k; };
  const auto intensity = [&](int32_t k) { return 1000.0 * testing::gaussian(x(k), 5.0 + 225.0, 50.0); };
  const fs::path file = writeTable(table("x,I\n", [&](int32_t k) {
    return numberText(x(k)) + "," + numberText(intensity(k)) + "\n";
  }, rows));
  PrepareOptions o = tableOptions(file);
  o.background = Background::None;
  const PreparedLine line = prepareLine(o);
  const auto written = [&](int32_t k) { return std::stod(numberText(intensity(k))); };
  EXPECT_EQ(line.record.positions.binFactor, 3);
  EXPECT_EQ(line.record.positions.cropFirst, 0);
  EXPECT_EQ(line.record.positions.cropLast, rows - 1);
  ASSERT_EQ(line.samples.size(), 1500u);
  EXPECT_NEAR(line.record.positions.dx, 0.3, 1e-12);
  for (int32_t i = 1; i <= 1500; ++i) {
    const int32_t k = 3 * (i - 1);
    // A bin lies at its middle sample's position and holds the three's mean.
    EXPECT_NEAR(measurementPosition(line, i), x(k + 1), 1e-9) << "sample " << i;
    const double mean = (written(k) + written(k + 1) + written(k + 2)) / 3.0;
    EXPECT_FLOAT_EQ(line.samples[static_cast<std::size_t>(i - 1)], static_cast<float>(mean)) << "sample " << i;
  }
}

}  // namespace
}  // namespace wgindex::prepare
