// The JSON of the tools' records: text written as valid, escaped UTF-8 for
// any bytes, values and layouts read back by the reader, members found by
// their path of keys, and a record's format refused when this build does not
// read it.

#include "runfiles/json_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runfiles/input_error.hpp"

namespace wgindex::runfiles {
namespace {

// ---- writing text ----

// Each name and the JSON text it must be written as, worked out by hand from
// the rules: a well-formed UTF-8 sequence is kept, every other byte is the
// Latin-1 character of its value (0xE9 é = C3 A9), and a control character,
// of C0 (below 0x20), DEL or C1 (0x80 to 0x9F), is \u00XX.
TEST(JsonText, EscapesEveryControlCharacterAndWritesValidUtf8ForAnyBytes) {
  const struct {
    const char* what;
    std::string name;
    std::string written;
  } cases[] = {
      {"plain", "frame 3.tif", "\"frame 3.tif\""},
      {"quotes and backslashes", "a \"b\" c\\d", R"("a \"b\" c\\d")"},
      {"C0 controls and DEL", "\n\t\r\x01\x1f\x7f", R"("\u000a\u0009\u000d\u0001\u001f\u007f")"},
      {"a NUL", std::string("a\0b", 3), R"("a\u0000b")"},
      {"a Latin-1 byte", "caf\xe9.tif", "\"caf\xc3\xa9.tif\""},
      {"Latin-1 bytes of the C1 range", "\x85\x9f", R"("\u0085\u009f")"},
      {"two-byte UTF-8", "\xc2\xb5m \xc2\xb1 1", "\"\xc2\xb5m \xc2\xb1 1\""},
      {"three- and four-byte UTF-8", "\xe2\x86\x92 \xf0\x9d\x9c\x86", "\"\xe2\x86\x92 \xf0\x9d\x9c\x86\""},
      {"a C1 control written as UTF-8", "\xc2\x85", R"("\u0085")"},
      {"a lone continuation byte", "\x80", R"("\u0080")"},
      {"a lone continuation byte above the controls", "a\xbf", "\"a\xc2\xbf\""},
      {"a sequence cut short", "\xe2\x82 ", "\"\xc3\xa2\\u0082 \""},
      {"a sequence cut short at the end", "\xf0\x9d\x9c", "\"\xc3\xb0\\u009d\\u009c\""},
      {"an overlong form", "\xc0\xaf", "\"\xc3\x80\xc2\xaf\""},
      {"a surrogate", "\xed\xa0\x80", "\"\xc3\xad\xc2\xa0\\u0080\""},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"\xc3\xb4\\u0090\\u0080\\u0080\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::text(c.name), c.written) << c.what;
  }
}

// The reader gives back what the writer was given where that is valid UTF-8,
// and the Latin-1 reading of every byte that is not: each byte on its own is
// read back as the character of its value.
TEST(JsonText, ReadsBackAsTheNameOrItsLatin1Reading) {
  const std::string valid[] = {"a \"b\"\\c\n\t\x01\x7f", "\xc2\xb5m \xe2\x86\x92 \xf0\x9d\x9c\x86", "\xc2\x85\xc2\x9f",
                              std::string("x\0y", 3)};
  for (const std::string& name : valid) EXPECT_EQ(jsonString(json::text(name)), name);
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string latin1 = b < 0x80 ? byte
                                        : std::string{static_cast<char>(0xC0 | (b >> 6)),
                                                      static_cast<char>(0x80 | (b & 0x3F))};
    EXPECT_EQ(jsonString(json::text(byte)), latin1) << "byte " << b;
  }
}

TEST(JsonString, UndoesEveryEscapeAndRefusesBrokenOnes) {
  EXPECT_EQ(jsonString(R"("\"\\\/\b\f\n\r\t")"), "\"\\/\b\f\n\r\t");
  EXPECT_EQ(jsonString(R"("\u00e9\u2192")"), "\xc3\xa9\xe2\x86\x92");
  // U+1D706 as its surrogate pair: 0xD706 over 0x10000, high 0xD800 + 0x35,
  // low 0xDC00 + 0x306.
  EXPECT_EQ(jsonString(R"("\ud835\udf06")"), "\xf0\x9d\x9c\x86");
  for (const char* text : {R"("\ud835")", R"("\udf06")", R"("\ud835\u0041")", R"("\u12")", R"("\x41")", R"("a\")",
                           R"("a"b")", "\"abc", "abc\"", "12", "null", "\""}) {
    EXPECT_FALSE(jsonString(text)) << text;
  }
}

// ---- writing values and layouts ----

