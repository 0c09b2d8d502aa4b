#include "tools/plot/prepared_run.hpp"

#include <initializer_list>
#include <string_view>

#include "runfiles/dialogue.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/value_text.hpp"
#include "tools/common/json_member.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::plot {
namespace {

using Path = std::initializer_list<std::string_view>;

std::string name() { return std::string(runfiles::PREPARE_RECORD); }

std::string valueAt(const std::string& json, Path path) {
  const tools::JsonLookup member = tools::jsonMember(json, path);
  if (!member.value) throw tools::InputError(name() + ": has no " + member.missing);
  return *member.value;
}

double numberAt(const std::string& json, Path path) { return tools::jsonNumberAt(json, path, name()); }

void requireThisRun(const std::string& json, const runfiles::RunDescription& xdat) {
  const double samples = numberAt(json, {"run", "samples"});
  const auto dx = static_cast<float>(numberAt(json, {"run", "dx_um"}));
  if (samples != xdat.npts || dx != xdat.dx) {
    throw tools::InputError(name() + ": records a run of " + std::to_string(static_cast<long long>(samples)) +
                            " samples at " + runfiles::floatText(dx) + " um, but xdat holds " +
                            std::to_string(xdat.npts) + " at " + runfiles::floatText(xdat.dx) +
                            " um: it is not this run's record");
  }
}

}  // namespace

PreparedRun readPreparedRun(const std::string& json, const runfiles::RunDescription& xdat) {
  requireThisRun(json, xdat);
  PreparedRun p;
  p.offset = numberAt(json, {"positions", "reported_offset_um"});
  p.fromSurface = tools::jsonNumber(valueAt(json, {"positions", "surface_um"})).has_value();
  const std::string kind = valueAt(json, {"source_kind"});
  p.cameraCounts = kind == "\"tiff\"" || kind == "\"png\"";
  return p;
}

std::string positionLabel(const std::optional<PreparedRun>& prepared) {
  if (!prepared) return "wgindex's x [µm]";
  return prepared->fromSurface ? "position in the measurement, from the surface [µm]"
                               : "position in the measurement [µm]";
}

std::string amplitudeLabel(const std::optional<PreparedRun>& prepared, std::optional<int32_t> dataKind) {
  if (!prepared || !prepared->cameraCounts || !dataKind) return "field amplitude [arbitrary units]";
  return runfiles::measuresIntensities(*dataKind) ? "field amplitude [√counts]" : "field amplitude [counts]";
}

}  // namespace wgindex::plot
