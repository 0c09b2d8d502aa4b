/*
 * Builds JSON text from values already turned into text, and picks values out of JSON text without
 * building a tree. A writer nests by adding one object's or array's finished text as a value of
 * another, made for a depth one greater so that the indents line up. Reading takes two steps:
 * jsonMember walks the path with memberOf, which jumps over the values in between with valueEnd,
 * and returns the value's raw text; jsonNumber, jsonNumbers or jsonString then converts that text
 * or returns nothing. jsonNumberAt and requireRecordFormat turn such a refusal into an InputError
 * that names the record.
 */
#include "runfiles/json_record.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runfiles/input_error.hpp"
#include "runfiles/value_text.hpp"

namespace wgindex::runfiles {

// ---- writing ----

namespace json {
namespace {

// JSON itself demands an escape only below 0x20; U+007F to U+009F are added here, so text() has to
// catch them in their two-byte form too.
bool isControl(uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A character of U+0000 to U+00FF: escaped when a control character, else
// as UTF-8.
void appendLatin1(std::string& out, unsigned char c) {
  if (isControl(c)) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", c);
    out += escape;
  } else if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    // The upper two bits go into the lead byte and the lower six into the second: 0xE9 becomes
    // 0xC3 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence of two bytes or more that
// starts at s[i], or 0 where none does: the lead byte's range fixes the
// sequence's length and the range of its second byte, which excludes
// overlong forms, surrogates and code points beyond U+10FFFF.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed second-byte ranges do the excluding: E0 80 80 would be an overlong U+0000, ED
    // A0 80 the surrogate U+D800, and F4 90 80 80 the code point U+110000.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // This must come before the bytes after the lead are read, since indexing a string_view checks
  // no bounds.
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string number(double v, int digits) {
  // JSON has no spelling for infinity or NaN, and printf would write "inf" or "nan".
  if (!std::isfinite(v)) return NONE;
  // Sign, point and exponent take at most seven characters, so up to 40 digits fit with the
  // terminating null.
  char t[48];
  std::snprintf(t, sizeof t, "%.*g", digits, v);
  return t;
}

std::string number(const std::optional<double>& v, int digits) { return v ? number(*v, digits) : NONE; }

std::string stored(float v) { return std::isfinite(v) ? floatText(v) : NONE; }

std::string whole(long long v) { return std::to_string(v); }

std::string truth(bool v) { return v ? "true" : "false"; }

std::string text(std::string_view s) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // A length of 0 marks a byte that starts no well-formed sequence; it shares the single-byte
    // branch below, where appendLatin1 encodes it.
    const std::size_t length = c < 0x80 ? 1 : sequenceLength(s, i);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (length == 1 || length == 0) {
      appendLatin1(quoted, c);
    } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      appendLatin1(quoted, static_cast<unsigned char>(s[i + 1]));  // U+0080 to U+009F
    } else {
      quoted.append(s.substr(i, length));
    }
    i += length == 0 ? 1 : length;
  }
  return quoted + "\"";
}

// The first line gets no indent, because it follows the key or bracket that the caller has already
// placed. Keys are quoted and escaped here, but values go in as they are and must already be JSON
// text. Members keep their order, and a key added twice is written twice.
std::string Object::text(int depth) const {
  if (members_.empty()) return "{}";
  const std::string inner(static_cast<std::size_t>(2 * (depth + 1)), ' ');
  std::string t = "{\n";
  for (std::size_t i = 0; i < members_.size(); ++i) {
    // The json:: qualifier is needed: inside the class, the member text(int) hides the free
    // function that quotes a string.
    t += inner + json::text(members_[i].first) + ": " + members_[i].second + (i + 1 < members_.size() ? ",\n" : "\n");
  }
  return t + std::string(static_cast<std::size_t>(2 * depth), ' ') + "}";
}

std::string Object::inlineText() const {
  std::string t = "{";
  for (std::size_t i = 0; i < members_.size(); ++i) {
    t += (i > 0 ? ", " : "") + json::text(members_[i].first) + ": " + members_[i].second;
  }
  return t + "}";
}

std::string Array::text(int depth) const {
  if (elements_.empty()) return "[]";
  const std::string inner(static_cast<std::size_t>(2 * (depth + 1)), ' ');
  std::string t = "[";
  for (std::size_t i = 0; i < elements_.size(); ++i) t += (i > 0 ? ",\n" : "\n") + inner + elements_[i];
  return t + "\n" + std::string(static_cast<std::size_t>(2 * depth), ' ') + "]";
}

std::string Array::inlineText() const {
  std::string t = "[";
  for (std::size_t i = 0; i < elements_.size(); ++i) t += (i > 0 ? ", " : "") + elements_[i];
  return t + "]";
}

}  // namespace json

// ---- reading ----

