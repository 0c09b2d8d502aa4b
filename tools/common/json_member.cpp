/*
 * Finds a member by scanning the text in place, with no tree built: jsonMember walks the path, and
 * at each key memberOf steps over the members before it with valueEnd and stringEnd. Positions are
 * offsets into the whole text, and an end that is not found is t.size(), so each scan stops there.
 * The number readers take the text that was cut out and refuse it by returning none; jsonNumberAt
 * turns a refusal into an InputError.
 */
#include "tools/common/json_member.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tools/tool_errors.hpp"

namespace wgindex::tools {
namespace {

constexpr std::string_view BLANKS = " \t\r\n";

std::size_t skipBlanks(std::string_view t, std::size_t at) {
  const std::size_t next = t.find_first_not_of(BLANKS, at);
  return next == std::string_view::npos ? t.size() : next;
}

// The end of the string whose opening quote is at `at`, just past its
// closing quote; t.size() when it has none.
std::size_t stringEnd(std::string_view t, std::size_t at) {
  for (std::size_t i = at + 1; i < t.size(); ++i) {
    if (t[i] == '\\') {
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
    // Braces and brackets share one count, so a mismatched pair is not noticed.
    int depth = 0;
    for (std::size_t i = at; i < t.size(); ++i) {
      if (t[i] == '"') {
        // The loop's ++i then lands just past the string; a bracket inside it, as in {"a":"}"}, is
        // never counted.
        i = stringEnd(t, i) - 1;
      } else if (t[i] == '{' || t[i] == '[') {
        ++depth;
      } else if ((t[i] == '}' || t[i] == ']') && --depth == 0) {
        return i + 1;
      }
    }
    return t.size();
  }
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
    // Less the two quotes: for "ab" at 4, keyEnd is 8 and the name is 2 characters from 5. Escapes
    // stay as written, so a key matches only in the same spelling.
    const std::string_view name = t.substr(i + 1, keyEnd - i - 2);
    const std::size_t colon = skipBlanks(t, keyEnd);
    if (colon >= t.size() || t[colon] != ':') return std::string_view::npos;
    const std::size_t value = skipBlanks(t, colon + 1);
    // Of duplicate keys the first wins.
    if (name == key) return value;
    i = skipBlanks(t, valueEnd(t, value));
    if (i >= t.size() || t[i] != ',') return std::string_view::npos;
    i = skipBlanks(t, i + 1);
  }
  return std::string_view::npos;
}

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
    // Grows before each search, so a failure at the second key of noise, model, a leaves
    // "noise.model".
    if (!found.missing.empty()) found.missing += '.';
    found.missing += key;
    at = memberOf(json, at, key);
    if (at == std::string_view::npos) return found;
  }
  found.value = std::string(json.substr(at, valueEnd(json, at) - at));
  found.missing.clear();
  return found;
}

std::optional<double> jsonNumber(std::string_view text) {
  const std::string copy(text);
  // Keeps out what strtod would also take: leading blanks, hexadecimal, inf and nan.
  if (copy.empty() || copy.find_first_not_of("+-0123456789.eE") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::vector<double>> jsonNumbers(std::string_view text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  std::vector<double> numbers;
  std::size_t i = skipBlanks(text, 1);
  // The last character is the closing bracket, so "[1, 2]" is read at 1 and 4 and stops at 5; "[]"
  // gives an empty list. An empty element fails in jsonNumber, which ends the loop.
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

double jsonNumberAt(std::string_view json, std::initializer_list<std::string_view> path, std::string_view record) {
  const JsonLookup member = jsonMember(json, path);
  // The message names the path only as far as the key not found; the next one names the whole
  // path.
  if (!member.value) throw InputError(std::string(record) + ": has no " + member.missing);
  const std::optional<double> v = jsonNumber(*member.value);
  if (!v) throw InputError(std::string(record) + ": " + jsonPathText(path) + " is not a number");
  return *v;
}

}  // namespace wgindex::tools
