#include "tools/refit/refit_report.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "runfiles/run_files.hpp"
#include "tools/guide/index_relation.hpp"

namespace wgindex::refit {
namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, pattern);
  std::vsnprintf(text, sizeof text, pattern, arguments);
  va_end(arguments);
  return text;
}

std::string leftOut(const RefitSummary& s) {
  std::string text;
  auto add = [&text](int count, const char* what) {
    if (count == 0) return;
    text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  };
  add(s.zeros, "not reconstructed (0.0)");
  add(s.unlisted, "with a smoothed field below 1e-5 (bare second difference)");
  add(s.replaced, "whose negative smoothed field was replaced by 1e-5");
  return text.empty() ? "none" : text;
}

std::string parameterLine(const char* name, const Estimate& e, const char* unit, bool fixed = false) {
  if (fixed) return format("  %-13s %14.7g   %-12s %s\n", name, e.value, "(fixed)", unit);
  return format("  %-13s %14.7g   %-12.2g %s\n", name, e.value, e.sigma, unit);
}

std::string calibratedLine(const char* name, const Estimate& e, const char* unit, bool given = false) {
  if (given) return format("  %-13s %14.7g   %-12s %s\n", name, e.value, "(given)", unit);
  return format("  %-13s %14.7g   %-12.2g %s\n", name, e.value, e.sigma, unit);
}

// The copies' noise and where it came from.
std::string noiseModelText(const NoiseModel& noise) {
  const bool prepared = noise.source == NOISE_FROM_PREPARE_RECORD;
  return format("  the copies' noise: sigma^2(y) = a + b y at a sample of value y, a = %.4g, b = %.4g,\n  %s\n",
                noise.a, noise.b,
                prepared ? "prepare.json's model of the camera's read and shot noise in dfield.dat's samples"
                         : "from the run's samples where the mode has died out (no noise model in prepare.json)");
}

std::string calibratedText(const CalibratedGuide& g, bool neffGiven) {
  std::string text = format(
      "\nThe guide n(x) = nSub + dn exp(-((x - c)/w)^2) whose measurement, smoothed and\n"
      "reconstructed by wgindex and refitted here, gives on average the refit above\n"
      "(%d copies per simulation, %d refits in the last, steps: %d%s); its 1-sigma includes\n"
      "the smoothing's share:\n",
      g.copies, g.refits, g.steps, g.settled ? "" : ", NOT SETTLED: treat with care");
  text += calibratedLine("dn", g.dn, "index");
  text += calibratedLine("width w", g.width, "um");
  text += calibratedLine("centre c", g.centre, "um");
  text += calibratedLine("neff - nSub", g.neffMinusNsub, "index", neffGiven);
  text += noiseModelText(g.noise);
  if (g.refits < g.copies) text += "  (copies without a refit: " + g.firstFailure + ")\n";
  return text;
}

std::string jsonNumber(double v) { return std::isfinite(v) ? format("%.10g", v) : "null"; }

std::string jsonEstimate(const Estimate& e) {
  return "{\"value\": " + jsonNumber(e.value) + ", \"sigma\": " + jsonNumber(e.sigma) + "}";
}