TEST(JsonValues, AreWrittenAsTheToolsWriteNumbersAndNullWhereNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(json::number(1.0 / 3.0, 10), "0.3333333333");
  EXPECT_EQ(json::number(1.0 / 3.0, 12), "0.333333333333");
  EXPECT_EQ(json::number(-2.5e-7, 10), "-2.5e-07");
  EXPECT_EQ(json::number(std::optional<double>(), 10), "null");
  for (const double v : {inf, -inf, std::nan("")}) EXPECT_EQ(json::number(v, 10), "null") << v;
  EXPECT_EQ(json::stored(0.2f), "0.2");
  EXPECT_EQ(json::stored(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(json::whole(-12), "-12");
  EXPECT_EQ(json::truth(false), "false");
}

TEST(JsonObjectsAndArrays, AreWrittenOneMemberALineAtTheirDepthOrOnOneLine) {
  const std::string inner = json::Object().add("a", "1").add("b", json::text("x")).inlineText();
  EXPECT_EQ(inner, R"({"a": 1, "b": "x"})");
  const std::string list = json::Array().add(inner).add("null").text(1);
  EXPECT_EQ(list, "[\n    {\"a\": 1, \"b\": \"x\"},\n    null\n  ]");
  EXPECT_EQ(json::Object().add("list", list).add("k\"ey", "[]").text(0),
            "{\n  \"list\": [\n    {\"a\": 1, \"b\": \"x\"},\n    null\n  ],\n  \"k\\\"ey\": []\n}");
  EXPECT_EQ(json::Array().add("1").add("2").inlineText(), "[1, 2]");
  EXPECT_EQ(json::Object().text(2), "{}");
  EXPECT_EQ(json::Array().text(2), "[]");
}

// What the writer makes, the reader finds: each value at its path.
TEST(JsonRecord, ReadsBackEveryValueTheWriterWrote) {
  const std::string name = "a \"quoted\", {braced} name: [x] \xe9\n";
  const std::string record =
      json::Object()
          .add("source", json::text(name))
          .add("noise", json::Object()
                            .add("model", json::Object().add("a", json::number(3.9e4, 12)).inlineText())
                            .add("sigma", json::Array().add(json::number(27.5, 12)).add(json::stored(0.1f)).text(2))
                            .add("none", json::number(std::nan(""), 12))
                            .text(1))
          .add("flag", json::truth(true))
          .text(0);
  EXPECT_EQ(jsonString(*jsonMember(record, {"source"}).value), "a \"quoted\", {braced} name: [x] \xc3\xa9\n");
  EXPECT_EQ(jsonNumber(*jsonMember(record, {"noise", "model", "a"}).value), 3.9e4);
  EXPECT_EQ(jsonNumbers(*jsonMember(record, {"noise", "sigma"}).value), (std::vector<double>{27.5, 0.1}));
  EXPECT_EQ(jsonMember(record, {"noise", "none"}).value, "null");
  EXPECT_EQ(jsonMember(record, {"flag"}).value, "true");
}

// ---- reading ----

// A record shaped like prepare.json: the same key in several objects, a null
// object, a string holding the record's own punctuation, an array.
const std::string RECORD = R"({
  "source": "a \"quoted\", {braced} name: [x]",
  "background": {"model": "line", "left_level": 2071.5, "sides_differ": true},
  "noise": {
    "one_line": 196.6,
    "model": {"method": "band spread", "a": 3.9e4, "b": 3.93},
    "sample_sigma": [27.5, 27.6, 61.2]
  },
  "tilt": null,
  "warnings": []
})";

TEST(JsonMember, FindsEachKeyInTheObjectTheKeyBeforeItNames) {
  EXPECT_EQ(jsonMember(RECORD, {"noise", "model", "a"}).value, "3.9e4");
  EXPECT_EQ(jsonMember(RECORD, {"background", "model"}).value, "\"line\"");
  EXPECT_EQ(jsonMember(RECORD, {"noise", "model"}).value, R"({"method": "band spread", "a": 3.9e4, "b": 3.93})");
  EXPECT_EQ(jsonMember(RECORD, {"background", "sides_differ"}).value, "true");
  EXPECT_EQ(jsonMember(RECORD, {"tilt"}).value, "null");
  EXPECT_EQ(jsonMember(RECORD, {"source"}).value, R"("a \"quoted\", {braced} name: [x]")");
}

