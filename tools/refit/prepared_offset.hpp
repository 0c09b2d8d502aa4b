#pragma once
// Where the positions a user reads lie: the offset that leads a run's x back
// to the measurement it was prepared from, read from the run's prepare.json
// (wgindex-prepare, tools/prepare/prepare_record_json.hpp).
//
// preparedOffset(json, xdat) returns positions.reported_offset_um: the
// measurement's coordinate u of the program's x is x + offset (u counted from
// the surface, when one was given). The record must be this run's: its
// run.samples and run.dx_um (the 32-bit value xdat holds) must be xdat's count
// and spacing. Throws InputError, naming prepare.json, for a missing or
// unreadable key or a record of another run.
//
// reportedPositions() reads prepare.json and xdat in the working directory
// when prepare.json is there: every position the refit shows a user is then
// u, labelled so, with the program's x beside it where one is compared with
// the program's files. Without prepare.json the positions are the program's
// own x.
//
// preparedNoiseModel(json) returns noise.model's run_a and run_b: the noise
// of dfield.dat's samples, σ²(y) = run_a + run_b·y for a sample of value y.
// A record without that model (one from before it was kept) gives its
// noise.averaged, the far tails' level of the averaged line, as a = its
// square, b = 0; one with neither gives nothing. `source` says which. Throws
// InputError, naming prepare.json, for a value that is not a number.

#include <optional>
#include <string>

#include "runfiles/run_description.hpp"

namespace wgindex::refit {

double preparedOffset(const std::string& json, const runfiles::RunDescription& xdat);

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

struct RunNoiseModel {
  double a = 0.0;  // counts² of dfield.dat
  double b = 0.0;  // counts
  std::string source;
};

std::optional<RunNoiseModel> preparedNoiseModel(const std::string& json);

}  // namespace wgindex::refit
