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

// Where the value of the last of the keys starts, each key looked for after
// the one before it (an object's member by its path), and the path as shown,
// up to the first key missing.
struct Found {
  std::size_t at = std::string::npos;  // npos when a key is missing
  std::string shown;
};

Found valueAt(const std::string& json, std::initializer_list<const char*> path) {
  Found found{0, ""};
  for (const char* key : path) {
    if (!found.shown.empty()) found.shown += '.';
    found.shown += key;
    const std::string quotedKey = std::string("\"") + key + '"';
    found.at = json.find(quotedKey, found.at);
    if (found.at == std::string::npos) return found;
    found.at += quotedKey.size();
  }
  const std::size_t colon = json.find_first_not_of(" \t\r\n", found.at);
  if (colon == std::string::npos || json[colon] != ':') throw InputError(name() + ": " + found.shown + " has no value");
  found.at = json.find_first_not_of(" \t\r\n", colon + 1);
  return found;
}

// The number after the last of the keys.
double numberAt(const std::string& json, std::initializer_list<const char*> path) {
  const Found found = valueAt(json, path);
  if (found.at == std::string::npos) throw InputError(name() + ": has no " + found.shown);
  const char* start = json.c_str() + found.at;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(start, &end);
  if (end == start || errno == ERANGE || !std::isfinite(v)) {
    throw InputError(name() + ": " + found.shown + " is not a number");
  }
  return v;
}

// Where the object opened at `open` closes: the brace that matches it, braces
// in strings not counted; npos when none does.
std::size_t objectEnd(const std::string& json, std::size_t open) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = open; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') ++i;
      if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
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
  // The model is an object in the noise object; later objects are not
  // searched for one.
  const Found noise = valueAt(json, {"noise"});
  if (noise.at == std::string::npos || json[noise.at] != '{') return std::nullopt;
  const Found model = valueAt(json, {"noise", "model"});
  if (model.at == std::string::npos || json[model.at] != '{' || model.at > objectEnd(json, noise.at)) {
    return std::nullopt;
  }
  NoiseModel m{numberAt(json, {"noise", "model", "run_a"}), numberAt(json, {"noise", "model", "run_b"}),
               std::string(NOISE_FROM_PREPARE_RECORD)};
  if (m.a < 0.0 || m.b < 0.0) {
    throw InputError(name() + ": noise.model." + (m.a < 0.0 ? "run_a" : "run_b") +
                     " is negative; a variance and its rise with the light are not");
  }
  return m;
}

}  // namespace wgindex::refit
