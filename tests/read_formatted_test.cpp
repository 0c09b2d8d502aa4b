// Formatted input: integer fields of a fixed width, which end early at the end
// of the line or at a comma, and the line that a statement leaves behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/string_source.hpp"
#include "textio/read_formatted.hpp"

namespace wgindex::testing {
namespace {

// The single-field format shared by the one-item tests; it takes at most four columns, so "12345"
// gives 1234.
constexpr FormatStep WIDTH_4[] = {integerField(4)};

// Spells line feeds and carriage returns as visible escapes, so a failing case is printed on one
// line; other characters, tabs included, pass through unchanged.
std::string shown(const std::string& input) {
  std::string s;
  for (char c : input) {
    s += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
  }
  return s;
}

// Both next() and peek() fail, so the read error appears whichever the reader calls first. It
// stands apart from a source that is merely exhausted, which gives 6501 instead of 6500.
class FailingSource final : public LineSource {
 public:
  int next() override { return READ_FAILURE; }
  int peek() override { return READ_FAILURE; }
  void finishLine() override {}
};

TEST(ReadFormatted, AWidth4FieldReadsColumns1To4AndDropsTheRestOfTheLine) {
  struct Case {
    std::string line;
    int32_t value;
  };
  // Blanks inside a field are passed over, not read as zeros: "1 2" gives 12, and "   200" gives 2
  // because only its first four columns count. A lone sign or an empty field reads as 0.
  const Case cases[] = {
      {"  12", 12},  {"1 2", 12},   {"   200", 2}, {"-7", -7},   {"", 0},
      {"12345", 1234}, {"    ", 0}, {"\t12", 12}, {"+5", 5},    {"- 3", -3},
      {"-", 0},      {"1,23", 1},   {",5", 0},    {"12\r", 12}, {"1\r23", 1},
  };
  for (const Case& c : cases) {
    StringSource source(c.line + "\nnext\n");
    // No case expects 99, so an item that was never stored cannot pass.
    int32_t value = 99;
    const IoItem item[] = {IoItem::into(value)};
    EXPECT_EQ(readFormatted(source, WIDTH_4, item), 0) << shown(c.line);
    EXPECT_EQ(value, c.value) << shown(c.line);
    EXPECT_EQ(source.rest(), "next\n") << shown(c.line);
  }
}

TEST(ReadFormatted, AFieldThatIsNotAnIntegerReturnsItsErrorNumber) {
  struct Case {
    std::string input;
    int error;
  };
  // The last input lacks even a line end, so it is end of input; an empty line that has one reads
  // as 0.
  const Case cases[] = {
      {"1.5\n", 6101}, {"Y\n", 6101}, {"1e2\n", 6101}, {"12-\n", 6101}, {"", 6501},
  };
  for (const Case& c : cases) {
    StringSource source(c.input);
    int32_t value = 99;
    const IoItem item[] = {IoItem::into(value)};
    EXPECT_EQ(readFormatted(source, WIDTH_4, item), c.error) << shown(c.input);
    // A failed field leaves its item as it was.
    EXPECT_EQ(value, 99) << shown(c.input);
  }
  FailingSource failing;
  int32_t value = 0;
  const IoItem item[] = {IoItem::into(value)};
  EXPECT_EQ(readFormatted(failing, WIDTH_4, item), 6500);
}

TEST(ReadFormatted, SeveralFieldsShareTheLineAndLaterOnesMeetItsEnd) {
  // Text places nothing on input; a skip passes over its columns.
  constexpr FormatStep format[] = {textStep(" n ="), integerField(2), skipStep(1),
                                   integerField(3), integerField(12)};
  struct Case {
    std::string line;
    int32_t a, b, c;
  };
  // In the first case the last field is exactly 12 columns, a blank and the 11 characters of
  // INT32_MIN, so the smallest value must convert without overflow.
  const Case cases[] = {
      {"12x345 -2147483648", 12, 345, INT32_MIN},
      {"1,234,5", 1, 34, 5},  // each comma ends its field; the skip takes the "2"
      {"12", 12, 0, 0},       // every field after the line end reads 0
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    StringSource source(c.line + "\nnext\n");
    int32_t a = 99, b = 99, d = 99;
    const IoItem items[] = {IoItem::into(a), IoItem::into(b), IoItem::into(d)};
    EXPECT_EQ(readFormatted(source, format, items), 0) << c.line;
    EXPECT_EQ(a, c.a) << c.line;
    EXPECT_EQ(b, c.b) << c.line;
    EXPECT_EQ(d, c.c) << c.line;
    EXPECT_EQ(source.rest(), "next\n") << c.line;
  }

  // The last field again fills its 12 columns, but 99999999999 exceeds 32 bits: overflow has its
  // own number, 6100, apart from the 6101 of a malformed field.
  StringSource wide("12 345 99999999999\n");
  int32_t a = 0, b = 0, d = 0;
  const IoItem items[] = {IoItem::into(a), IoItem::into(b), IoItem::into(d)};
  EXPECT_EQ(readFormatted(wide, format, items), 6100);
}

TEST(ReadFormatted, ItemsBeyondTheLastFieldAreReadFromTheNextLine) {
  // The one-field format is used again for each item, on a new line each time: "ab" is dropped, 34
  // comes from the second line, and the empty third line turns c from 99 to 0.
  StringSource source("12ab\n34\n\nnext\n");
  int32_t a = 0, b = 0, c = 99;
  const IoItem items[] = {IoItem::into(a), IoItem::into(b), IoItem::into(c)};
  constexpr FormatStep width2[] = {integerField(2)};
  EXPECT_EQ(readFormatted(source, width2, items), 0);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(source.rest(), "next\n");
}

}  // namespace
}  // namespace wgindex::testing
