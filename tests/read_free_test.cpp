// Free-form input statements: separators, null values, repeat counts, the
// slash, where a statement leaves its input, and the errors that end the run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runfiles/run_files.hpp"
#include "tests/support/string_source.hpp"
#include "textio/read_free.hpp"

namespace wgindex::testing {
namespace {

// Contents the items hold before the statement, to tell a null value from a read.
constexpr std::array<float, 3> BEFORE = {91.0f, 92.0f, 93.0f};

// What one statement leaves behind, so that a table test can check the error, the stored values or
// the unread input on its own.
struct ThreeReals {
  int error;
  std::array<float, 3> values;
  std::string rest;  // the input the statement left unread
};

// Runs one statement over a fresh source. The three items start as 91, 92 and 93, so an item the
// statement skips is recognisable afterwards: "4 /" gives 4, 92, 93.
ThreeReals readThreeReals(const std::string& input) {
  StringSource source(input);
  std::array<float, 3> v = BEFORE;
  const IoItem items[] = {IoItem::into(v[0]), IoItem::into(v[1]), IoItem::into(v[2])};
  const int error = readFree(source, items);
  // The rest is taken only after readFree has returned, so it shows where the statement stopped.
  return {error, v, source.rest()};
}

// Makes line ends visible in failure messages. The length is measured after escaping; beyond 60
// characters only the first 40 are kept, which keeps million-digit inputs out of the log.
std::string shown(const std::string& input) {
  std::string s;
  for (char c : input) {
    s += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
  }
  return s.size() <= 60 ? s : s.substr(0, 40) + "...";
}

// A source whose operating system fails the read after the given characters.
class FailingSource final : public LineSource {
 public:
  explicit FailingSource(std::string before) : before_(std::move(before)) {}
  // Once the given characters are used up the position stays put, so this and peek report the
  // failure on every further call.
  int next() override { return pos_ < before_.size() ? before_[pos_++] : READ_FAILURE; }
  int peek() override { return pos_ < before_.size() ? before_[pos_] : READ_FAILURE; }
  void finishLine() override {}

