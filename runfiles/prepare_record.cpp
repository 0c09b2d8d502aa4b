/*
 * Ties a preparation record to the run description beside it before a position is taken from it.
 * preparedPositions makes that check first, so an offset from another run's record is never
 * returned.
 */
#include "runfiles/prepare_record.hpp"

#include <string>

#include "runfiles/input_error.hpp"
#include "runfiles/value_text.hpp"

namespace wgindex::runfiles {
namespace {

const std::string NAME(PREPARE_RECORD);

double numberAt(std::string_view json, std::initializer_list<std::string_view> path) {
  return jsonNumberAt(json, path, NAME);
}

}  // namespace

void requirePrepareRecordOfRun(std::string_view json, const RunDescription& xdat) {
  requireRecordFormat(json, PREPARE_FORMAT, NAME);
  const double samples = numberAt(json, {"run", "samples"});
  // Narrowed to 32 bits to match xdat's value: 0.08625 read as a double differs from the float
  // nearest to it, and the comparison below is exact.
  const auto dx = static_cast<float>(numberAt(json, {"run", "dx_um"}));
  if (samples != xdat.npts || dx != xdat.dx) {
    throw InputError(NAME + ": records a run of " + std::to_string(static_cast<long long>(samples)) + " samples at " +
                     floatText(dx) + " um, but " + std::string(RUN_DESCRIPTION.name) + " holds " +
                     std::to_string(xdat.npts) + " at " + floatText(xdat.dx) + " um: it is not this run's record");
  }
}

PreparedPositions preparedPositions(std::string_view json, const RunDescription& xdat) {
  requirePrepareRecordOfRun(json, xdat);
  PreparedPositions p;
  p.offset = numberAt(json, {"positions", "reported_offset_um"});
  const JsonLookup surface = jsonMember(json, {"positions", "surface_um"});
  // Looked up without throwing, since a null or absent surface just means that none was given.
  p.fromSurface = surface.value && jsonNumber(*surface.value).has_value();
  return p;
}

}  // namespace wgindex::runfiles
