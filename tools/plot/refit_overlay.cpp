#include "tools/plot/refit_overlay.hpp"

#include <cmath>
#include <cstdlib>

#include "runfiles/reconstruction_rules.hpp"
#include "runfiles/run_files.hpp"

namespace wgindex::plot {
namespace {

// The number after "member": in the object that follows "key":.
double valueOf(const std::string& text, const std::string& key, const std::string& name,
               const std::string& member = "value") {
  const std::size_t at = text.find("\"" + key + "\"");
  const std::size_t value = at == std::string::npos ? at : text.find("\"" + member + "\"", at);
  const std::size_t colon = value == std::string::npos ? value : text.find(':', value);
  if (colon == std::string::npos) throw InputError(name + ": no value of " + key);
  const char* start = text.c_str() + colon + 1;
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  if (end == start || !std::isfinite(v)) throw InputError(name + ": the value of " + key + " is not a number");
  return v;
}

}  // namespace

std::optional<RefitGaussian> readRefit(const std::string& text, const std::string& name) {
  if (text.find("\"refitted\": false") != std::string::npos) return std::nullopt;
  RefitGaussian g;
  g.amplitude = valueOf(text, "amplitude", name);
  g.width = valueOf(text, "width", name);
  g.centre = valueOf(text, "centre", name, "program_x");
  g.baseline = valueOf(text, "baseline", name);
  if (g.width == 0.0) throw InputError(name + ": the width is 0");
  return g;
}

Curve refitCurve(const RefitGaussian& g, const Curve& model) {
  Curve curve;
  for (const auto& point : model) {
    const double z = (point.first - g.centre) / g.width;
    const double value = runfiles::RECORD_INDEX_SCALE * (g.baseline + g.amplitude * std::exp(-z * z));
    if (!std::isfinite(value)) {
      throw InputError(std::string(runfiles::REFIT_RECORD) + ": the refitted Gaussian is not finite over the range");
    }
    curve.emplace_back(point.first, value);
  }
  return curve;
}

std::vector<std::string> refitSummaries(const std::string& text) {
  const std::string key = "\"summary\"";
  std::vector<std::string> found;
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) {
    std::size_t i = text.find('"', text.find(':', at + key.size()));
    if (i == std::string::npos) break;
    std::string value;
    // refit.json escapes only quotes and backslashes.
    for (++i; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
      value += text[i];
    }
    found.push_back(value);
  }
  return found;
}

}  // namespace wgindex::plot
