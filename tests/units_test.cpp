// Units as the run's statements see them: files opened by name, records going
// out through the block buffer with CR LF, input lines coming back one
// character at a time, and the console's line-end rule.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runfiles/run_files.hpp"
#include "tests/support/run_program.hpp"
#include "textio/unit.hpp"

namespace wgindex::testing {
namespace {

using namespace runfiles;

namespace fs = std::filesystem;

class Units : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeScratchDirectory();
    previous = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  // Every event of a unit's input until its end, lines shown as "|".
  static std::string drain(Unit& u) {
    std::string seen;
    for (int c = u.next(); c != LineSource::END_OF_INPUT; c = u.next()) {
      if (c == LineSource::READ_FAILURE) return seen + "<failure>";
      seen += c == LineSource::END_OF_LINE ? '|' : static_cast<char>(c);
    }
    return seen;
  }
  fs::path dir;
  fs::path previous;
  UnitTable table;
  const Unit* failed = nullptr;
};

TEST_F(Units, AnExistingFileKeepsItsContentsUntilItsFirstRecord) {
  writeFile("indy.dat", "old line\r\nanother old line\r\n");
  table.openUnit(INDEX_PROFILE.unit, INDEX_PROFILE.name, FileUse::Write);
  EXPECT_EQ(readFile("indy.dat"), "old line\r\nanother old line\r\n");
  table.unit(INDEX_PROFILE.unit).putRecord(" new");
  EXPECT_EQ(table.closeAll(&failed), 0);
  EXPECT_EQ(readFile("indy.dat"), " new\r\n");
}

TEST_F(Units, RecordsReachTheFileInBlocksOf1024Bytes) {
  table.openUnit(PROFILE_ECHO.unit, PROFILE_ECHO.name, FileUse::Write);
  const std::string record(30, 'x');  // 32 bytes with its line end
  for (int i = 0; i < 31; ++i) table.unit(PROFILE_ECHO.unit).putRecord(record);
  EXPECT_EQ(fs::file_size("dfiel.dat"), 0u);
  table.unit(PROFILE_ECHO.unit).putRecord(record);
  EXPECT_EQ(fs::file_size("dfiel.dat"), 1024u);
  table.unit(PROFILE_ECHO.unit).putRecord(record);
  EXPECT_EQ(table.closeAll(&failed), 0);
  EXPECT_EQ(fs::file_size("dfiel.dat"), 33u * 32u);
  EXPECT_EQ(readFile("dfiel.dat").substr(0, 32), record + "\r\n");
}

TEST_F(Units, ABlockHoldsWholeRecordsOnly) {
  table.openUnit(PROFILE_ECHO.unit, PROFILE_ECHO.name, FileUse::Write);
  const std::string record(31, 'x');  // 33 bytes with its line end: 31 fit in a block
  for (int i = 0; i < 31; ++i) table.unit(PROFILE_ECHO.unit).putRecord(record);
  EXPECT_EQ(fs::file_size("dfiel.dat"), 0u);
  table.unit(PROFILE_ECHO.unit).putRecord(record);  // the 32nd does not fit: the 31 before it go out
  EXPECT_EQ(fs::file_size("dfiel.dat"), 31u * 33u);
  EXPECT_EQ(table.closeAll(&failed), 0);
  EXPECT_EQ(fs::file_size("dfiel.dat"), 32u * 33u);
}

TEST_F(Units, NamesAreUsedWithoutSurroundingBlanksAndMissingFilesAreCreatedEmpty) {
  table.openUnit(MEASURED_PROFILE.unit, "  dfield.dat ", FileUse::Read);
  EXPECT_EQ(table.unit(MEASURED_PROFILE.unit).name(), "dfield.dat");
  EXPECT_TRUE(fs::exists("dfield.dat"));
  EXPECT_EQ(drain(table.unit(MEASURED_PROFILE.unit)), "");
}

TEST_F(Units, InputLinesEndAtLineFeedOrCarriageReturn) {
  struct Case {
    std::string bytes;
    std::string events;
  };
  const Case cases[] = {
      {"1.5\n2.5\n", "1.5|2.5|"},
      {"1.5\r\n2.5\r\n", "1.5|2.5|"},
      {"1.5\n2.5", "1.5|2.5|"},                 // a last line without its line end
      {"1.5\rdropped\n2.5\n", "1.5|2.5|"},      // after a CR, up to the LF is dropped
      {"1.5\r2.5\r3.5\r", "1.5|"},              // bare CRs: nothing after the first
      {"\n\n7\n", "||7|"},
      {std::string("a\x1a" "b\n", 4), "a\x1a" "b|"},  // Ctrl-Z is an ordinary character
  };
  const int number = MEASURED_PROFILE.unit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    UnitTable own;
    writeFile("in.txt", c.bytes);
    own.openUnit(number, "in.txt", FileUse::Read);
    EXPECT_EQ(drain(own.unit(number)), c.events);
    EXPECT_EQ(own.closeAll(&failed), 0);
  }
}

TEST_F(Units, FinishingALineDropsItsRestAndKeepsTheNextLine) {
  writeFile("xdat", "0.5 trailing text\r\n10.0\n");
  table.openUnit(RUN_DESCRIPTION.unit, RUN_DESCRIPTION.name, FileUse::Read);
  Unit& u = table.unit(RUN_DESCRIPTION.unit);
  EXPECT_EQ(u.next(), '0');
  u.finishLine();
  EXPECT_EQ(drain(u), "10.0|");
}

TEST_F(Units, FinishingALineWhoseEndWasOnlyPeekedDoesNotSkipTheNextLine) {
  writeFile("xdat", "5\n  12\n");
  table.openUnit(RUN_DESCRIPTION.unit, RUN_DESCRIPTION.name, FileUse::Read);
  Unit& u = table.unit(RUN_DESCRIPTION.unit);
  EXPECT_EQ(u.next(), '5');
  EXPECT_EQ(u.peek(), LineSource::END_OF_LINE);
  u.finishLine();
  EXPECT_EQ(drain(u), "  12|");
}

TEST_F(Units, ConsoleShowsRecordsFromTheirSecondCharacterAndOwesEachLineEnd) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  table.bindConsole(-1, out[1], false);
  Unit& console = table.unit(CONSOLE_OUTPUT);
  EXPECT_EQ(&console, &table.unit(CONSOLE_INPUT));
  EXPECT_EQ(&console, &table.unit(0));
  console.putRecord(" first");
  EXPECT_TRUE(console.lineEndPending());
  console.putRecord(" second");
  console.putClosingMessage("Stop - Program terminated.");
  EXPECT_EQ(table.closeAll(&failed), 0);
  ::close(out[1]);
  char buffer[256];
  const ssize_t n = ::read(out[0], buffer, sizeof buffer);
  ::close(out[0]);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
            "first\r\nsecond\r\nStop - Program terminated.\r\n\r\n");
}

}  // namespace
}  // namespace wgindex::testing
