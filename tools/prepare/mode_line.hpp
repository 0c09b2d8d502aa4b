#pragma once
// From one measured line across the guide, full length, to the samples of a
// run: background, noise, the mode's place, crop and binning.
//
// On the line as measured (the band's average, or the table's intensities):
//  - The core and the far tails as line_regions.hpp finds them. At least
//    MIN_TAIL_SAMPLES tail samples are needed.
//  - Background (with Background::Tails): a line through the two tails'
//    medians, or with BackgroundShape::Constant the median of both tails
//    together (tail_background.hpp), subtracted from the line. The two
//    sides' medians are recorded with every background; when they differ by
//    more than SIDES_DIFFER noise levels of the line, a warning says so and
//    what was done about it.
//  - Noise: the root mean square of the differences of neighbouring samples
//    in the tails, over sqrt(2); differences take out what the background
//    does slowly. For one line the squares are pooled over the band's lines;
//    for the average they are the average's own, divided by the share its
//    interpolated samples' correlation leaves of them (differenceShare, 1
//    for independent samples).
//  - A mode: the brightest sample must stand more than NO_MODE_SNR noise
//    levels above the background. A flat line has none.
//  - The mode's extent: the run around the brightest sample above
//    EXTENT_FRACTION of its height (and above EXTENT_SNR noise levels). It
//    may not reach either end of the line: a mode cut off by the frame
//    cannot be reconstructed.
//  - The crop keeps the extent and, on each side, a margin of the extent's
//    own length (less where the line ends), so that the smoothing sees the
//    mode die away into background.
//  - Binning: the smallest integer factor f that leaves at most MAX_POINTS
//    samples; each run sample is the mean of f neighbours, what does not fill
//    a bin is dropped, half from each end.
//  - A guide under air (startAtSurface, with a surface position s): the run
//    starts at the surface instead, since the samples in the air carry
//    nothing of the guide's index and the program's own convention puts the
//    surface at x = 0: the first bin is centred one bin's width beyond s (to
//    within half a line sample), the extent may reach the line's start, the
//    margin is kept on the far side, and what does not fill a bin is dropped
//    there. The surface must lie within the line and before the mode's peak.
//  - Samples below zero after all this are set to zero and counted: the
//    program takes their square root.
//
// Positions: sample k of the line (from 0) lies at origin + k * pitch in the
// measurement's coordinate; the run's sample i (from 1) at i * dx, dx = f *
// pitch, the mean of line samples first + (i - 1) f ... first + i f - 1.
//
// Throws InputError, naming the source and the place in it, for a line shorter
// than MIN_LINE_SAMPLES, a flat line, no mode, too few tail samples, a mode
// that reaches an end of the line, or a surface outside the line or beyond the
// mode's peak.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/prepare/line_regions.hpp"
#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

inline constexpr int32_t MIN_LINE_SAMPLES = 16;
inline constexpr int32_t MIN_TAIL_SAMPLES = 16;
inline constexpr double NO_MODE_SNR = 10.0;
inline constexpr double EXTENT_FRACTION = 0.01;
inline constexpr double EXTENT_SNR = 5.0;

struct MeasuredLine {
  std::vector<double> mean;         // sample k from 0
  std::vector<double> pairSquares;  // [k]: over the averaged lines, the sum of (sample k+1 - sample k)^2
  int32_t count = 1;                // lines averaged
  double differenceShare = 1.0;     // of the average: E (k+1 - k)^2 / (2 variance of a sample)
  int32_t firstIndex = 0;           // sample k is sample firstIndex + k of the source's line, as recorded
  double origin = 0.0;              // measurement coordinate of sample 0, µm
  double pitch = 1.0;               // µm between samples
  std::filesystem::path source;
  std::function<std::string(int32_t)> placeOf;  // "row 17", "line 23": where sample k lies in the source
  std::string end;                              // "edge of the frame", "end of the table"
};

struct FinishedLine {
  std::vector<float> samples;
  BackgroundFacts background;
  NoiseFacts noise;
  ModeFacts mode;
  PositionFacts positions;
  std::vector<std::string> warnings;
};

struct LineFinish {
  Background background = Background::Tails;
  BackgroundShape shape = BackgroundShape::Line;
  std::optional<double> surface;
  bool startAtSurface = false;
};

FinishedLine finishLine(const MeasuredLine& line, const LineFinish& how);

}  // namespace wgindex::prepare
