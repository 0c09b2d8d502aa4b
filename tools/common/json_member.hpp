#pragma once
// A member of a JSON record that a tool wrote (prepare.json, refit.json),
// found by its path of keys: each key a member of the object that the path
// before it names, at any layout of blanks and lines.
//
//   jsonMember(json, path)   the value's text: a number, true, false, null, a
//                            quoted string with its quotes, or an object or
//                            array with its brackets. Without a value, where
//                            a key of the path is missing or a step of the
//                            path is not an object: `missing` is the path up
//                            to the first key not found ("positions",
//                            "noise.model") and `value` is empty.
//   jsonPathText(path)       the path as the messages show it: "noise.model.a"
//   jsonNumber(text)         the finite number the value's text is, or none
//                            (null, a string, an object, out of range)
//   jsonNumbers(text)        the numbers of an array of numbers, or none for
//                            anything else (a null among them included)
//   jsonNumberAt(json, path, record)
//                            the finite number at the path, for a value a
//                            tool needs: InputError "RECORD: has no MISSING"
//                            or "RECORD: PATH is not a number" otherwise
//
// The reader follows strings (with their escapes) and nesting; it checks no
// more of the text's form than it needs to find the member, so text that is
// not JSON may give no value where a strict parser would refuse.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wgindex::tools {

struct JsonLookup {
  std::optional<std::string> value;
  std::string missing;
};

JsonLookup jsonMember(std::string_view json, std::initializer_list<std::string_view> path);
std::string jsonPathText(std::initializer_list<std::string_view> path);
std::optional<double> jsonNumber(std::string_view text);
std::optional<std::vector<double>> jsonNumbers(std::string_view text);
double jsonNumberAt(std::string_view json, std::initializer_list<std::string_view> path, std::string_view record);

}  // namespace wgindex::tools
