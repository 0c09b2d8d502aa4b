#pragma once
// Reader of what a run was given: xdat, dfield.dat and the operator's answers.
//
// readRunMeasurement(answersPath) reads, as the program reads them, the sample
// spacing (xdat line 1, free-form) and the count (xdat line 3, columns 1 to 4
// with blanks ignored), that many samples from dfield.dat (the first value of
// each line that holds one), and the first five answers (data kind, s,
// increment, nn1, nn2; one per line that holds one). It keeps xdat's bytes and
// the five answer lines to hand to further runs, and a fingerprint of the
// samples' file that tells one measurement from another. Throws InputError, naming the
// file and the line, when a file is missing, holds fewer values than the run
// read, a value is not a number in the program's syntax, the count lies
// outside 4 to 2000, or a sample is a negative intensity (which the program
// cannot take the square root of).

#include <cstdint>
#include <string>
#include <vector>

namespace wgindex::refit {

struct RunMeasurement {
  std::string xdat;
  float dx = 0.0f;
  int32_t npts = 0;
  std::vector<float> samples;  // sample i at position i·dx is element i − 1
  bool intensities = false;    // data kind 1
  float s = 0.0f;
  std::string reconstructionAnswers;  // the first five answer lines, LF ends
  uint64_t fingerprint = 0;           // of dfield.dat's bytes (FNV-1a)
};

RunMeasurement readRunMeasurement(const std::string& answersPath);

}  // namespace wgindex::refit
