#pragma once
// One synthetic run directory from the command line's options: the guide's
// mode, the measurement, the program's grid and range, the answers and the
// truth.

#include <string>

#include "tools/synth/synth_options.hpp"

namespace wgindex::synth {

// Writes the four files into options.directory (created if missing) and
// returns a one-paragraph summary for the console. Throws UsageError when the
// options describe no run the program can take (no such mode, an increment
// that gives too few or too many grid points, an empty or oversized range),
// NoSuchMode when the mode cannot be resolved, OutputError when a file
// cannot be written.
std::string makeSyntheticRun(const SynthOptions& options, const std::string& commandLine);

}  // namespace wgindex::synth
