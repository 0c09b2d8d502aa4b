#pragma once
// What a run's prepare.json (wgindex-prepare, runfiles/prepare_record.hpp)
// tells the picture, and the labels of its axes that follow from it.
//
// readPreparedRun(json, xdat) reads
//   positions.reported_offset_um  the offset: the measurement's coordinate,
//                                 from the surface when one was given, of
//                                 wgindex's x is u = x + offset;
//   positions.surface_um          a number when it was given (else null);
//   source_kind                   "tiff" or "png": the samples are a camera's
//                                 counts; "table": a table's own units.
// The record must be one this build reads and this run's, as wgindex-refit
// reads it (runfiles/prepare_record.hpp: its run.samples and run.dx_um are
// xdat's count and spacing). Throws InputError, naming prepare.json and the
// key, for a format it does not read, a missing or unreadable key or a
// record of another run.
//
// positionLabel: "position in the measurement [µm]" (", from the surface"
// when one was given) for a prepared run, "wgindex's x [µm]" for one that
// was not.
//
// amplitudeLabel: the unit of the amplitude the program smoothed. A camera's
// samples are counts (prepare.json's source_kind); the program takes the
// square root of intensities (answers.txt's data kind, runfiles/dialogue.hpp),
// so "field amplitude [√counts]", or "[counts]" for samples read as fields.
// Where the records do not say (no prepare.json, a table's samples, no
// answers.txt), "field amplitude [arbitrary units]".

#include <cstdint>
#include <optional>
#include <string>

#include "runfiles/run_description.hpp"

namespace wgindex::plot {

struct PreparedRun {
  double offset = 0.0;  // [um]
  bool fromSurface = false;
  bool cameraCounts = false;
};

PreparedRun readPreparedRun(const std::string& json, const runfiles::RunDescription& xdat);

std::string positionLabel(const std::optional<PreparedRun>& prepared);
std::string amplitudeLabel(const std::optional<PreparedRun>& prepared, std::optional<int32_t> dataKind);

}  // namespace wgindex::plot
