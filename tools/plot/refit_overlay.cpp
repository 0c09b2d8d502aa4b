#include "tools/plot/refit_overlay.hpp"

#include <cmath>

#include "runfiles/reconstruction_rules.hpp"
#include "runfiles/run_files.hpp"
#include "tools/common/json_member.hpp"

namespace wgindex::plot {

std::optional<RefitGaussian> readRefit(const std::string& text, const std::string& name) {
  if (tools::jsonMember(text, {"refitted"}).value == "false") return std::nullopt;
  RefitGaussian g;
  g.amplitude = tools::jsonNumberAt(text, {"amplitude", "value"}, name);
  g.width = tools::jsonNumberAt(text, {"width", "value"}, name);
  g.centre = tools::jsonNumberAt(text, {"centre", "program_x"}, name);
  g.baseline = tools::jsonNumberAt(text, {"baseline", "value"}, name);
  if (g.width == 0.0) throw InputError(name + ": the width is 0");
  return g;
}

Curve refitCurve(const RefitGaussian& g, const Curve& model, double offset) {
  Curve curve;
  for (const auto& point : model) {
    const double z = (point.first - (g.centre + offset)) / g.width;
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