 private:
  std::string before_;
  std::size_t pos_ = 0;
};

// Each case starts from the preset values. In "1 2*4/" the repeat fills items two and three; in
// "2*,3" the repeat without a value skips two items, and the comma after it only ends it, so 3
// reaches the third. The count 99999999999 exceeds 32 bits and must still just fill all three
// items.
TEST(ReadFree, SeparatorsNullValuesRepeatsAndTheSlashGiveEachItemItsValue) {
  struct Case {
    std::string input;
    std::array<float, 3> values;
  };
  const Case cases[] = {
      {"1,,3\n", {1, 92, 3}},
      {"2*7 9\n", {7, 7, 9}},
      {"4 /\n", {4, 92, 93}},
      {"4/5 6\n", {4, 92, 93}},
      {"/\n", {91, 92, 93}},
      {"\n\n5 6 7\n", {5, 6, 7}},
      {"1.5d2 +.5 5\n", {150, 0.5f, 5}},
      {",2,3\n", {91, 2, 3}},
      {" , ,3\n", {91, 92, 3}},
      {"1 , 2 ,3\n", {1, 2, 3}},
      {"1\t2\t\t3\n", {1, 2, 3}},
      {"1,2,3,\n", {1, 2, 3}},
      {"2*,3\n", {91, 92, 3}},
      {"2* 3\n", {91, 92, 3}},
      {"1 2*\n", {1, 92, 93}},
      {"3*\n", {91, 92, 93}},
      {"5*1\n", {1, 1, 1}},
      {"99999999999*2\n", {2, 2, 2}},
      {"1 2*4/\n", {1, 4, 4}},
      {"2*/\n", {91, 92, 93}},
      {"1.5-3 -.5E1 E5\n", {1.5e-3f, -5, 0}},
      {"1 2 3", {1, 2, 3}},  // a last line without its line end
  };
  for (const Case& c : cases) {
    const ThreeReals r = readThreeReals(c.input);
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the input in the
    // message tells which case failed.
    EXPECT_EQ(r.error, 0) << shown(c.input);
    EXPECT_EQ(r.values, c.values) << shown(c.input);
  }
}

// A line end counts as a blank, so it joins a neighbouring comma in one separator: "1\n,3 4" holds
// no null value. In "1\r2\r\n3\n4\n" the bare CR ends the first line and the 2 is dropped with it,
// which gives 1, 3, 4.
TEST(ReadFree, AStatementsValuesMayStandOnSeveralLines) {
  struct Case {
    std::string input;
    std::array<float, 3> values;
  };
  const Case cases[] = {
      {"1\n2\n3\n", {1, 2, 3}},
      {"1\n\n\n2 3\n", {1, 2, 3}},
      {"1,\n,3\n", {1, 92, 3}},    // the line end between the commas is a blank
      {"1\n,3 4\n", {1, 3, 4}},    // a comma after a line end separates
      {"2*\n5\n", {91, 92, 5}},
      {"1\n2*4\n", {1, 4, 4}},
      {"1 2\n/\n", {1, 2, 93}},
      {"1\r\n2\r\n3\r\n", {1, 2, 3}},
      {"1 2\rX Y\n3\n", {1, 2, 3}},  // a bare CR ends the line; the rest up to LF goes
      {"1\r2\r\n3\n4\n", {1, 3, 4}},
  };
  for (const Case& c : cases) {
    const ThreeReals r = readThreeReals(c.input);
    EXPECT_EQ(r.error, 0) << shown(c.input);
    EXPECT_EQ(r.values, c.values) << shown(c.input);
  }
}

// A last value ended by the line end has already used up that line, and finishing again would
// swallow the next one. After "1 2 3 " the blank ended the value, so the remainder of the line
// still has to be skipped.
TEST(ReadFree, TheLineOfTheLastValueIsFinishedUnlessTheValueEndedIt) {
  struct Case {
    std::string input;
    std::string rest;
  };
  const Case cases[] = {
      {"1 2 3\nnext\n", "next\n"},
      {"1 2 3 4 5\nnext\n", "next\n"},
      {"1 2 3,\nnext\n", "next\n"},
      {"1 2 3 \nnext\n", "next\n"},
      {"1 2 3\n\nnext\n", "\nnext\n"},  // the empty line after the value is kept
      {"1 2\n3\n\nnext\n", "\nnext\n"},
      {"1 / 2 3\nnext\n", "next\n"},
      {"1 2 3\r\nnext\r\n", "next\r\n"},
      {"5*1 9\nnext\n", "next\n"},
      {"1 2 3", ""},
  };
  for (const Case& c : cases) {
    const ThreeReals r = readThreeReals(c.input);
    EXPECT_EQ(r.error, 0) << shown(c.input);
    EXPECT_EQ(r.rest, c.rest) << shown(c.input);
  }
}

TEST(ReadFree, OneItemTakesTheFirstValueAndNeverReadsTheRest) {
  StringSource source("12 34\n56\n");
  int32_t value = 0;
  const IoItem item[] = {IoItem::into(value)};
  EXPECT_EQ(readFree(source, item), 0);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(source.rest(), "56\n");
  // The second statement on the same source starts at 56, because the first one dropped the 34
  // with its line.
  EXPECT_EQ(readFree(source, item), 0);
  EXPECT_EQ(value, 56);
}

TEST(ReadFree, EachCopyOfARepeatedValueIsJudgedAsItsOwnItemsNumber) {
  StringSource accepted("3*5\n");
  int32_t count = 0;
  float real = 0.0f;
  int32_t last = 0;
  const IoItem mixed[] = {IoItem::into(count), IoItem::into(real), IoItem::into(last)};
  EXPECT_EQ(readFree(accepted, mixed), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(real, 5.0f);
  EXPECT_EQ(last, 5);

  // 1.5 suits the real item but not the integer one. The copies are converted item by item, so the
  // first is already stored when the second gives 6101.
  StringSource rejected("2*1.5\n");
  float first = 0.0f;
  int32_t second = 0;
  const IoItem realThenInteger[] = {IoItem::into(first), IoItem::into(second)};
  EXPECT_EQ(readFree(rejected, realThenInteger), 6101);
  EXPECT_EQ(first, 1.5f);
}

// A bad value stands first in most inputs and fails at the first item. The null value in " , \n"
// satisfies that item, so the error there comes from the second.
TEST(ReadFree, ValuesThatCannotBeReadReturnTheirErrorNumber) {
  struct Case {
    std::string input;
    bool integer;  // into an integer item, else into a real one
    int error;
  };
  const Case cases[] = {
      {"Y\n", true, 6101},
      {"1.0\n", true, 6101},
      {"1e2\n", true, 6101},
      {"2147483648\n", true, 6100},
      {"1.5x\n", false, 6103},
      {"1.5E\n", false, 6103},
      {"abc\n", false, 6103},
      {"..5\n", false, 6102},
      {"1e39\n", false, 6104},
      {"2*3*4\n", false, 6503},
      {"2**\n", false, 6503},
      {"0*5\n", false, 6502},
      {"00*\n", false, 6502},
      {"'1.5'\n", false, 6504},
      {"(1.5)\n", false, 6504},
      {"2*'a'\n", true, 6504},
      {"  ,\n(1,2)\n", false, 6504},
      {"-1*5\n", false, 6103},  // a repeat count is digits only
      {"", false, 6501},
      {"\n\n\n", false, 6501},
      {" , \n", false, 6501},  // a null value for the first item, no input for the second
  };
  for (const Case& c : cases) {
    StringSource source(c.input);
    int32_t integer = 0;
    float real = 0.0f;
    const IoItem item = c.integer ? IoItem::into(integer) : IoItem::into(real);
    // Both items refer to the same variable, which does no harm as only the error number is
    // checked.
    const IoItem items[] = {item, item};
    EXPECT_EQ(readFree(source, items), c.error) << shown(c.input);
  }
}

// Values read before the input ran out stay stored, although the statement as a whole fails.
TEST(ReadFree, TheInputEndingBeforeTheLastItemIsAnEndOfFile) {
  const ThreeReals r = readThreeReals("1 2\n");
  EXPECT_EQ(r.error, 6501);
  EXPECT_EQ(r.values[0], 1.0f);
  EXPECT_EQ(r.values[1], 2.0f);
}

TEST(ReadFree, AFailedReadReturnsF6500) {
  // The failure comes before any value, directly behind a digit that might have continued, and
  // while looking for the second value. Each must give 6500, not the end-of-file number 6501.
  for (const std::string before : {"", "1", "1 "}) {
    FailingSource source(before);
    float a = 0.0f;
    float b = 0.0f;
    const IoItem items[] = {IoItem::into(a), IoItem::into(b)};
    EXPECT_EQ(readFree(source, items), 6500) << "after \"" << before << "\"";
  }
}

TEST(ReadFree, ALineOfAMillionDigitsIsOneValue) {
  const std::string zeros(1'000'000, '0');
  // The first value is 10^-1000001, which rounds to zero. The second is 7 behind a million zeros.
  // The third is 3 with a repeat count of 2, of which only one copy finds an item left.
  const ThreeReals r = readThreeReals("0." + zeros + "1 " + zeros + "7," + "2*" + zeros + "3\n");
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.values, (std::array<float, 3>{0.0f, 7.0f, 3.0f}));

  EXPECT_EQ(readThreeReals("1" + zeros + "\n").error, 6104);
  // A count made of zeros alone is still zero, however long it is.
  EXPECT_EQ(readThreeReals(zeros + "*" + "5\n").error, 6502);

  // Leading zeros must not count towards the integer range, so this reads 42, and the 9 goes with
  // the rest of the line.
  StringSource source(zeros + "42 9\nnext\n");
  int32_t integer = 0;
  const IoItem item[] = {IoItem::into(integer)};
  EXPECT_EQ(readFree(source, item), 0);
  EXPECT_EQ(integer, 42);
  EXPECT_EQ(source.rest(), "next\n");
}

TEST(ReadFree, AnUnreadableConsoleAnswerEndsTheRunWithItsReport) {
  // The statement runs in a child process whose standard input is replaced by a pipe holding the
  // answer. Exit code 3 means the set-up failed, 2 that readFree returned instead of ending the
  // run, and 1 is the expected end. The pattern is matched against standard error, hence the
  // escaped parentheses.
  EXPECT_EXIT(
      {
        int answer[2];
        if (::pipe(answer) != 0) std::exit(3);
        if (::write(answer[1], "Y\r\n", 3) != 3) std::exit(3);
        ::close(answer[1]);
        ::dup2(answer[0], 0);
        int32_t dataKind = 0;
        readFree(runfiles::CONSOLE_INPUT, {IoItem::into(dataKind)});
        std::exit(2);
      },
      ::testing::ExitedWithCode(1), "run-time error F6101: READ\\(CON\\)");
}

}  // namespace
}  // namespace wgindex::testing