// A key of another object, or one below a null, is not the member asked for:
// the path up to the first key not found says where the record stops.
TEST(JsonMember, SaysHowFarThePathGoesWhereAKeyIsMissing) {
  struct Case {
    std::initializer_list<std::string_view> path;
    const char* missing;
  };
  const Case cases[] = {
      {{"background", "a"}, "background.a"},       // "a" is noise.model's
      {{"model"}, "model"},                        // not a member of the record itself
      {{"tilt", "angle_deg"}, "tilt.angle_deg"},   // tilt is null
      {{"noise", "one_line", "x"}, "noise.one_line.x"},
      {{"positions", "offset_um"}, "positions"},
  };
  for (const Case& c : cases) {
    const JsonLookup found = jsonMember(RECORD, c.path);
    EXPECT_FALSE(found.value) << c.missing;
    EXPECT_EQ(found.missing, c.missing);
  }
  EXPECT_EQ(jsonPathText({"noise", "model", "a"}), "noise.model.a");
}

TEST(JsonMember, ReadsNumbersAndArraysOfThemAndNothingElseAsNumbers) {
  EXPECT_EQ(jsonNumber("-2.25e-3"), -2.25e-3);
  for (const char* text : {"null", "\"12\"", "true", "1e999", "12abc", "", "{}"}) {
    EXPECT_FALSE(jsonNumber(text)) << text;
  }
  EXPECT_EQ(jsonNumbers(*jsonMember(RECORD, {"noise", "sample_sigma"}).value), (std::vector<double>{27.5, 27.6, 61.2}));
  EXPECT_EQ(jsonNumbers(*jsonMember(RECORD, {"warnings"}).value), std::vector<double>{});
  EXPECT_FALSE(jsonNumbers("[1, null, 3]"));
  EXPECT_FALSE(jsonNumbers("12"));
}

TEST(JsonMember, NamesTheRecordAndTheKeyWhereANeededNumberIsNotThere) {
  EXPECT_EQ(jsonNumberAt(RECORD, {"noise", "model", "b"}, "prepare.json"), 3.93);
  const struct {
    std::initializer_list<std::string_view> path;
    const char* message;
  } cases[] = {
      {{"noise", "model", "c"}, "prepare.json: has no noise.model.c"},
      {{"background", "model"}, "prepare.json: background.model is not a number"},
      {{"tilt"}, "prepare.json: tilt is not a number"},
  };
  for (const auto& c : cases) {
    try {
      jsonNumberAt(RECORD, c.path, "prepare.json");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// ---- the format ----

// A reader of major version 2: it reads versions 1 (no "format") and 2, of
// any minor version, of its own record, and refuses the rest naming the file
// and the version.
TEST(RecordFormat, IsReadForTheVersionsThisBuildKnowsAndRefusedOtherwise) {
  const RecordFormat format{"prepare.json", 2, 0};
  EXPECT_EQ(formatText(format), "wgindex prepare.json 2.0");
  const auto unknown = [](const std::string& version) {
    return "prepare.json: format version " + version +
           " is not one this build reads (prepare.json versions 1 to 2): it was written by another version of "
           "wgindex's tools";
  };
  const auto another = [](const std::string& text) {
    return "prepare.json: its format \"" + text +
           "\" is not that of a prepare.json record (\"wgindex prepare.json 2.0\")";
  };
  const struct {
    std::string record;
    int32_t major;        // read as, when not refused
    std::string refusal;  // else
  } cases[] = {
      {R"({"source": "a", "run": {}})", 1, ""},
      {R"({"noise": {"format": "wgindex prepare.json 9.0"}})", 1, ""},  // not the record's own member
      {R"({"format": "wgindex prepare.json 1.0"})", 1, ""},
      {R"({"format": "wgindex prepare.json 2.0", "source": "a"})", 2, ""},
      {"{\n  \"format\" : \"wgindex prepare.json 2.13\"\n}", 2, ""},
      {R"({"format": "wgindex prepare.json 3.0"})", 0, unknown("3.0")},
      {R"({"format": "wgindex prepare.json 0.4"})", 0, unknown("0.4")},
      {R"({"format": "wgindex prepare.json 99999999999.0"})", 0, unknown("99999999999.0")},
      {R"({"format": "wgindex refit.json 2.0"})", 0, another("wgindex refit.json 2.0")},
      {R"({"format": "wgindex prepare.json 2"})", 0, another("wgindex prepare.json 2")},
      {R"({"format": "wgindex prepare.json -2.0"})", 0, another("wgindex prepare.json -2.0")},
      {R"({"format": 2})", 0, "prepare.json: its format is not a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    try {
      EXPECT_EQ(requireRecordFormat(c.record, format, "prepare.json"), c.major);
      EXPECT_TRUE(c.refusal.empty());
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.refusal);
    }
  }
}

}  // namespace
}  // namespace wgindex::runfiles