namespace {

constexpr std::string_view BLANKS = " \t\r\n";

// Gives t.size() rather than npos at the end of the text, so callers can test the result against
// the size and pass it on as a position.
std::size_t skipBlanks(std::string_view t, std::size_t at) {
  const std::size_t next = t.find_first_not_of(BLANKS, at);
  return next == std::string_view::npos ? t.size() : next;
}

// The end of the string whose opening quote is at `at`, just past its
// closing quote; t.size() when it has none.
std::size_t stringEnd(std::string_view t, std::size_t at) {
  for (std::size_t i = at + 1; i < t.size(); ++i) {
    if (t[i] == '\\') {
      // Skips the escaped character, so that \" does not end the string, while the quote after an
      // escaped backslash does.
      ++i;
    } else if (t[i] == '"') {
      return i + 1;
    }
  }
  return t.size();
}

// The end of the value that starts at `at` (no blanks before it).
std::size_t valueEnd(std::string_view t, std::size_t at) {
  if (at >= t.size()) return at;
  if (t[at] == '"') return stringEnd(t, at);
  if (t[at] == '{' || t[at] == '[') {
    // Braces and brackets share one counter; whether each closes its own kind is not checked.
    int depth = 0;
    for (std::size_t i = at; i < t.size(); ++i) {
      if (t[i] == '"') {
        // Jumps over strings so that a brace inside one is not counted. The 1 taken off is given
        // back by the loop's increment.
        i = stringEnd(t, i) - 1;
      } else if (t[i] == '{' || t[i] == '[') {
        ++depth;
      } else if ((t[i] == '}' || t[i] == ']') && --depth == 0) {
        return i + 1;
      }
    }
    return t.size();
  }
  // A number, true, false or null runs up to a comma, a closing bracket or a blank; the delimiter
  // is not part of it.
  const std::size_t end = t.find_first_of(",}] \t\r\n", at);
  return end == std::string_view::npos ? t.size() : end;
}

// The value of member `key` of the object whose '{' is at `at`, as the
// position of its first character, or npos.
std::size_t memberOf(std::string_view t, std::size_t at, std::string_view key) {
  if (at >= t.size() || t[at] != '{') return std::string_view::npos;
  std::size_t i = skipBlanks(t, at + 1);
  while (i < t.size() && t[i] == '"') {
    const std::size_t keyEnd = stringEnd(t, i);
    // Cuts off both quotes: in {"a":1} the key starts at 1 and ends at 4, which leaves one
    // character from position 2. Keys are compared as written, with escapes not undone, and the
    // first of two equal keys wins.
    const std::string_view name = t.substr(i + 1, keyEnd - i - 2);
    const std::size_t colon = skipBlanks(t, keyEnd);
    if (colon >= t.size() || t[colon] != ':') return std::string_view::npos;
    const std::size_t value = skipBlanks(t, colon + 1);
    if (name == key) return value;
    // Passing over the whole value keeps the keys of nested objects from being taken for this
    // object's.
    i = skipBlanks(t, valueEnd(t, value));
    if (i >= t.size() || t[i] != ',') return std::string_view::npos;
    i = skipBlanks(t, i + 1);
  }
  return std::string_view::npos;
}

void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The four hex digits of a \u escape at t[at], or none.
std::optional<uint32_t> hexUnit(std::string_view t, std::size_t at) {
  if (at + 4 > t.size()) return std::nullopt;
  uint32_t unit = 0;
  const auto [end, error] = std::from_chars(t.data() + at, t.data() + at + 4, unit, 16);
  // from_chars stops at the first character that is not a hex digit, so the end is checked too:
  // "00g1" would otherwise pass as 0.
  if (error != std::errc() || end != t.data() + at + 4) return std::nullopt;
  return unit;
}

bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string jsonPathText(std::initializer_list<std::string_view> path) {
  std::string text;
  for (const std::string_view key : path) {
    if (!text.empty()) text += '.';
    text += key;
  }
  return text;
}

JsonLookup jsonMember(std::string_view json, std::initializer_list<std::string_view> path) {
  JsonLookup found;
  std::size_t at = skipBlanks(json, 0);
  for (const std::string_view key : path) {
    if (!found.missing.empty()) found.missing += '.';
    // The key is added before it is looked up, so a failure leaves the path up to and including
    // that key: for noise, model, a in a record without the model, "noise.model". Success clears
    // it.
    found.missing += key;
    // The value found becomes the place where the next key is looked up; memberOf refuses it if it
    // is not an object.
    at = memberOf(json, at, key);
    if (at == std::string_view::npos) return found;
  }
  found.value = std::string(json.substr(at, valueEnd(json, at) - at));
  found.missing.clear();
  return found;
}

std::optional<double> jsonNumber(std::string_view text) {
  // strtod needs a terminating null, which a string_view into a longer text does not provide.
  const std::string copy(text);
  // strtod alone would also take leading blanks, hex numbers, "inf" and "nan"; this character set
  // keeps them out.
  if (copy.empty() || copy.find_first_not_of("+-0123456789.eE") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an earlier ERANGE
  // would refuse a good number.
  errno = 0;
  const double v = std::strtod(copy.c_str(), &end);
  // The end test refuses text that only begins as a number, such as "1.2.3"; ERANGE refuses
  // "1e999".
  if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::vector<double>> jsonNumbers(std::string_view text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  std::vector<double> numbers;
  std::size_t i = skipBlanks(text, 1);
  // The last character is the closing bracket, so the scan stops in front of it; "[]" never enters
  // the loop and gives an empty list. A nested array is taken whole by valueEnd and then refused
  // by jsonNumber.
  while (i < text.size() - 1) {
    const std::size_t end = valueEnd(text, i);
    const auto v = jsonNumber(text.substr(i, end - i));
    if (!v) return std::nullopt;
    numbers.push_back(*v);
    i = skipBlanks(text, end);
    if (i < text.size() - 1) {
      if (text[i] != ',') return std::nullopt;
      i = skipBlanks(text, i + 1);
    }
  }
  return numbers;
}

std::optional<std::string> jsonString(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  const std::string_view body = text.substr(1, text.size() - 2);
  std::string s;
  for (std::size_t i = 0; i < body.size(); ++i) {
    // A bare quote inside means that the text is not one single string.
    if (body[i] == '"') return std::nullopt;
    if (body[i] != '\\') {
      s += body[i];
      continue;
    }
    // A backslash at the end of the body had escaped the closing quote, so the string is not
    // closed.
    if (++i == body.size()) return std::nullopt;
    if (body[i] == 'u') {
      std::optional<uint32_t> unit = hexUnit(body, i + 1);
      if (!unit || isLowSurrogate(*unit)) return std::nullopt;
      // Moves from the 'u' to the last hex digit; the loop's increment then steps past it.
      i += 4;
      if (isHighSurrogate(*unit)) {
        const std::optional<uint32_t> low =
            body.substr(i + 1, 2) == "\\u" ? hexUnit(body, i + 3) : std::optional<uint32_t>();
        if (!low || !isLowSurrogate(*low)) return std::nullopt;
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        unit = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
        i += 6;
      }
      appendUtf8(s, *unit);
      continue;
    }
    // The two strings are matched by position, so an escape and its meaning must stand at the same
    // index in both.
    const std::string_view escapes = "\"\\/bfnrt", meanings = "\"\\/\b\f\n\r\t";
    const std::size_t k = escapes.find(body[i]);
    if (k == std::string_view::npos) return std::nullopt;
    s += meanings[k];
  }
  return s;
}

double jsonNumberAt(std::string_view json, std::initializer_list<std::string_view> path, std::string_view record) {
  const JsonLookup member = jsonMember(json, path);
  if (!member.value) throw InputError(std::string(record) + ": has no " + member.missing);
  const std::optional<double> v = jsonNumber(*member.value);
  if (!v) throw InputError(std::string(record) + ": " + jsonPathText(path) + " is not a number");
  return *v;
}

// ---- the format ----

namespace {

constexpr std::string_view FORMAT_KEY = "format";

// The closing blank is part of the prefix, so a record whose name merely begins with this one does
// not match.
std::string formatPrefix(const RecordFormat& format) { return "wgindex " + std::string(format.record) + " "; }

// MAJOR of "MAJOR.MINOR", each one or more digits; none for any other text,
// 0 for a major too large to be any version.
std::optional<int32_t> majorVersion(std::string_view version) {
  const std::size_t dot = version.find('.');
  const std::string_view major = version.substr(0, dot);
  // Without a dot the minor part is empty and fails the digits test; with two, as in "2.0.1", the
  // second dot fails it.
  const std::string_view minor = dot == std::string_view::npos ? "" : version.substr(dot + 1);
  const auto digits = [](std::string_view d) {
    return !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(major) || !digits(minor)) return std::nullopt;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(major.data(), major.data() + major.size(), value);
  // An overflowing major such as 99999999999 gives 0, which requireRecordFormat refuses as an
  // unreadable version and not as a foreign format.
  return error == std::errc() && end == major.data() + major.size() ? value : 0;
}

}  // namespace

std::string formatText(const RecordFormat& format) {
  return formatPrefix(format) + std::to_string(format.major) + "." + std::to_string(format.minor);
}

int32_t requireRecordFormat(std::string_view json, const RecordFormat& format, std::string_view name) {
  const JsonLookup member = jsonMember(json, {FORMAT_KEY});
  if (!member.value) return 1;
  const std::string file(name);
  const std::optional<std::string> text = jsonString(*member.value);
  if (!text) throw InputError(file + ": its format is not a text");
  const std::string prefix = formatPrefix(format);
  const std::optional<int32_t> major =
      text->starts_with(prefix) ? majorVersion(std::string_view(*text).substr(prefix.size())) : std::nullopt;
  if (!major) {
    throw InputError(file + ": its format \"" + *text + "\" is not that of a " + std::string(format.record) +
                     " record (\"" + formatText(format) + "\")");
  }
  // The minor version is not compared: with a format of 2.0, a record of 2.7 is accepted and gives
  // 2.
  if (*major < 1 || *major > format.major) {
    throw InputError(file + ": format version " + text->substr(prefix.size()) + " is not one this build reads (" +
                     std::string(format.record) + " versions 1 to " + std::to_string(format.major) +
                     "): it was written by another version of wgindex's tools");
  }
  return *major;
}

}  // namespace wgindex::runfiles
