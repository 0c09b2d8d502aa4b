/*
 * Parses the three result files of a run into vectors of records. The two free-form files share
 * one template that walks the lines, skips those without a value and demands a fixed count of
 * numbers; the table is cut by its column layout instead, because its fields may touch. The first
 * bad line throws, so a caller gets either the whole file or an InputError.
 */
#include "runfiles/run_records.hpp"

#include <array>
#include <string_view>

#include "runfiles/dialogue.hpp"
#include "runfiles/record_values.hpp"
#include "runfiles/run_files.hpp"

namespace wgindex::runfiles {
namespace {

// Expects the line counted from 1, so the callers pass their index plus one.
std::string at(std::string_view file, std::size_t line) {
  return std::string(file) + " line " + std::to_string(line) + ": ";
}

// N is both the size of the array and the count of numbers a line must hold.
template <std::size_t N>
struct Record {
  std::array<float, N> values{};
  int line = 0;
};

// The records of N values of a file, and the lines that hold no value skipped.
template <std::size_t N>
std::vector<Record<N>> readRecords(const std::string& text, std::string_view file, std::string_view what) {
  std::vector<Record<N>> records;
  const std::vector<std::string> lines = textLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (holdsNoValue(lines[i])) continue;
    Record<N> record;
    record.line = static_cast<int>(i + 1);
    if (!readValues(lines[i], record.values)) {
      throw InputError(at(file, i + 1) + "expected " + std::to_string(N) + " numbers (" + std::string(what) +
                       "), found '" + lines[i] + "'");
    }
    records.push_back(record);
  }
  return records;
}

}  // namespace

std::vector<EchoRecord> readProfileEcho(const std::string& text) {
  std::vector<EchoRecord> echo;
  for (const auto& r : readRecords<2>(text, PROFILE_ECHO.name, "position and sample")) {
    echo.push_back({r.values[0], r.values[1]});
  }
  // Tested after the reading, so a file of nothing but empty lines is refused as well as an empty
  // text.
  if (echo.empty()) throw InputError(std::string(PROFILE_ECHO.name) + " holds no samples");
  return echo;
}

std::vector<TableRow> readReconstructionTable(const std::string& text) {
  const std::string_view file = RECONSTRUCTION_TABLE.name;
  std::vector<TableRow> rows;
  const std::vector<std::string> lines = textLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (holdsNoValue(lines[i])) continue;
    const std::optional<std::vector<std::string_view>> fields =
        fieldsByLayout(lines[i], RECONSTRUCTION_TABLE_LINE);
    if (!fields) {
      throw InputError(at(file, i + 1) + "expected five fields of twelve columns, found " +
                       std::to_string(lines[i].size()) + " columns");
    }
    // Two outcomes have to stay apart: readField returning false is an error, while true with v[k]
    // left empty is a field of asterisks, which the row keeps as no value.
    std::array<std::optional<float>, 5> v;
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (!readField((*fields)[k], v[k])) {
        throw InputError(at(file, i + 1) + "the field '" + std::string((*fields)[k]) + "' is not a number");
      }
    }
    rows.push_back({v[0], v[1], v[2], v[3], v[4], static_cast<int>(i + 1)});
  }
  if (rows.empty()) throw InputError(std::string(file) + " holds no rows");
  return rows;
}

std::vector<IndexRecord> readIndexProfile(const std::string& text) {
  std::vector<IndexRecord> points;
  // Unlike the echo, these records keep their line, so that a tool can point to it later.
  for (const auto& r : readRecords<3>(text, INDEX_PROFILE.name, "position, index difference and model")) {
    points.push_back({r.values[0], r.values[1], r.values[2], r.line});
  }
  if (points.empty()) {
    throw InputError(std::string(INDEX_PROFILE.name) + " holds no points: the run ended before its result");
  }
  return points;
}

}  // namespace wgindex::runfiles