std::string jsonText(const std::string& s) {
  std::string quoted = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string reportText(const RefitSummary& s, const ReportContext& context,
                       const std::optional<CalibratedGuide>& calibrated) {
  const bool fixed = s.neff.has_value();
  std::string text = "Refit of indy.dat" + (context.logName.empty() ? "" : " with " + context.logName) + "\n";
  text += format("points used: %d (%.4g to %.4g um); left out: ", s.pointsUsed, s.xLow, s.xHigh) + leftOut(s) + "\n";
  text += format("substrate index nSub = %.7g", context.nSub);
  if (context.lambda) text += format(", wavelength %.7g um", *context.lambda);
  text += "\n";
  if (fixed) {
    text += format("baseline fixed by neff = %.7g: B = rho (nSub^2 - neff^2) / (2 nSub)\n", *s.neff);
  }
  text += "start: " + s.origin + "\n\n";

  text += format("  %-13s %14s   %-12s %s\n", "", "value", "1-sigma", "unit");
  text += parameterLine("amplitude A", s.amplitude, "index");
  text += parameterLine("width w", s.width, "um");
  text += parameterLine("centre c", s.centre, "um");
  text += parameterLine("baseline B", s.baseline, "index", fixed);
  text += format("  %-13s %14.7g   %-12s index\n", "residual RMS", s.residualRms, "");
  text += "\n";
  if (fixed) {
    text += format("  %-13s %14.7g   %-12s index   as given\n", "neff - nSub", s.neffMinusNsub.value, "(fixed)");
  } else {
    text += format("  %-13s %14.7g   %-12.2g index   neff - nSub = sqrt(nSub^2 - 2 nSub B / rho) - nSub\n",
                   "neff - nSub", s.neffMinusNsub.value, s.neffMinusNsub.sigma);
  }
  text += format(
      "  from delta(x) = rho (n(x)^2 - neff^2) / (2 nSub), rho = (2 pi / 6.28)^2 = %.7f: the\n"
      "  baseline B = rho (nSub^2 - neff^2) / (2 nSub) is about -(neff - nSub), and the amplitude\n"
      "  A about rho dn (1 + dn / (2 nSub)), for a guide of peak index nSub + dn\n",
      guide::waveNumberRatio());

  if (s.programFit) {
    const auto& p = *s.programFit;
    text += format(
        "\nthe program's own fit: centre %.7g um, index difference %.7g, distribution length %.7g um,\n"
        "baseline %.7g (its search keeps the baseline at 0 or above)\n",
        p[0], p[1], p[2], p[3]);
  }
  if (s.centreOutside()) {
    text += "\nwarning: the centre lies outside the points used; they do not fix the peak of the profile\n";
  }
  text +=
      "\nnote: the 1-sigma values above are those of the curve fit alone. The smoothing of the\n"
      "measured profile flattens the curvature that the index is taken from, and so biases\n"
      "the parameters beyond them: the width comes out too large, by several per cent at\n"
      "0.5 % noise and more at higher noise.\n";
  if (calibrated) {
    text.append(calibratedText(*calibrated, fixed));
  } else {
    text += "--calibrate R gives intervals that include the smoothing's share.\n";
  }
  return text;
}

std::string reportJson(const RefitSummary& s, const std::optional<CalibratedGuide>& calibrated,
                       const std::optional<std::string>& profile) {
  std::string json = "{\n";
  json += "  \"amplitude\": " + jsonEstimate(s.amplitude) + ",\n";
  json += "  \"width\": " + jsonEstimate(s.width) + ",\n";
  json += "  \"centre\": " + jsonEstimate(s.centre) + ",\n";
  json += "  \"baseline\": {\"value\": " + jsonNumber(s.baseline.value) +
          ", \"sigma\": " + jsonNumber(s.baseline.sigma) + ", \"fixed\": " + (s.neff ? "true" : "false") + "},\n";
  json += "  \"residual_rms\": " + jsonNumber(s.residualRms) + ",\n";
  json += "  \"neff_minus_nsub\": " + jsonNumber(s.neffMinusNsub.value) + ",\n";
  json += "  \"neff_minus_nsub_sigma\": " + jsonNumber(s.neffMinusNsub.sigma) + ",\n";
  json += "  \"points_used\": " + std::to_string(s.pointsUsed) + ",\n";
  json += "  \"points_left_out\": {\"not_reconstructed\": " + std::to_string(s.zeros) +
          ", \"below_field_threshold\": " + std::to_string(s.unlisted) +
          ", \"field_replaced\": " + std::to_string(s.replaced) + "},\n";
  json += "  \"start\": " + jsonText(s.origin);
  if (calibrated) {
    const CalibratedGuide& g = *calibrated;
    json += ",\n  \"calibrated\": {\n";
    json += "    \"dn\": " + jsonEstimate(g.dn) + ",\n";
    json += "    \"width\": " + jsonEstimate(g.width) + ",\n";
    json += "    \"centre\": " + jsonEstimate(g.centre) + ",\n";
    json += "    \"neff_minus_nsub\": " + jsonNumber(g.neffMinusNsub.value) + ",\n";
    json += "    \"neff_minus_nsub_sigma\": " + jsonNumber(g.neffMinusNsub.sigma) + ",\n";
    json += "    \"copies\": " + std::to_string(g.copies) + ",\n";
    json += "    \"refits\": " + std::to_string(g.refits) + ",\n";
    json += "    \"steps\": " + std::to_string(g.steps) + ",\n";
    json += "    \"settled\": " + std::string(g.settled ? "true" : "false") + ",\n";
    json += "    \"noise_model\": {\"source\": " + jsonText(g.noise.source) + ", \"a\": " + jsonNumber(g.noise.a) +
            ", \"b\": " + jsonNumber(g.noise.b) + "}\n";
    json += "  }";
  }
  if (profile) json += ",\n  \"profile\": " + *profile;
  return json + "\n}\n";
}

std::string profileJson(const ProfileRequest& r, const IndexProfileTable& t) {
  std::string json = "{\n";
  json += "    \"file\": " + jsonText(std::string(runfiles::PROFILE_TABLE)) + ",\n";
  json += "    \"rows\": " + std::to_string(t.rows.size()) + ",\n";
  json += "    \"trusted\": " + std::to_string(t.trusted) + ",\n";
  json += "    \"banded\": " + std::to_string(t.banded) + ",\n";
  json += "    \"copies\": " + std::to_string(r.copies.size()) + ",\n";
  json += "    \"neff\": " + jsonNumber(r.neff) + ",\n";
  json += "    \"neff_sigma\": " + jsonNumber(r.neffSigma) + ",\n";
  json += "    \"neff_source\": " + jsonText(r.neffSource) + ",\n";
  json += "    \"x_offset_um\": " + jsonNumber(r.xOffset) + ",\n";
  json += "    \"x_from\": " + jsonText(r.xFrom) + ",\n";
  json += "    \"trusted_field_share\": " + jsonNumber(TRUSTED_FIELD_SHARE) + "\n";
  return json + "  }";
}

std::string profileReport(const ProfileRequest& r, const IndexProfileTable& t) {
  std::string report = format(
      "\n%s: n(x) at the %zu points of the range, x %s: x_um = x + %.7g um;\n"
      "n from neff = %.9g (%s); %d points trusted (computed, smoothed amplitude at least %g of its\n"
      "peak); ",
      std::string(runfiles::PROFILE_TABLE).c_str(), t.rows.size(), r.xFrom.c_str(), r.xOffset, r.neff,
      r.neffSource.c_str(), t.trusted, TRUSTED_FIELD_SHARE);
  if (r.copies.empty()) return report + "no band (n_sigma) without --calibrate\n";
  return report + format("the band n_sigma at %d points from the %zu copies of the calibrated guide\n", t.banded,
                         r.copies.size());
}

}  // namespace wgindex::refit
