#pragma once
// Where a line's mode and its background lie, by the line's own shape.
//
//  - The core is the run of samples around the brightest one that lie at or
//    above half-way from the line's smallest value to its largest: the mode's
//    half-maximum width W, whatever the background.
//  - The far tails are the samples farther than W beyond either end of the
//    core. There a Gaussian mode is below 0.2 % of its peak (1.5 W from its
//    centre), so the tails hold background and noise.
//
// lineRegions finds both on any line of at least one sample; a tail may be
// empty (last < first). Whether there is enough of either is for the caller.

#include <cstdint>
#include <vector>

namespace wgindex::prepare {

// Samples first ... last of a line, from 0; empty when last < first.
struct SampleRun {
  int32_t first = 0, last = -1;
  int32_t length() const { return last - first + 1; }
  bool empty() const { return last < first; }
  double middle() const { return 0.5 * (first + last); }
};

struct LineTails {
  SampleRun left, right;
  int32_t samples() const;
  int32_t pairs() const;  // neighbouring pairs that lie in one tail
};

struct LineRegions {
  int32_t peak = 0;  // the brightest sample
  SampleRun core;
  LineTails tails;
};

LineRegions lineRegions(const std::vector<double>& line);

// The samples of `line` in `run`.
std::vector<double> samplesOf(const std::vector<double>& line, const SampleRun& run);

}  // namespace wgindex::prepare
