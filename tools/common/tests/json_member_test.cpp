// The reading of a member of a tool's JSON record by its path of keys.

#include "tools/common/json_member.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tools/tool_errors.hpp"

namespace wgindex::tools {
namespace {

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

}  // namespace
}  // namespace wgindex::tools
