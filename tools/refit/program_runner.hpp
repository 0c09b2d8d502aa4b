#pragma once
// The program run on a copy of a measurement, as the operator ran it.
//
// readRunMeasurement(answersPath) reads, in the working directory, what the
// run was given, with the run's own readers (runfiles/): xdat, the answers
// (answersPath) and the samples of dfield.dat, a fingerprint of dfield.dat's
// bytes that tells one measurement from another, and, when the run has a
// prepare.json with one, the noise model of its samples (prepared_offset.hpp).
// Throws InputError, naming the file and the line, when a file is missing or
// the program would not read it, when the count lies outside 4 to MAX_POINTS,
// when a sample is a negative intensity (which the program cannot take the
// square root of), or when prepare.json is not this run's or its noise model
// cannot be read.
//
// runOnSamples(program, measurement, samples) writes the run's xdat, the given
// samples (each written so that it reads back as the same 32-bit value) and
// the run's first five answers followed by 0 for the fit's first question
// into a fresh scratch directory (under TMPDIR, or /tmp), runs the program
// there with the answers on standard input, and reads back its indy.dat and
// console output. The fit's own result does not matter here, only the
// reconstruction, so it is stopped at its first question. The directory is
// removed afterwards, whichever way the run ends. On failure (the program
// cannot be started, ends with a status other than 0, does not end within 30
// s, or leaves files that cannot be read) `failure` says why and the records
// are empty. Throws InputError when no scratch directory can be made ("cannot
// make a scratch directory for the calibration's runs in TMPDIR=...: reason"),
// and Interrupted (tools/common/interruption.hpp) when an interruption has
// been noted, before the run or after it: the signal is sent on to the run.
// Several threads may run copies at once, each in its own directory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runfiles/console_capture.hpp"
#include "runfiles/dialogue.hpp"
#include "runfiles/run_answers.hpp"
#include "runfiles/run_description.hpp"
#include "runfiles/run_records.hpp"
#include "tools/refit/noise_level.hpp"

namespace wgindex::refit {

struct RunMeasurement {
  runfiles::RunDescription description;
  std::vector<float> samples;  // sample i at position i·dx is element i − 1
  runfiles::RunAnswers answers;
  uint64_t fingerprint = 0;  // of dfield.dat's bytes (FNV-1a)
  std::optional<NoiseModel> noise;  // from prepare.json, when it has one

  bool intensities() const { return runfiles::measuresIntensities(answers.dataKind); }
};

RunMeasurement readRunMeasurement(const std::string& answersPath);

struct ProgramRun {
  std::string failure;  // empty on success
  std::vector<runfiles::IndexRecord> records;
  runfiles::ConsoleCapture log;
};

ProgramRun runOnSamples(const std::string& program, const RunMeasurement& measurement,
                        const std::vector<double>& samples);

}  // namespace wgindex::refit
