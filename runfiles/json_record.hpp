#pragma once
// The JSON of the records the companion tools keep beside a run
// (prepare.json, refit.json: prepare_record.hpp, refit_record.hpp): one way
// to write them and one way to read them.
//
// These records are read by the tools and by the scripts around a lab's runs
// long after they were written: changing how a value is written or read
// (a number's digits, an escape, what an invalid byte becomes, how a format
// is named or refused) breaks stored files and those scripts.
//
// Writing (namespace json): values as their JSON text, and the objects and
// arrays that hold them, in the order added.
//   number(v, digits)   printf's %.<digits>g; null when v is not finite (or
//                       absent)
//   stored(v)           a 32-bit value as a run file holds it: the shortest
//                       text that reads back as it (value_text.hpp); null
//                       when not finite
//   whole(v), truth(b)  an integer; true or false
//   text(s)             s quoted: '"' and '\' escaped by a backslash, every
//                       control character (U+0000 to U+001F, U+007F and U+0080
//                       to U+009F) as \u00XX with lower-case hex, and valid
//                       UTF-8 for any bytes: a well-formed UTF-8 sequence is
//                       kept as it is, and each byte of an ill-formed one
//                       (a stray continuation byte, a sequence cut short, an
//                       overlong form, a surrogate, beyond U+10FFFF) stands
//                       for the character of its value in Latin-1 (ISO
//                       8859-1), the encoding of most names that are not
//                       UTF-8: the byte 0xE9 of a Latin-1 "café" is written
//                       "é", a lone 0x80 "\u0080"
//   Object              text(depth): one member a line, indented by two
//                       blanks a level below the object's depth, the closing
//                       brace at the depth; inlineText(): {"a": 1, "b": 2}
//   Array               text(depth): one element a line, likewise;
//                       inlineText(): [1, 2]. An empty object or array is
//                       {} or [].
//
// Reading: a member found by its path of keys, each key a member of the
// object that the path before it names, at any layout of blanks and lines.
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
//   jsonString(text)         the string the value's text is, its escapes
//                            undone (\uXXXX, with surrogate pairs, as UTF-8),
//                            or none for anything else or a broken escape
//   jsonNumberAt(json, path, record)
//                            the finite number at the path, for a value a
//                            tool needs: InputError "RECORD: has no MISSING"
//                            or "RECORD: PATH is not a number" otherwise
// The reader follows strings (with their escapes) and nesting; it checks no
// more of the text's form than it needs to find the member, so text that is
// not JSON may give no value where a strict parser would refuse.
//
// A record's format: the first member of each record, "format", names the
// record and its version, "wgindex NAME MAJOR.MINOR" ("wgindex prepare.json
// 2.0"). A key added to a record takes the next minor version, and a reader
// of the same major version reads the record as before; a key that goes or
// changes its meaning, unit or form takes the next major version. A record
// without "format" was written before records carried one: version 1.
// requireRecordFormat(json, format, name) returns the major version the
// record has, from 1 to format.major, and throws InputError naming the file
// as `name` otherwise (RECORD is format.record):
//   "NAME: its format "TEXT" is not that of a RECORD record ("wgindex RECORD
//   MAJOR.MINOR")"                       another record's, or not a format
//   "NAME: its format is not a text"     a number, null, an object
//   "NAME: format version V is not one this build reads (RECORD versions 1
//   to MAJOR): it was written by another version of wgindex's tools"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wgindex::runfiles {

namespace json {

std::string number(double v, int digits);
std::string number(const std::optional<double>& v, int digits);
std::string stored(float v);
std::string whole(long long v);
std::string truth(bool v);
std::string text(std::string_view s);
inline constexpr const char* NONE = "null";

class Object {
 public:
  Object& add(std::string key, std::string value) {
    members_.emplace_back(std::move(key), std::move(value));
    return *this;
  }
  std::string text(int depth) const;
  std::string inlineText() const;

 private:
  std::vector<std::pair<std::string, std::string>> members_;
};

class Array {
 public:
  Array& add(std::string value) {
    elements_.push_back(std::move(value));
    return *this;
  }
  std::string text(int depth) const;
  std::string inlineText() const;

 private:
  std::vector<std::string> elements_;
};

}  // namespace json

struct JsonLookup {
  std::optional<std::string> value;
  std::string missing;
};

JsonLookup jsonMember(std::string_view json, std::initializer_list<std::string_view> path);
std::string jsonPathText(std::initializer_list<std::string_view> path);
std::optional<double> jsonNumber(std::string_view text);
std::optional<std::vector<double>> jsonNumbers(std::string_view text);
std::optional<std::string> jsonString(std::string_view text);
double jsonNumberAt(std::string_view json, std::initializer_list<std::string_view> path, std::string_view record);

struct RecordFormat {
  std::string_view record;  // the file's name: "prepare.json"
  int32_t major;
  int32_t minor;
};

// "wgindex prepare.json 2.0", the value of the record's "format".
std::string formatText(const RecordFormat& format);
int32_t requireRecordFormat(std::string_view json, const RecordFormat& format, std::string_view name);

}  // namespace wgindex::runfiles
