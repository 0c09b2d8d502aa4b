#pragma once
// The program run on a copy of a measurement, as the operator ran it.
//
// runOnSamples(program, measurement, samples) writes the run's xdat, the given
// samples (one per line, each read back as the same 32-bit value) and the
// run's first five answers followed by 0 for every go-on question of the fit
// into a fresh scratch directory, runs the program there with the answers on
// standard input, and reads back its indy.dat and console output. The fit's
// own result does not matter here, only the reconstruction, so it is stopped
// at its first question. The directory is removed afterwards. On failure (the
// program cannot be started, ends with a status other than 0, or leaves files
// that cannot be read) `failure` says why and the records are empty.

#include <string>
#include <vector>

#include "tools/refit/console_log.hpp"
#include "tools/refit/indy_file.hpp"
#include "tools/refit/run_measurement.hpp"

namespace wgindex::refit {

struct ProgramRun {
  std::string failure;  // empty on success
  std::vector<IndyRecord> records;
  ConsoleLog log;
};

ProgramRun runOnSamples(const std::string& program, const RunMeasurement& measurement,
                        const std::vector<double>& samples);

}  // namespace wgindex::refit
