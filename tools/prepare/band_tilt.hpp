#pragma once
// The stripe's angle against the band's lines.
//
// A tilted stripe crosses each line a little farther along it than the line
// before: its centroid moves along the lines in proportion to the line's
// index. measureTilt finds each line's centroid: the first moment, over the
// window between the far tails of the band's profile (line_regions.hpp), of
// the line less its own background (a line through its own far tails,
// tail_background.hpp), after a running median of three samples, so that a
// lone hot pixel does not pull it (a running median keeps a symmetric mode
// symmetric, and every line alike, so it shifts no centroid against the
// others). A least-squares line through the centroids against the lines'
// indices gives the slope t, in samples per line; lines whose centroid lies
// more than CENTROID_CLIP robust standard deviations off it are left out and
// the line is fitted again. The windows are then moved along each line to
// follow the fitted stripe and the centroids found again, TILT_ROUNDS times
// in all, so that a window the stripe has moved in does not pull its
// centroid toward the window's middle (the first round, with unmoved
// windows, finds too small a slope for a steep stripe).
//
// Pixels are taken as square: the angle is atan t, its standard error that of
// the slope (from the centroids' scatter about the line) through the same
// function. Fewer than MIN_TILT_LINES lines, or fewer than three with a
// centroid, give no measurement.

#include <cstdint>
#include <optional>

#include "tools/prepare/band_pixels.hpp"
#include "tools/prepare/line_regions.hpp"

namespace wgindex::prepare {

inline constexpr int32_t MIN_TILT_LINES = 5;
inline constexpr double CENTROID_CLIP = 4.0;
inline constexpr int32_t TILT_ROUNDS = 4;

struct TiltMeasure {
  double slope = 0.0;       // samples along the line per line of the band
  double slopeSigma = 0.0;  // its standard error
  double angleDeg = 0.0, sigmaDeg = 0.0;
  int32_t linesUsed = 0;
};

// `regions` are those of the band's profile (the median of its middle lines).
std::optional<TiltMeasure> measureTilt(const BandPixels& band, const LineRegions& regions);

}  // namespace wgindex::prepare
