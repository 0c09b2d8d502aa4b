#pragma once
// prepare.json: the record of one preparation (wgindex-prepare), as one JSON
// object, for people and for the tools and scripts that read the run
// afterwards (wgindex-refit, wgindex-plot, the frame evaluation), written and
// read through json_record.hpp.
//
// This is a contract with every stored run directory and every script that
// reads one: renaming a key, changing a value's unit or form, or changing
// the format's name breaks them. A key added takes the next minor version of
// PREPARE_FORMAT; a key that goes or changes takes the next major version,
// which the readers of this build then refuse (json_record.hpp). Version 1
// is the record before "format": the same keys without it.
//
// Numbers are written with PREPARE_NUMBER_DIGITS significant digits, and a
// 32-bit value of the run's own files (xdat, the advice) as the run file holds
// it (json::stored); null where a figure does not apply or is not finite.
//
// format        "wgindex prepare.json 2.0", the first member
// The other keys, in order (names of PrepareRecord's fields in snake case;
// lengths in um, intensities in the source's units):
//   source, source_kind ("tiff", "png", "table")
//   source_facts  width, height, bits_per_sample, sample_format ("floating
//                 point", "unsigned integer"; null for a table), colour,
//                 luminance ("rec709", "rec601" or null), alpha_ignored,
//                 whole_image_read, page, pages (null for a table),
//                 page_from_option
//   cut           (images, else null) lines ("rows", "columns"),
//                 lines_from_option, mode_height_rows, mode_width_columns,
//                 peak_line, peak_line_from_option, first_line, last_line,
//                 count, count_from_option
//   table         (tables, else null) rows, header, line_ends ("LF",
//                 "CR LF", "CR", "mixed"), separator ("comma", "semicolon",
//                 "tab", "blanks"), decimal_mark ("point", "comma"),
//                 position_column, intensity_column, position_name,
//                 intensity_name, row_number_column (the column passed over
//                 because it counts the rows, or null), position_unit ("nm",
//                 "um", "mm", "cm", "px"), unit_from ("header", "pixel
//                 option", "assumed": no unit named, taken as um),
//                 um_per_unit (um = position * um_per_unit: the object-plane
//                 pitch for pixels), spacing_tolerance
//   tilt          (images of 5 lines or more, else null) angle_deg and
//                 sigma_deg (the stripe against the lines), corrected (the
//                 lines were shifted to follow it), limit_deg, lines_used
//   averaging     (images, else null) method ("clipped mean", "mean"),
//                 replaced_pixels (clipped)
//   saturation    level, source ("level option", "MaxSampleValue tag",
//                 "sBIT chunk", "camera bits option", "storage range", or
//                 null when not checked), file_top, count, first (a list of
//                 {column, row}), allowed, in_mode (touching the crop's
//                 samples; a table: all), outside_mode (left out)
//   background    method ("tails", "dark frame", "none"), model ("line",
//                 "constant", "dark frame", "none"), dark_frame, value (at
//                 the mode's peak), left_median, right_median (each far
//                 tail's, as measured), left_level, right_level (subtracted,
//                 at each tail's middle), slope_per_um (of what is
//                 subtracted), sides_differ, tail_samples, negatives_clipped
//   noise         one_line, averaged (one sample of the average), tail_pairs
//                 (the far tails' estimates); model: method ("band spread",
//                 "tails"), a and b (sigma^2 = a + b S for one source sample
//                 S above the background), run_a and run_b (the same for a
//                 dfield.dat sample y), fit_samples, lines, tail_ratio (the
//                 model's sigma of the average in the tails over `averaged`),
//                 agrees, agreement_factor; sample_sigma (of every dfield.dat
//                 sample, in its units)
//   mode          peak_sample, peak_value, core_first, core_last,
//                 extent_threshold, extent_first, extent_last
//   positions     (with a tilt followed, across the stripe: the pitch and
//                 the surface times the angle's cosine) pitch_um,
//                 crop_first, crop_last, margin, bin_factor, dx_um,
//                 offset_um (u = x + offset_um), surface_um, surface_guide,
//                 reported_offset_um (u - surface = x + reported_offset_um)
//   run           samples, dx_um (as xdat holds it), lambda_um, n_sub,
//                 start and steps (each baseline, index_difference,
//                 distribution_length_um, centre_um, as xdat holds them)
//   advice        s, increment (the texts answered), s_value,
//                 increment_value, grid_points, nn1, nn2, x1_um, x2_um,
//                 noise (the advisor's estimate, in intensity)
//   warnings      the printed warnings, one sentence each; [] when none
//
// Readers find a value by its key; the order and the layout (two blanks per
// level, one key a line) may change.
//
// requirePrepareRecordOfRun(json, xdat) checks that the record is one this
// build reads (its format) and this run's: its run.samples and run.dx_um (the
// 32-bit value xdat holds) must be xdat's count and spacing. InputError
// naming prepare.json otherwise: the format's refusals (json_record.hpp),
// "prepare.json: has no run.samples", "prepare.json: run.dx_um is not a
// number", or "prepare.json: records a run of 243 samples at 0.08625 um, but
// xdat holds 242 at 0.08625 um: it is not this run's record".
//
// preparedPositions(json, xdat) reads, of a record that passes that check,
// positions.reported_offset_um, the offset that leads the program's x to the
// measurement's coordinate u = x + offset (counted from the surface when one
// was given), and whether positions.surface_um is a number (a surface was
// given); InputError "prepare.json: has no positions.reported_offset_um" or
// "... is not a number" where the offset cannot be read.

#include "runfiles/json_record.hpp"
#include "runfiles/run_description.hpp"
#include "runfiles/run_files.hpp"

namespace wgindex::runfiles {

inline constexpr RecordFormat PREPARE_FORMAT{PREPARE_RECORD, 2, 0};
inline constexpr int PREPARE_NUMBER_DIGITS = 12;

void requirePrepareRecordOfRun(std::string_view json, const RunDescription& xdat);

struct PreparedPositions {
  double offset = 0.0;  // [um]: u = x + offset
  bool fromSurface = false;
};

PreparedPositions preparedPositions(std::string_view json, const RunDescription& xdat);

}  // namespace wgindex::runfiles
