#pragma once
// prepare.json: the record of one preparation, as one JSON object, for people
// and for the tools that read the run afterwards.
//
// Keys, in order (names of PrepareRecord's fields in snake case; lengths in
// um, intensities in the source's units; null where a figure does not apply):
//   source, source_kind ("tiff", "png", "table")
//   source_facts  width, height, bits_per_sample, colour, luminance
//                 ("rec709", "rec601" or null), whole_image_read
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
//                 the surface times the angle's cosine) pitch_um, crop_first, crop_last, margin, bin_factor, dx_um,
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

#include <string>

#include "runfiles/run_description.hpp"
#include "tools/advise/advice.hpp"
#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

std::string prepareRecordJson(const PreparedLine& line, const runfiles::RunDescription& run,
                              const advise::Advice& advice);

}  // namespace wgindex::prepare
