#pragma once
// The figures of one frame's preparation against its truth: the columns of
// the evaluation's table, each a figure of a FrameResult. A new figure is a
// new entry of frameColumns().
//
// Each figure is a number or says why there is none: "n/a" where
// prepare.json lacks a key it needs (missingKey names it: a key of the
// intake's noise model, background, tilt or averaging that this build does
// not write yet), "refused" where wgindex-prepare made no run (the case's
// line gives its reason), "-" where it does not apply to the kind.
//
// The run's sample i is lined up with the frame's pixels through prepare.json's
// positions (u = i dx + offset_um, pixel u / pitch_um, bin_factor pixels a
// sample), and compared with the noiseless light of the truth line, scaled
// by the least-squares factor over the mode (the band's mean of a dimming
// stripe is a little below the truth line, and a scale of the line drops
// out of the reconstruction). "The mode" is where the true light is at least
// prepare's EXTENT_FRACTION of its peak; the tails are the run's samples
// outside it.

#include <optional>
#include <string>
#include <vector>

#include "tools/prepare/eval/frame_run.hpp"

namespace wgindex::evaluation {

struct Figure {
  std::optional<double> value;
  std::string none;        // what the table shows without a value
  std::string missingKey;  // with "n/a": the key of prepare.json that is not there
};

struct Column {
  const char* heading;
  const char* meaning;  // printed under the table
  int decimals;         // -1: yes or no
  Figure (*figure)(const FrameResult&);
};

const std::vector<Column>& frameColumns();
const Column& frameColumn(const std::string& heading);

// The figures the asserted aims need, by name (each also a column).
Figure modelTailRatio(const FrameResult& r);   // noise model's sigma of one line at S = 0 / truth
Figure modelPeakRatio(const FrameResult& r);   // ... at the peak's light
Figure farTailRatio(const FrameResult& r);     // the far-tail estimate of one line / truth
Figure backgroundResidual(const FrameResult& r);  // noise levels of the average, the worse side
Figure backgroundWarned(const FrameResult& r);    // 1 when prepare.json says the sides differ
Figure tiltError(const FrameResult& r);           // degrees
Figure lineError(const FrameResult& r);           // RMS over the mode, share of the peak
Figure linePercent(const FrameResult& r);         // the same in %
Figure untiltedLineErrorRatio(const FrameResult& r);

// The aims the evaluation tests assert (from the intake's own aims).
inline constexpr double NOISE_FACTOR = 1.3;          // sigma within this factor at the tails and the peak
inline constexpr double BACKGROUND_LEVELS = 1.0;     // residual below one noise level of the average
inline constexpr double TILT_TOLERANCE_DEG = 0.2;    // at 2.5 degrees
inline constexpr double TILTED_LINE_FACTOR = 1.2;    // the tilted frame's line error over the untilted one's

}  // namespace wgindex::evaluation
