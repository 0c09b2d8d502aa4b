/*
 * Turns the text of refit.json into what the plot overlays: the Gaussian's parameters, its curve
 * on the model's positions, and the summary lines.
 */
#include "tools/plot/refit_overlay.hpp"

#include <cmath>

#include "runfiles/json_record.hpp"
#include "runfiles/reconstruction_rules.hpp"
#include "runfiles/run_files.hpp"

namespace wgindex::plot {

std::optional<RefitGaussian> readRefit(const std::string& text, const std::string& name) {
  // Only a literal false means there is no Gaussian. A record without this member is read on, and
  // then has to hold all four numbers.
  if (runfiles::jsonMember(text, {"refitted"}).value == "false") return std::nullopt;
  RefitGaussian g;
  g.amplitude = runfiles::jsonNumberAt(text, {"amplitude", "value"}, name);
  g.width = runfiles::jsonNumberAt(text, {"width", "value"}, name);
  g.centre = runfiles::jsonNumberAt(text, {"centre", "program_x"}, name);
  g.baseline = runfiles::jsonNumberAt(text, {"baseline", "value"}, name);
  // refitCurve divides by the width. Its sign does not matter, since the quotient is squared.
  if (g.width == 0.0) throw InputError(name + ": the width is 0");
  return g;
}

Curve refitCurve(const RefitGaussian& g, const Curve& model, double offset) {
  Curve curve;
  for (const auto& point : model) {
    // The centre is moved into the picture's coordinate before it is compared: with centre 2 and
    // offset 3, the point at 5 has z = 0 and gets the peak value, the scale times baseline plus
    // amplitude.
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
  std::vector<std::string> found;
  for (const auto member : {"surface", "self_check"}) {
    const runfiles::JsonLookup summary = runfiles::jsonMember(text, {member, "summary"});
    // A summary that is absent or not a string is skipped without an error, so the result holds
    // none, one or two lines.
    const std::optional<std::string> line = summary.value ? runfiles::jsonString(*summary.value) : std::nullopt;
    if (line) found.push_back(*line);
  }
  return found;
}

}  // namespace wgindex::plot
