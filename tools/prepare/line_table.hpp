#pragma once
// A line scan exported as a text table: one sample per row, a position and an
// intensity.
//
// Reading. The file is read whole (at most MAX_TABLE_BYTES, MAX_TABLE_ROWS
// rows) and its rows are kept as places in that text; a row's fields are found
// when a column is read, and only the columns used are kept, as numbers. So
// memory is the file's size and a few numbers a row, whatever the row holds.
//
// Lines end with LF, CR LF or a lone CR (as classic Mac OS programs write), in
// any mix; which is recorded. Empty lines and lines starting with '#' are
// passed over, as is a UTF-8 byte-order mark.
//
// Separators. The first row, else the second, that reads as two or more
// numbers and nothing else decides between ';', ',' (CSV) and blanks (runs of
// spaces and tabs); no row reads so under two of them. Blanks become tabs
// alone when the first data row reads so split at tabs and the header, if
// any, holds a tab: the header's names then keep their spaces, and every row
// is split at its tabs. Blanks around a field and one pair of double quotes
// around it are dropped; a separator within quotes is part of the field.
//
// Numbers. strtod's form, at most MAX_NUMBER_CHARACTERS long, with either
// decimal mark: a point, or a comma (where the separator is not a comma, or
// within quotes): decimal commas are read and recorded. A table writes every number with one mark: a point in one number
// and a comma in another is refused, naming both lines. A number holding both
// marks is no number (a table groups no thousands).
//
// Header. The first row is a header when it holds no number, or a field that
// is neither a number nor empty; its names can then choose the columns.
//
// Columns. A column is chosen by its header name (exactly, else ignoring
// case) or by its 1-based number; one column cannot be both (UsageError).
// Without a choice the position is the first numeric column of the first data
// row and the intensity the next one, passing over a column the other choice
// took. With neither chosen, a first column that counts the rows (0, 1, 2 ...
// or 1, 2, 3 ... exactly, under a name that names no unit) beside at least two
// more numeric columns is a row number, as in an image program's results
// table: it is passed over (and recorded) when the next column increases in
// equal steps, as positions do, else the table is refused, asking for the
// columns.
//
// Position unit. The position column's name says it: the words in its last
// parentheses or brackets, else any word of it, among nm, µm (um, micron,
// micrometre), mm, cm and px (pixel), singular or plural. A length is
// converted to µm and takes no pixel pitch (UsageError). Pixels take the
// object-plane pitch given (TableRequest::umPerPixel) and are refused without
// it (UsageError). A name whose brackets name no unit of these is refused. With
// no unit named the positions are pixels when a pitch is given, else µm,
// unless they step by exactly 1 (0, 1, 2 ...): they count pixels, and are
// refused without a pitch (a pitch of 1 reads them as µm).
//
// Spacing. The positions must increase in equal steps: every step may differ
// from the mean step, (last - first) / (rows - 1), by at most SPACING_TOLERANCE
// of it. Exported positions carry a few digits, so their steps scatter by the
// rounding; one missing or doubled sample moves a step by all of it.
//
// Throws InputError naming the file, the line of the file, what is wrong and
// what to do: a field that is not a number (with its text), mixed decimal
// marks, a row too short for the chosen columns (with the separator), the
// first step out of tolerance, positions that do not increase, an unknown
// column name, a unit that is not read, a row number beside uneven columns,
// fewer than two numeric columns, a position that is no finite number once in
// µm, a file beyond MAX_TABLE_BYTES or MAX_TABLE_ROWS, fewer than two rows. Throws UsageError (naming --pixel,
// --magnification or --columns) for a table in pixels without a pitch, a
// pitch for positions in a length, the same column chosen twice.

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
inline constexpr std::size_t MAX_NUMBER_CHARACTERS = 100;  // a longer field is no number

// What the options say about a table.
struct TableRequest {
  std::optional<std::string> positionColumn, intensityColumn;  // a header name or a 1-based number
  std::optional<double> umPerPixel;                            // the object-plane pixel pitch, µm
};

struct LineTable {
  std::vector<double> position;   // µm in the object plane
  std::vector<double> intensity;
  std::vector<int32_t> fileLine;  // the line of the file each sample came from
  double spacing = 0.0;           // the mean step, µm
  TableFacts facts;
};

LineTable readLineTable(const std::filesystem::path& file, const TableRequest& request);

// "nm", "um", "mm", "cm" or "px", as messages, the printout and prepare.json write it.
std::string positionUnitSymbol(PositionUnit unit);

// "commas", "semicolons", "tabs" or "blanks", as messages and the printout write it.
std::string tableSeparatorName(TableSeparator separator);

}  // namespace wgindex::prepare
