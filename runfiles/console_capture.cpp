#include "runfiles/console_capture.hpp"

#include <cstdint>
#include <span>

#include "runfiles/dialogue.hpp"
#include "runfiles/record_values.hpp"

namespace wgindex::runfiles {
namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

std::string_view withoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Whether a line shows the given text.
bool shows(std::string_view line, std::string_view text) {
  return withoutTrailingBlanks(line) == withoutTrailingBlanks(text);
}

// A formatted text record as the console shows it.
std::string_view shownText(Format oneText) { return oneText.front().text.substr(1); }

// The record behind a console line: the console dropped its first character,
// which is a blank for every record the run writes.
std::string recordOf(std::string_view line) {
  std::string record(1, ' ');
  record.append(line);  // appended: GCC 12 warns wrongly about " " + string
  return record;
}

// The values of a line shown from a formatted record, field by field (absent
// for asterisks); the values stay as they were when the line is not such a
// record.
template <std::size_t N>
void readFormattedLine(std::string_view line, Format layout, std::array<std::optional<float>, N>& values) {
  const std::string record = recordOf(line);  // the fields are views of it
  const std::optional<std::vector<std::string_view>> fields = fieldsByLayout(record, layout);
  if (!fields || fields->size() != N) return;
  std::array<std::optional<float>, N> read;
  for (std::size_t j = 0; j < N; ++j) {
    if (!readField((*fields)[j], read[j])) return;
  }
  values = read;
}

bool showsAll(const Lines& lines, std::size_t first, std::span<const std::string_view> texts) {
  if (first + texts.size() > lines.size()) return false;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (!shows(lines[first + k], texts[k])) return false;
  }
  return true;
}

// The parameter table: its headings, its line of values and the fitting
// title, then the question.
void readParameterTable(const Lines& lines, std::size_t question, ConsoleCapture& c) {
  const std::size_t headings = std::size(PARAMETER_HEADING);
  if (question < headings + 2) return;
  const std::size_t valueLine = question - 2;
  if (!showsAll(lines, valueLine - headings, PARAMETER_HEADING) ||
      !shows(lines[question - 1], shownText(FITTING_TITLE))) {
    return;
  }
  readFormattedLine(lines[valueLine], PARAMETER_LINE, c.parameters);
}

// "x( j)=" and the value: the fit's parameter j.
void readFitParameter(std::string_view line, ConsoleCapture& c) {
  const std::string record = recordOf(line);  // the fields are views of it
  const std::optional<std::vector<std::string_view>> fields = fieldsByLayout(record, FIT_PARAMETER_LINE);
  int32_t j = 0;
  std::optional<float> value;
  if (!fields || !readInteger((*fields)[0], j) || !readField((*fields)[1], value)) return;
  if (j >= 1 && j <= static_cast<int32_t>(c.finalParameters.size())) {
    c.finalParameters[static_cast<std::size_t>(j - 1)] = value;
  }
}

bool isClosed(const Lines& lines) {
  for (std::size_t i = lines.size(); i > 0; --i) {
    if (!withoutTrailingBlanks(lines[i - 1]).empty()) return shows(lines[i - 1], CLOSING_MESSAGE);
  }
  return false;
}

}  // namespace

ConsoleCapture readConsoleCapture(const std::string& text, std::string_view name) {
  const Lines lines = textLines(text);
  std::size_t question = NOT_FOUND;
  for (std::size_t i = lines.size(); i > 0 && question == NOT_FOUND; --i) {
    if (shows(lines[i - 1], RANGE_QUESTION_SHOWN)) question = i - 1;
  }
  if (question == NOT_FOUND) {
    throw InputError(std::string(name) + ": no range question ('" + std::string(RANGE_QUESTION_SHOWN) +
                     "'): not the console output of a run");
  }
  ConsoleCapture c;
  readParameterTable(lines, question, c);
  std::size_t i = question + 1;
  for (std::array<float, 1> v{}; i < lines.size() && readValues(lines[i], v); ++i) c.smoothed.push_back(v[0]);
  for (std::array<float, 3> v{}; i < lines.size() && readValues(lines[i], v); ++i) {
    c.reconstruction.push_back({v[0], v[1], v[2]});
  }
  for (; i < lines.size(); ++i) {
    readFitParameter(lines[i], c);
    const std::size_t valueLine = i + std::size(RESULT_HEADING);
    if (valueLine < lines.size() && showsAll(lines, i, RESULT_HEADING)) {
      readFormattedLine(lines[valueLine], RESULT_LINE, c.result);
    }
  }
  c.finished = isClosed(lines);
  return c;
}

}  // namespace wgindex::runfiles
