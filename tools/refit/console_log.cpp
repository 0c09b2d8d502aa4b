/*
 * Recovers a fit's numbers from the saved console text of a run. The text is split into lines,
 * headings are located by their exact words, and the values are read from the lines that follow.
 * Searches run from the end, so the last occurrence counts when a log holds several. At least one
 * of the two tables must be readable or an InputError is thrown, while the reconstruction and the
 * final parameters may be missing.
 */
#include "tools/refit/console_log.hpp"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "tools/refit/input_error.hpp"
#include "tools/refit/text_fields.hpp"

namespace wgindex::refit {
namespace {

using Lines = std::vector<std::string_view>;
constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

// Compares word by word, so the spacing between columns does not matter, but an extra or missing
// word does. The sizes are compared first because std::equal would otherwise read past the shorter
// list.
bool hasFields(std::string_view line, std::initializer_list<std::string_view> words) {
  const std::vector<std::string_view> fields = splitFields(line);
  return fields.size() == words.size() && std::equal(fields.begin(), fields.end(), words.begin());
}

// The index of the last line for which the test holds, or NOT_FOUND.
template <class Test>
std::size_t lastLine(const Lines& lines, Test test) {
  // The counter stays one above the index, since an unsigned index counting down to zero would
  // wrap round and never end the loop.
  for (std::size_t i = lines.size(); i > 0; --i) {
    if (test(lines[i - 1])) return i - 1;
  }
  return NOT_FOUND;
}

bool isAsterisks(std::string_view field) { return field.find_first_not_of('*') == std::string_view::npos; }

// The four fixed-point fields of a table's value line, found among the few
// lines after its heading (the headings take three lines in all); false when
// none of them is such a line.
bool readTableValues(const Lines& lines, std::size_t heading, std::array<std::optional<double>, 4>& values) {
  constexpr std::size_t SEARCHED_LINES = 4;
  for (std::size_t i = heading + 1; i < lines.size() && i <= heading + SEARCHED_LINES; ++i) {
    const std::vector<std::string_view> fields = splitFields(lines[i]);
    if (fields.size() != values.size()) continue;
    // Collected apart from the result, so a line that fails at its third field leaves the caller's
    // values untouched. A field of asterisks counts as part of a value line but stays absent.
    std::array<std::optional<double>, 4> parsed;
    bool isValueLine = true;
    for (std::size_t j = 0; j < fields.size() && isValueLine; ++j) {
      double v = 0.0;
      if (parseNumber(fields[j], v)) {
        parsed[j] = v;
      } else {
        isValueLine = isAsterisks(fields[j]);
      }
    }
    if (isValueLine) {
      values = parsed;
      return true;
    }
  }
  return false;
}

// "x( j)=" followed by a fixed-point value: records j and the value (absent
// for asterisks); false for any other line.
bool readParameterLine(std::string_view line, int& j, std::optional<double>& value) {
  // For "x( 2)= 1.50" the text between the brackets gives j = 2, and the text after ")=" gives the
  // value 1.50. Each side must be exactly one field.
  const std::size_t open = line.find_first_not_of(' ');
  if (open == std::string_view::npos || line.substr(open, 2) != "x(") return false;
  const std::size_t close = line.find(")=", open);
  if (close == std::string_view::npos) return false;
  const std::vector<std::string_view> index = splitFields(line.substr(open + 2, close - open - 2));
  const std::vector<std::string_view> rest = splitFields(line.substr(close + 2));
  double number = 0.0;
  if (index.size() != 1 || rest.size() != 1 || !parseNumber(index[0], number)) return false;
  j = static_cast<int>(number);
  value.reset();
  double v = 0.0;
  if (parseNumber(rest[0], v)) value = v;
  return true;
}

void readFinalParameters(const Lines& lines, ConsoleLog& log) {
  // A later line for the same j replaces an earlier one, even with an absent value, so the last
  // printed set remains. Numbers 1 to 4 map to slots 0 to 3, and others are ignored.
  for (const std::string_view line : lines) {
    int j = 0;
    std::optional<double> value;
    if (readParameterLine(line, j, value) && j >= 1 && j <= 4) {
      log.finalParameters[static_cast<std::size_t>(j - 1)] = value;
    }
  }
}

// Keeps lines of exactly three numbers within first up to but not including end, and passes over
// everything else, such as prompts and headings.
void readReconstruction(const Lines& lines, std::size_t first, std::size_t end, ConsoleLog& log) {
  for (std::size_t i = first; i < end; ++i) {
    const std::vector<std::string_view> fields = splitFields(lines[i]);
    ReconstructedPoint p;
    if (fields.size() == 3 && parseNumber(fields[0], p.x) && parseNumber(fields[1], p.deltaN1000) &&
        parseNumber(fields[2], p.field)) {
      log.reconstruction.push_back(p);
    }
  }
}

}  // namespace

ConsoleLog readConsoleLog(const std::string& path) {
  const std::string bytes = readWholeFile(path);
  // The lines are views into bytes, which must outlive them.
  const Lines lines = splitLines(bytes);
  ConsoleLog log;

  const std::size_t parameterHeading = lastLine(lines, [](std::string_view line) {
    return hasFields(line, {"space", "waveguide", "lightwave", "substrate"});
  });
  const std::size_t resultHeading = lastLine(lines, [](std::string_view line) {
    return hasFields(line, {"center", "of", "refractive", "distrib.", "substrat"});
  });
  // A heading with no value line after it counts as a missing table.
  const bool hasParameters = parameterHeading != NOT_FOUND && readTableValues(lines, parameterHeading, log.parameters);
  const bool hasResult = resultHeading != NOT_FOUND && readTableValues(lines, resultHeading, log.programFit);
  if (!hasParameters && !hasResult) {
    throw InputError(path + ": holds neither the parameter table nor the result table of a run");
  }

  const std::size_t rangeQuestion = lastLine(lines, [](std::string_view line) {
    return line.find("give the limit of the range to be fitted") != std::string_view::npos;
  });
  if (rangeQuestion != NOT_FOUND) {
    // Points end at the result heading only if it comes after the question; one above it cannot
    // close this section, which then runs to the end of the log.
    const std::size_t end = resultHeading != NOT_FOUND && resultHeading > rangeQuestion ? resultHeading : lines.size();
    readReconstruction(lines, rangeQuestion + 1, end, log);
    // Starts at the question, so parameter lines printed before it are ignored, but goes on past
    // the result heading to the end of the log.
    readFinalParameters(Lines(lines.begin() + static_cast<std::ptrdiff_t>(rangeQuestion), lines.end()), log);
  }
  return log;
}

}  // namespace wgindex::refit
