// Reading the console output of a run: the tables, the fit's final point and
// the reconstruction listing, among whatever else the console shows.

#include "tools/refit/console_log.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tools/refit/input_error.hpp"
#include "tools/refit/tests/run_text.hpp"

namespace wgindex::refit {
namespace {

using namespace testing;

// The reader takes a path, so each text goes through a real file. GoogleTest builds a new fixture
// object for each test, which gives each one its own call of scratchDirectory, and TearDown
// removes the directory with its contents.
class ConsoleLogTest : public ::testing::Test {
 protected:
  ConsoleLog read(const std::string& text) {
    writeFile(directory_ / "console.txt", text);
    return readConsoleLog((directory_ / "console.txt").string());
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory_ = scratchDirectory();
};

// Values stored as 32-bit floats and shown with 7 decimals.
constexpr double SHOWN = 5e-8;

TEST_F(ConsoleLogTest, ReadsBothTablesTheFinalPointAndTheListing) {
  // The pieces stand in the order of a run: parameter table, listing, final parameters, result
  // table. The two fit blocks describe one Gaussian in different forms: the final parameters run
  // baseline, index difference, 1/w², centre, so their 0.04 is the 1/5² of the width 5.0 in the
  // result table.
  const std::string text =
      onConsole(" the parameter s value") + parameterTable(0.1f, 99.5f, 0.633f, 2.2f) +
      onConsole(freeRecord({0.0386f})) + onConsole(freeRecord({45.79987f, -4.183824f, 0.03851045f})) +
      onConsole(freeRecord({45.89987f, -3.991609f, 0.04436201f})) + finalParameters(0.0f, 0.01f, 0.04f, 50.0f) +
      onConsole(" the value of the hi2 function is   9.16175") + resultTable(50.0f, 0.01f, 5.0f, -0.0091f);
  const ConsoleLog log = read(text);
  EXPECT_NEAR(*log.parameters[0], 0.1, SHOWN);
  EXPECT_NEAR(*log.lambda(), 0.633, SHOWN);
  EXPECT_NEAR(*log.nSub(), 2.2, SHOWN);
  EXPECT_NEAR(*log.programFit[0], 50.0, SHOWN);
  EXPECT_NEAR(*log.programFit[1], 0.01, SHOWN);
  EXPECT_NEAR(*log.programFit[2], 5.0, SHOWN);
  EXPECT_NEAR(*log.programFit[3], -0.0091, SHOWN);
  EXPECT_NEAR(*log.finalParameters[2], 0.04, SHOWN);
  EXPECT_NEAR(*log.finalParameters[3], 50.0, SHOWN);
  ASSERT_EQ(log.reconstruction.size(), 2u);  // the one-value listing line is not a reconstruction
  // Exact comparison works because the expected doubles are the decimals as printed. A value that
  // passed through a 32-bit float on reading would differ from 45.89987 and fail here.
  EXPECT_EQ(log.reconstruction[1].x, 45.89987);
  EXPECT_EQ(log.reconstruction[1].deltaN1000, -3.991609);
  EXPECT_EQ(log.reconstruction[1].field, 0.04436201);
}

TEST_F(ConsoleLogTest, AValueTooWideForItsFieldIsAbsent) {
  // A centre of 100 um or more shows as ten asterisks in the result table.
  const ConsoleLog log = read(parameterTable(0.1f, 99.5f, 0.633f, 2.2f) + finalParameters(0.0f, 0.01f, 0.04f, 123.25f) +
                              resultTable(123.25f, 0.01f, 5.0f, 0.0f));
  // Only the overflowing field is lost: its neighbour in the same table is still read, and the
  // centre remains available from the final parameters.
  EXPECT_FALSE(log.programFit[0].has_value());
  EXPECT_NEAR(*log.programFit[1], 0.01, SHOWN);
  EXPECT_NEAR(*log.finalParameters[3], 123.25, SHOWN);
}

// The runs differ in substrate index (2.2 and 1.45) and in centre (40 and 60), so a reader that
// kept the first of either table, or mixed the two runs, would fail one of the checks.
TEST_F(ConsoleLogTest, TheLastRunOfSeveralCounts) {
  const std::string first = parameterTable(0.1f, 99.5f, 0.633f, 2.2f) + resultTable(40.0f, 0.01f, 5.0f, 0.0f);
  const std::string second = parameterTable(0.2f, 99.5f, 1.55f, 1.45f) + resultTable(60.0f, 0.02f, 4.0f, 0.0f);
  const ConsoleLog log = read(first + second);
  EXPECT_NEAR(*log.nSub(), 1.45, SHOWN);
  EXPECT_NEAR(*log.programFit[0], 60.0, SHOWN);
}

// The text holds the parameter table alone, so this also shows that a console without a result
// table is accepted.
TEST_F(ConsoleLogTest, LinesWithLfEndsReadLikeCrLf) {
  std::string text = parameterTable(0.1f, 99.5f, 0.633f, 2.2f);
  std::string lf;
  for (const char c : text) {
    if (c != '\r') lf += c;
  }
  EXPECT_NEAR(*read(lf).nSub(), 2.2, SHOWN);
}

// An empty file is refused in the same way as a text that holds neither table.
TEST_F(ConsoleLogTest, TextWithoutEitherTableIsRefused) {
  EXPECT_THROW(read("Stop - Program terminated.\r\n"), InputError);
  EXPECT_THROW(read(""), InputError);
}

TEST_F(ConsoleLogTest, AMissingFileIsRefusedWithItsName) {
  // The exception is caught by hand because the test looks at its message, which must name the
  // file. FAIL records a failure and returns from the test, so the handler below does not see it.
  try {
    readConsoleLog((directory_ / "absent.txt").string());
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("absent.txt"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace wgindex::refit
