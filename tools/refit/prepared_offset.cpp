#include "tools/refit/prepared_offset.hpp"

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "runfiles/file_text.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/value_text.hpp"
#include "tools/common/json_member.hpp"
#include "tools/refit/input_error.hpp"

namespace wgindex::refit {
namespace {

std::string name() { return std::string(runfiles::PREPARE_RECORD); }

// The number at the path of keys.
double numberAt(const std::string& json, std::initializer_list<std::string_view> path) {
  const tools::JsonLookup member = tools::jsonMember(json, path);
  if (!member.value) throw InputError(name() + ": has no " + member.missing);
  const std::optional<double> v = tools::jsonNumber(*member.value);
  if (!v) throw InputError(name() + ": " + tools::jsonPathText(path) + " is not a number");
  return *v;
}

void requireThisRun(const std::string& json, const runfiles::RunDescription& xdat) {
  const double samples = numberAt(json, {"run", "samples"});
  const auto dx = static_cast<float>(numberAt(json, {"run", "dx_um"}));
  if (samples != xdat.npts || dx != xdat.dx) {
    throw InputError(name() + ": records a run of " + std::to_string(static_cast<long long>(samples)) +
                     " samples at " + runfiles::floatText(dx) + " um, but xdat holds " + std::to_string(xdat.npts) +
                     " at " + runfiles::floatText(xdat.dx) + " um: it is not this run's record");
  }
}

}  // namespace

double preparedOffset(const std::string& json, const runfiles::RunDescription& xdat) {
  requireThisRun(json, xdat);
  return numberAt(json, {"positions", "reported_offset_um"});
}

std::optional<NoiseModel> preparedNoise(const std::string& json, const runfiles::RunDescription& xdat) {
  requireThisRun(json, xdat);
  const tools::JsonLookup model = tools::jsonMember(json, {"noise", "model"});
  if (!model.value || !model.value->starts_with('{')) return std::nullopt;
  NoiseModel m{numberAt(json, {"noise", "model", "run_a"}), numberAt(json, {"noise", "model", "run_b"}),
               std::string(NOISE_FROM_PREPARE_RECORD)};
  if (m.a < 0.0 || m.b < 0.0) {
    throw InputError(name() + ": noise.model." + (m.a < 0.0 ? "run_a" : "run_b") +
                     " is negative; a variance and its rise with the light are not");
  }
  return m;
}

std::string ReportedPositions::description() const {
  if (!measured) return "x, the program's own";
  char text[160];
  std::snprintf(text, sizeof text, "u, the measurement's coordinate%s (u = x + %.7g um, %s)",
                fromSurface ? " from the surface" : "", offset, std::string(runfiles::PREPARE_RECORD).c_str());
  return text;
}

ReportedPositions reportedPositions() {
  ReportedPositions p;
  const std::string record = name();
  if (!std::filesystem::exists(record)) return p;
  const std::string json = runfiles::fileText(record, record);
  const std::string xdat(runfiles::RUN_DESCRIPTION.name);
  p.offset = preparedOffset(json, runfiles::readRunDescription(runfiles::fileText(xdat, xdat)));
  p.measured = true;
  const tools::JsonLookup surface = tools::jsonMember(json, {"positions", "surface_um"});
  p.fromSurface = surface.value && *surface.value != "null";
  return p;
}

}  // namespace wgindex::refit
