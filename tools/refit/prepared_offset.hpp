#pragma once
// What a run's prepare.json (wgindex-prepare, runfiles/prepare_record.hpp)
// tells the refit: where the positions a user reads lie, the offset that
// leads the run's x back to the measurement it was prepared from, and the
// noise of the run's samples.
//
// preparedOffset(json, xdat) returns positions.reported_offset_um: the
// measurement's coordinate u of the program's x is x + offset (u counted from
// the surface, when one was given).
//
// preparedNoise(json, xdat) returns noise.model's run_a and run_b as a
// NoiseModel (noise_level.hpp) of source NOISE_FROM_PREPARE_RECORD: the
// variance run_a + run_b·y of a dfield.dat sample of value y, after the
// band's averaging, the background's subtraction and the binning. Nothing
// when the record has no noise model (one written before wgindex-prepare
// fitted it, or "model": null).
//
// For both, the record must be one this build reads and this run's
// (runfiles/prepare_record.hpp: its run.samples and run.dx_um are xdat's
// count and spacing). Throws InputError, naming prepare.json and the key,
// for a format it does not read, a missing or unreadable key, a negative
// run_a or run_b, or a record of another run.
//
// reportedPositions() reads prepare.json and xdat in the working directory
// when prepare.json is there: every position the refit shows a user is then
// u, labelled so, with the program's x beside it where one is compared with
// the program's files. Without prepare.json the positions are the program's
// own x.

#include <optional>
#include <string>

#include "runfiles/run_description.hpp"
#include "tools/refit/noise_level.hpp"

namespace wgindex::refit {

double preparedOffset(const std::string& json, const runfiles::RunDescription& xdat);

std::optional<NoiseModel> preparedNoise(const std::string& json, const runfiles::RunDescription& xdat);

struct ReportedPositions {
  bool measured = false;  // u, the measurement's coordinate; else the program's x
  bool fromSurface = false;
  double offset = 0.0;    // u = x + offset

  double at(double x) const { return x + offset; }
  // "u" or "x", the name a position is shown under.
  std::string name() const { return measured ? "u" : "x"; }
  // What the positions are, in a phrase: "u, the measurement's coordinate
  // (u = x + 6.555 um, prepare.json)" or "x, the program's own".
  std::string description() const;
};

ReportedPositions reportedPositions();

}  // namespace wgindex::refit
