#pragma once
// What a run's prepare.json (wgindex-prepare,
// tools/prepare/prepare_record_json.hpp) tells the refit: the offset that
// leads the run's x back to the measurement, and the noise of the run's
// samples.
//
// preparedOffset(json, xdat) returns positions.reported_offset_um: the
// measurement's coordinate, from the surface when one was given, of the
// program's x is x + offset.
// preparedNoise(json, xdat) returns noise.model's run_a and run_b as a
// NoiseModel (noise_level.hpp) of source NOISE_FROM_PREPARE_RECORD: the
// variance run_a + run_b·y of a dfield.dat sample of value y, after the
// band's averaging, the background's subtraction and the binning. Nothing
// when the record has no noise model (one written before wgindex-prepare
// fitted it, or "model": null).
// Either way the record must be this run's: its run.samples and run.dx_um
// (the 32-bit value xdat holds) must be xdat's count and spacing. Throws
// InputError, naming prepare.json and the key, for a missing or unreadable
// key, a negative run_a or run_b, or a record of another run.

#include <optional>
#include <string>

#include "runfiles/run_description.hpp"
#include "tools/refit/noise_level.hpp"

namespace wgindex::refit {

double preparedOffset(const std::string& json, const runfiles::RunDescription& xdat);

std::optional<NoiseModel> preparedNoise(const std::string& json, const runfiles::RunDescription& xdat);

}  // namespace wgindex::refit
