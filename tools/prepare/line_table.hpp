#pragma once
// A line scan exported as a text table: one sample per row, a position in µm
// and an intensity.
//
// The fields of a row are separated by commas when the first row holds one
// (CSV), else by blanks (spaces or tabs); around a comma blanks and double
// quotes are dropped. Empty lines and lines starting with '#' are passed over,
// as is a UTF-8 byte-order mark. The first row is a header when any of its
// fields is not a number; its names can then choose the columns.
//
// A column is chosen by its header name (exactly, else ignoring case) or by its
// 1-based number; without a choice the position is the first numeric column of
// the first data row and the intensity the next one, passing over a column the
// other choice took.
//
// The positions must increase in equal steps: every step may differ from the
// mean step, (last - first) / (rows - 1), by at most SPACING_TOLERANCE of it.
// Exported positions carry a few digits, so their steps scatter by the
// rounding; one missing or doubled sample moves a step by all of it.
//
// Throws InputError naming the file and the line of the file: a field that is
// not a number (with its text), a row too short for the chosen columns, the
// first step out of tolerance, positions that do not increase, an unknown
// column name, a file beyond MAX_TABLE_BYTES or MAX_TABLE_ROWS, fewer than two
// rows.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

inline constexpr double SPACING_TOLERANCE = 0.01;
inline constexpr std::uintmax_t MAX_TABLE_BYTES = std::uintmax_t{64} << 20;
inline constexpr int32_t MAX_TABLE_ROWS = 1'000'000;

struct LineTable {
  std::vector<double> position;   // µm
  std::vector<double> intensity;
  std::vector<int32_t> fileLine;  // the line of the file each sample came from
  double spacing = 0.0;           // the mean step, µm
  TableFacts facts;
};

LineTable readLineTable(const std::filesystem::path& file, const std::optional<std::string>& positionColumn,
                        const std::optional<std::string>& intensityColumn);

}  // namespace wgindex::prepare
