/*
 * Reads from the preparation record the shift between the run's x and the measurement's
 * coordinate, and the noise variance's two coefficients. Two functions work on JSON text and a run
 * description handed to them; reportedPositions loads both from the working directory itself. The
 * result carries its own wording, so positions and their label stay in step.
 */
#include "tools/refit/prepared_offset.hpp"

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "runfiles/file_text.hpp"
#include "runfiles/json_record.hpp"
#include "runfiles/prepare_record.hpp"
#include "runfiles/run_files.hpp"
#include "tools/refit/input_error.hpp"

namespace wgindex::refit {
namespace {

std::string name() { return std::string(runfiles::PREPARE_RECORD); }

double numberAt(const std::string& json, std::initializer_list<std::string_view> path) {
  return runfiles::jsonNumberAt(json, path, name());
}

}  // namespace

double preparedOffset(const std::string& json, const runfiles::RunDescription& xdat) {
  return runfiles::preparedPositions(json, xdat).offset;
}

std::optional<NoiseModel> preparedNoise(const std::string& json, const runfiles::RunDescription& xdat) {
  // Comes before the model is looked for, so a record of another run is refused even when it holds
  // no noise model.
  runfiles::requirePrepareRecordOfRun(json, xdat);
  const runfiles::JsonLookup model = runfiles::jsonMember(json, {"noise", "model"});
  // Anything but an object counts as no model; the reads below are reached only with an object,
  // where a missing number is an error.
  if (!model.value || !model.value->starts_with('{')) return std::nullopt;
  NoiseModel m{numberAt(json, {"noise", "model", "run_a"}), numberAt(json, {"noise", "model", "run_b"}),
               std::string(NOISE_FROM_PREPARE_RECORD)};
  // With both negative, the message names run_a alone.
  if (m.a < 0.0 || m.b < 0.0) {
    throw InputError(name() + ": noise.model." + (m.a < 0.0 ? "run_a" : "run_b") +
                     " is negative; a variance and its rise with the light are not");
  }
  return m;
}

std::string ReportedPositions::description() const {
  if (!measured) return "x, the program's own";
  // The longest text, with the surface phrase and a seven-digit offset, stays under 100
  // characters.
  char text[160];
  std::snprintf(text, sizeof text, "u, the measurement's coordinate%s (u = x + %.7g um, %s)",
                fromSurface ? " from the surface" : "", offset, std::string(runfiles::PREPARE_RECORD).c_str());
  return text;
}

ReportedPositions reportedPositions() {
  ReportedPositions p;
  const std::string record = name();
  // The defaults leave the offset at 0, so at(x) gives x unchanged; xdat is not opened in this
  // case.
  if (!std::filesystem::exists(record)) return p;
  const std::string json = runfiles::fileText(record, record);
  const std::string xdat(runfiles::RUN_DESCRIPTION.name);
  const runfiles::PreparedPositions prepared =
      runfiles::preparedPositions(json, runfiles::readRunDescription(runfiles::fileText(xdat, xdat)));
  p.measured = true;
  p.offset = prepared.offset;
  p.fromSurface = prepared.fromSurface;
  return p;
}

}  // namespace wgindex::refit
