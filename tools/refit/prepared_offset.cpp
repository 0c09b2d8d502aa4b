#include "tools/refit/prepared_offset.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "runfiles/file_text.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/value_text.hpp"
#include "tools/refit/input_error.hpp"

namespace wgindex::refit {
namespace {

std::string name() { return std::string(runfiles::PREPARE_RECORD); }

// Where the value of the last of the keys begins, each key looked for after
// the one before it: an object's member by its path.
std::size_t valueAt(const std::string& json, std::initializer_list<const char*> path, std::string& shown) {
  std::size_t at = 0;
  for (const char* key : path) {
    if (!shown.empty()) shown += '.';
    shown += key;
    std::string quotedKey = "\"";
    quotedKey += key;
    quotedKey += '"';
    at = json.find(quotedKey, at);
    if (at == std::string::npos) throw InputError(name() + ": has no " + shown);
    at += quotedKey.size();
  }
  const std::size_t colon = json.find_first_not_of(" \t\r\n", at);
  if (colon == std::string::npos || json[colon] != ':') throw InputError(name() + ": " + shown + " has no value");
  return json.find_first_not_of(" \t\r\n", colon + 1);
}

double numberAt(const std::string& json, std::initializer_list<const char*> path) {
  std::string shown;
  const std::size_t at = valueAt(json, path, shown);
  const char* start = json.c_str() + (at == std::string::npos ? json.size() : at);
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
  std::string shown;
  const std::size_t surface = valueAt(json, {"positions", "surface_um"}, shown);
  p.fromSurface = surface != std::string::npos && json.compare(surface, 4, "null") != 0;
  return p;
}

}  // namespace wgindex::refit
