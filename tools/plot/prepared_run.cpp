/*
 * Boils prepare.json down to the three facts the picture needs and words the axis labels from
 * them. The labels take the result as an optional, empty for a run without the record, and fall
 * back to wording that claims no more than is known.
 */
#include "tools/plot/prepared_run.hpp"

#include <optional>

#include "runfiles/dialogue.hpp"
#include "runfiles/json_record.hpp"
#include "runfiles/prepare_record.hpp"
#include "runfiles/run_files.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::plot {

PreparedRun readPreparedRun(const std::string& json, const runfiles::RunDescription& xdat) {
  const runfiles::PreparedPositions positions = runfiles::preparedPositions(json, xdat);
  const runfiles::JsonLookup kind = runfiles::jsonMember(json, {"source_kind"});
  if (!kind.value) throw tools::InputError(std::string(runfiles::PREPARE_RECORD) + ": has no source_kind");
  // A source_kind that is not a string leaves name empty, which equals neither literal: the
  // samples then count as not a camera's, as for "table", and no error is thrown.
  const std::optional<std::string> name = runfiles::jsonString(*kind.value);
  return {positions.offset, positions.fromSurface, name == "tiff" || name == "png"};
}

std::string positionLabel(const std::optional<PreparedRun>& prepared) {
  if (!prepared) return "wgindex's x [µm]";
  return prepared->fromSurface ? "position in the measurement, from the surface [µm]"
                               : "position in the measurement [µm]";
}

// The unit is named only when all three facts are there; a tiff without a known data kind still
// gets arbitrary units.
std::string amplitudeLabel(const std::optional<PreparedRun>& prepared, std::optional<int32_t> dataKind) {
  if (!prepared || !prepared->cameraCounts || !dataKind) return "field amplitude [arbitrary units]";
  return runfiles::measuresIntensities(*dataKind) ? "field amplitude [√counts]" : "field amplitude [counts]";
}

}  // namespace wgindex::plot
