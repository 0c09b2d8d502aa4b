// Free-form and formatted output statements: the characters of their records,
// where records wrap or revert, and the numbered-unit forms.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tests/support/string_source.hpp"
#include "numeric/floating_point.hpp"
#include "runfiles/run_files.hpp"
#include "textio/unit.hpp"
#include "textio/write_formatted.hpp"
#include "textio/write_free.hpp"

namespace wgindex::testing {
namespace {

using Records = std::vector<std::string>;

IoItem item(float v) { return IoItem::of(v); }
IoItem item(int32_t v) { return IoItem::of(v); }
IoItem item(const char* t) { return IoItem::of(std::string_view(t)); }

Records free(std::initializer_list<IoItem> items) {
  CaptureSink sink;
  writeFree(sink, std::span<const IoItem>(items.begin(), items.size()));
  return sink.records;
}

Records formatted(Format format, std::initializer_list<IoItem> items) {
  CaptureSink sink;
  writeFormatted(sink, format, std::span<const IoItem>(items.begin(), items.size()));
  return sink.records;
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A free-form text record: the record's first blank, then the text.
std::string afterBlank(const std::string& text) { return blanks(1).append(text); }

// ---- free-form ---------------------------------------------------------

TEST(WriteFree, RecordsOfRealsAndTextsHaveTheirListedCharacters) {
  const std::string question = "the input data are intensities(1)/field(0)";
  struct Case {
    Records actual;
    Records expected;
  };
  const Case cases[] = {
      {free({item(0.5f), item(1.25f)}), {"    5.000000E-01        1.250000"}},
      {free({item(1.0f), item(-0.0025f), item(1234.5f)}),
       {"        1.000000   -2.500000E-03     1234.500000"}},
      {free({item(0.0f)}), {"    0.000000E+00"}},
      {free({item(-1234567.0f)}), {" -1234567.000000"}},
      {free({item(question.c_str())}), {afterBlank(question)}},
      {free({}), {""}},  // the first blank is owed and never placed
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(WriteFree, TextDropsTheBlanksOwedToValuesAndTheNextValueCountsAsFirst) {
  // After a text no separating blank is owed: the real takes 15 columns.
  EXPECT_EQ(free({item("x="), item(0.5f)}), Records{" x=   5.000000E-01"});
  EXPECT_EQ(free({item(0.5f), item("ab"), item(1.0f), item(2.0f)}),
            Records{"    5.000000E-01ab       1.000000        2.000000"});
  EXPECT_EQ(free({item("a"), item("b")}), Records{" ab"});
}

TEST(WriteFree, FifthRealOpensANewRecordWhereItAgainTakesSixteenColumns) {
  const Records records = free({item(1.0f), item(2.0f), item(3.0f), item(4.0f), item(5.0f)});
  const std::string field = "        1.000000";
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], field + "        2.000000        3.000000        4.000000");
  EXPECT_EQ(records[1], "        5.000000");
  // Nine reals: four, four and one.
  const Records nine = free({item(1.0f), item(1.0f), item(1.0f), item(1.0f), item(1.0f), item(1.0f),
                             item(1.0f), item(1.0f), item(1.0f)});
  EXPECT_EQ(nine, (Records{field + field + field + field, field + field + field + field, field}));
}

TEST(WriteFree, LongTextIsCutWhereTheColumnsEndAndGoesOnAfterABlank) {
  const std::string text(100, 't');
  EXPECT_EQ(free({item(text.c_str())}),
            (Records{afterBlank(std::string(79, 't')), afterBlank(std::string(21, 't'))}));
  // Exactly 79 characters fill the record and open no other.
  const std::string full(79, 'f');
  EXPECT_EQ(free({item(full.c_str())}), Records{afterBlank(full)});
  // Behind four reals 16 columns are left for a text.
  EXPECT_EQ(
      free({item(1.0f), item(1.0f), item(1.0f), item(1.0f), item("abcdefghijklmnopqrst")}),
      (Records{"        1.000000        1.000000        1.000000        1.000000abcdefghijklmnop",
               " qrst"}));
}

TEST(WriteFree, RealAfterAFullTextOpensANewRecordKeepingOnlyItsFillBlanks) {
  // The text leaves no column; the real, counted as first after a text, has no
  // separating blank to carry into the new record.
  const std::string full(79, 'f');
  EXPECT_EQ(free({item(full.c_str()), item(0.5f)}), (Records{afterBlank(full), "   5.000000E-01"}));
}

TEST(WriteFree, IntegersTakeFieldsOfTwelveColumns) {
  EXPECT_EQ(free({item(int32_t{1}), item(int32_t{-2147483647 - 1})}),
            Records{blanks(12) + "1" + blanks(2) + "-2147483648"});
}

// ---- formatted ---------------------------------------------------------

// The parameter line: one blank, then four times a blank and a (10, 7) field.
constexpr FormatStep PARAMETER_LINE[] = {textStep(" "), groupOpen(4), textStep(" "),
                                         fixedField(10, 7), groupClose()};
// The reconstruction table: five (12, 6) fields with nothing between them.
constexpr FormatStep TABLE_LINE[] = {groupOpen(5), fixedField(12, 6), groupClose()};
// The result line with its three blanks written as skips.
constexpr FormatStep RESULT_LINE[] = {textStep(" "), fixedField(10, 7), groupOpen(3),
                                      skipStep(3),   fixedField(10, 7), groupClose()};

TEST(WriteFormatted, FieldsOfTheSystemsLinesAreJustifiedWithoutAFirstBlankOfTheirOwn) {
  EXPECT_EQ(formatted(PARAMETER_LINE, {item(0.5f), item(10.0f), item(0.633f), item(2.2f)}),
            Records{"    .5000000 10.0000000   .6330000  2.2000000"});
  EXPECT_EQ(
      formatted(TABLE_LINE, {item(0.5f), item(-12.5f), item(12345678.0f), item(0.0f), item(1.0f)}),
      Records{"     .500000  -12.500000************     .000000    1.000000"});
  EXPECT_EQ(formatted(RESULT_LINE, {item(10.0f), item(0.0025f), item(3.0f), item(2.2f)}),
            Records{" 10.0000000     .0025000    3.0000000    2.2000000"});
  constexpr FormatStep integerOnly[] = {integerField(2)};
  EXPECT_EQ(formatted(integerOnly, {item(int32_t{5})}), Records{" 5"});
  EXPECT_EQ(formatted(integerOnly, {item(int32_t{123})}), Records{"**"});
}

TEST(WriteFormatted, SkippedColumnsAreWrittenOnlyBeforeSomethingPlaced) {
  constexpr FormatStep skipThenText[] = {skipStep(2), textStep("a"), skipStep(3)};
  EXPECT_EQ(formatted(skipThenText, {}), Records{"  a"});
  // The skip owed at the end of the field group is dropped when the items run out.
  constexpr FormatStep fieldThenSkip[] = {groupOpen(3), integerField(2), skipStep(4), groupClose()};
  EXPECT_EQ(formatted(fieldThenSkip, {item(int32_t{1}), item(int32_t{2})}), Records{" 1     2"});
  // An empty text places nothing, so the skip before it is still owed.
  constexpr FormatStep emptyText[] = {skipStep(2), textStep(""), integerField(1)};
  EXPECT_EQ(formatted(emptyText, {item(int32_t{7})}), Records{"  7"});
  EXPECT_EQ(formatted(emptyText, {}), Records{""});
}

TEST(WriteFormatted, TextStepsUpToTheNextUnusedFieldAreWrittenWhenItemsRunOut) {
  constexpr FormatStep labelled[] = {textStep(" a="), integerField(3), textStep(" b="),
                                     integerField(3), textStep(" end")};
  EXPECT_EQ(formatted(labelled, {item(int32_t{1}), item(int32_t{2})}), Records{" a=  1 b=  2 end"});
  EXPECT_EQ(formatted(labelled, {item(int32_t{1})}), Records{" a=  1 b="});
  EXPECT_EQ(formatted(labelled, {}), Records{" a="});
  // Inside a repeated group the text of the next repetition is still taken.
  constexpr FormatStep listed[] = {groupOpen(3), textStep(","), integerField(2), groupClose()};
  EXPECT_EQ(formatted(listed, {item(int32_t{1})}), Records{", 1,"});
}

TEST(WriteFormatted, NestedGroupsRepeatTheirStepsInOrder) {
  constexpr FormatStep pairs[] = {groupOpen(2), textStep("["), groupOpen(2), integerField(1),
                                  groupClose(), textStep("]"), groupClose()};
  EXPECT_EQ(
      formatted(pairs, {item(int32_t{1}), item(int32_t{2}), item(int32_t{3}), item(int32_t{4})}),
      Records{"[12][34]"});
  constexpr FormatStep none[] = {textStep("a"), groupOpen(0), integerField(1), groupClose(),
                                 textStep("b")};
  EXPECT_EQ(formatted(none, {}), Records{"ab"});
}

TEST(WriteFormatted, ItemsLeftAtTheEndStartANewRecordAtTheLastOutermostGroup) {
  auto ints = [](std::initializer_list<int32_t> values) {
    std::vector<IoItem> items;
    for (const int32_t v : values) items.push_back(IoItem::of(v));
    return items;
  };
  auto run = [](Format format, const std::vector<IoItem>& items) {
    CaptureSink sink;
    writeFormatted(sink, format, items);
    return sink.records;
  };
  // Without a group the whole format is taken again.
  constexpr FormatStep plain[] = {integerField(2), textStep(";")};
  EXPECT_EQ(run(plain, ints({1, 2, 3})), (Records{" 1;", " 2;", " 3;"}));
  // Blanks owed at the end of a record are not carried into the next one.
  constexpr FormatStep trailingSkip[] = {integerField(2), skipStep(3)};
  EXPECT_EQ(run(trailingSkip, ints({1, 2})), (Records{" 1", " 2"}));
  // With groups: the last outermost one, with its repeat count, then the rest.
  constexpr FormatStep headed[] = {textStep("h"), groupOpen(2), integerField(2), groupClose(),
                                   textStep("t")};
  EXPECT_EQ(run(headed, ints({1, 2, 3, 4, 5})), (Records{"h 1 2t", " 3 4t", " 5"}));
  constexpr FormatStep nested[] = {integerField(1), groupOpen(2), textStep("("), groupOpen(2),
                                   integerField(1), groupClose(), textStep(")"), groupClose()};
  EXPECT_EQ(run(nested, ints({1, 2, 3, 4, 5, 6, 7, 8, 9})), (Records{"1(23)(45)", "(67)(89)"}));
}

TEST(WriteFormattedDeathTest, ItemsThatNoStepCanTakeEndTheProgramInsteadOfLooping) {
  constexpr FormatStep textOnly[] = {textStep("x")};
  EXPECT_DEATH(formatted(textOnly, {item(int32_t{1})}), "");
  constexpr FormatStep integerOnly[] = {integerField(4)};
  EXPECT_DEATH(formatted(integerOnly, {item(1.0f)}), "");  // a real has no integer text
}

// ---- numbered units ----------------------------------------------------

class WriteOnUnit : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeScratchDirectory(); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

// The unit table lives for the whole process, so each test opens a number of
// its own.
constexpr int FILE_UNIT = runfiles::PROFILE_ECHO.unit;
constexpr int TRAPPED_UNIT = runfiles::INDEX_PROFILE.unit;
constexpr FormatStep COUNT_LINE[] = {textStep(" n="), integerField(4)};

TEST_F(WriteOnUnit, RecordsOfBothStylesGoToTheNumberedFile) {
  const std::filesystem::path file = dir / "out.dat";
  units().openUnit(FILE_UNIT, file.string(), FileUse::Write);
  writeFree(FILE_UNIT, {item(0.5f), item(1.25f)});
  writeFormatted(FILE_UNIT, COUNT_LINE, {item(int32_t{42})});
  const Unit* failed = nullptr;
  ASSERT_EQ(units().closeAll(&failed), 0);
  EXPECT_EQ(readFile(file), "    5.000000E-01        1.250000\r\n n=  42\r\n");
}

// An overflow on a store is flagged by the x87 and raised only at its next
// waiting instruction; the statement must raise it before its record is built.
void leaveOverflowPending() {
  const long double huge = LDBL_MAX;
  float stored;
  asm volatile("fstps %0" : "=m"(stored) : "t"(huge) : "st");
}

TEST_F(WriteOnUnit, PendingOverflowIsReportedBeforeTheRecordIsWritten) {
  const std::filesystem::path file = dir / "out.dat";
  auto statement = [&](bool formattedStyle) {
    units().openUnit(TRAPPED_UNIT, file.string(), FileUse::Write);
    enableFloatingPointTraps();
    leaveOverflowPending();
    if (formattedStyle) {
      writeFormatted(TRAPPED_UNIT, COUNT_LINE, {item(int32_t{1})});
    } else {
      writeFree(TRAPPED_UNIT, {item("too late")});
    }
    const Unit* failed = nullptr;
    units().closeAll(&failed);
    std::exit(0);
  };
  constexpr int OVERFLOW_STATUS = 132;
  EXPECT_EXIT(statement(false), ::testing::ExitedWithCode(OVERFLOW_STATUS), "M6104");
  EXPECT_EQ(readFile(file), "");
  EXPECT_EXIT(statement(true), ::testing::ExitedWithCode(OVERFLOW_STATUS), "M6104");
  EXPECT_EQ(readFile(file), "");
}

}  // namespace
}  // namespace wgindex::testing
