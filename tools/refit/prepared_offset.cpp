#include "tools/refit/prepared_offset.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "runfiles/run_files.hpp"
#include "runfiles/value_text.hpp"
#include "tools/refit/input_error.hpp"

namespace wgindex::refit {
namespace {

std::string name() { return std::string(runfiles::PREPARE_RECORD); }

// The number after the last of the keys, each looked for after the one
// before it: an object's member by its path.
std::string quoted(const char* key) { return std::string("\"") + key + '"'; }

bool hasPath(const std::string& json, std::initializer_list<const char*> path) {
  std::size_t at = 0;
  for (const char* key : path) {
    at = json.find(quoted(key), at);
    if (at == std::string::npos) return false;
  }
  return true;
}

double numberAt(const std::string& json, std::initializer_list<const char*> path) {
  std::size_t at = 0;
  std::string shown;
  for (const char* key : path) {
    if (!shown.empty()) shown += '.';
    shown += key;
    const std::string quotedKey = quoted(key);
    at = json.find(quotedKey, at);
    if (at == std::string::npos) throw InputError(name() + ": has no " + shown);
    at += quotedKey.size();
  }
  const std::size_t colon = json.find_first_not_of(" \t\r\n", at);
  if (colon == std::string::npos || json[colon] != ':') throw InputError(name() + ": " + shown + " has no value");
  const char* start = json.c_str() + colon + 1;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(start, &end);
  if (end == start || errno == ERANGE || !std::isfinite(v)) throw InputError(name() + ": " + shown + " is not a number");
  return v;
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
