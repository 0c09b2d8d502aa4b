#include "tools/refit/prepared_offset.hpp"

#include <initializer_list>
#include <optional>
#include <string_view>

#include "runfiles/run_files.hpp"
#include "runfiles/value_text.hpp"
#include "tools/common/json_member.hpp"
#include "tools/refit/input_error.hpp"

namespace wgindex::refit {
namespace {

std::string name() { return std::string(runfiles::PREPARE_RECORD); }

bool hasPath(const std::string& json, std::initializer_list<std::string_view> path) {
  return tools::jsonMember(json, path).value.has_value();
}

// The number at the path of keys.
double numberAt(const std::string& json, std::initializer_list<std::string_view> path) {
  const tools::JsonLookup member = tools::jsonMember(json, path);
  if (!member.value) throw InputError(name() + ": has no " + member.missing);
  const std::optional<double> v = tools::jsonNumber(*member.value);
  if (!v) throw InputError(name() + ": " + tools::jsonPathText(path) + " is not a number");
  return *v;
}

}  // namespace

double preparedOffset(const std::string& json, const runfiles::RunDescription& xdat) {
  const double samples = numberAt(json, {"run", "samples"});
  const auto dx = static_cast<float>(numberAt(json, {"run", "dx_um"}));
  if (samples != xdat.npts || dx != xdat.dx) {
    throw InputError(name() + ": records a run of " + std::to_string(static_cast<long long>(samples)) +
                     " samples at " + runfiles::floatText(dx) + " um, but xdat holds " + std::to_string(xdat.npts) +
                     " at " + runfiles::floatText(xdat.dx) + " um: it is not this run's record");
  }
  return numberAt(json, {"positions", "reported_offset_um"});
}

std::optional<RunNoiseModel> preparedNoiseModel(const std::string& json) {
  if (hasPath(json, {"noise", "model", "run_a"}) && hasPath(json, {"noise", "model", "run_b"})) {
    return RunNoiseModel{numberAt(json, {"noise", "model", "run_a"}), numberAt(json, {"noise", "model", "run_b"}),
                         name() + "'s noise model"};
  }
  if (!hasPath(json, {"noise", "averaged"})) return std::nullopt;
  const double averaged = numberAt(json, {"noise", "averaged"});
  return RunNoiseModel{averaged * averaged, 0.0, name() + "'s noise.averaged, the far tails' level of the averaged line"};
}

}  // namespace wgindex::refit
