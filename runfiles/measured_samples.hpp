#pragma once
// dfield.dat, the measured samples, read as the run takes them in: npts
// (xdat line 3) free-form reads of one real each, so whatever follows a value
// on its line is dropped, empty lines are skipped while a value is awaited,
// and lines after the last sample are never read. Sample i lies at
// samplePosition(i, dx) (sample_position.hpp). Changing this breaks stored
// measurements and the scripts that write them.
//
// readMeasuredSamples returns sample i as values[i - 1], with the line it was
// read from as lines[i - 1]. Throws ReadFailure (an InputError) naming
// dfield.dat, the line and the sample (read_failure.hpp: "dfield.dat line 3:
// sample 2 of the 5 that xdat line 3 asks for cannot be read (F6103: ...)",
// or "dfield.dat ends before sample 4 of the 5 ...").
//
// samplesHeld counts the samples the text holds, read the same way until the
// text ends or a value does not read: more than xdat line 3's count, and the
// run leaves the rest unread.
//
// measuredSamplesText is the dfield.dat a tool writes: one value per line (LF
// ends), as value_text.hpp writes it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runfiles/input_error.hpp"

namespace wgindex::runfiles {

struct MeasuredSamples {
  std::vector<float> values;
  std::vector<int> lines;
};

MeasuredSamples readMeasuredSamples(const std::string& dfieldText, int32_t npts);
std::size_t samplesHeld(const std::string& dfieldText);

std::string measuredSamplesText(std::span<const float> values);

}  // namespace wgindex::runfiles
