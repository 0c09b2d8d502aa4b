#pragma once
// frame_truth.txt: the truth of what a real camera adds to a synthetic frame
// (camera_image.hpp), for the checks that judge wgindex-prepare by it. It is
// written beside truth.txt whenever a frame-realism option is given.
//
// Layout: "key value" lines, then "hot ACROSS ALONG LEVEL" lines (one per hot
// pixel, in the order they were drawn), then a table with a '#' heading line:
// one row per pixel k across the guide on the truth line, the frame's middle
// line ((lines - 1) / 2, rounded down). Counts throughout; S is the mode's
// light above the background.
//
//   tilt_deg, axis_pixel, axis_line, axis_shift_per_line   the stripe's axis
//       crosses line axis_line at pixel axis_pixel across the guide and
//       moves axis_shift_per_line = tan(tilt_deg) pixels across per line
//   truth_line, band_lines, band_first_line, band_last_line   the line of the
//       table, and the band of wgindex-prepare's default size centred on it
//       over which the averaged sigmas below hold
//   background_first_counts, background_last_counts   the background (dark
//       level and gradient) at pixels 0 and npts - 1 across the guide
//   read_noise_counts, shot_gain_counts, quantisation_variance   one pixel's
//       noise variance is read^2 + gain * S + quantisation (the rounding to
//       whole counts, 1/12, where the noise spans several counts)
//   peak_light_counts   the truth line's brightest noiseless light
//   sigma_tail_one_line, sigma_peak_one_line, sigma_tail_average,
//   sigma_peak_average   the noise at S = 0 and at the peak, of one pixel of
//       the truth line and of the band's average along the stripe
//   integrated, camera_bits (0: none), range_top_counts, hot_pixels,
//   hot_pixels_at_top
//   table: k, background, light (S, noiseless, on the truth line, tilt,
//       envelope and integration included), sigma_one_line, sigma_average
//
// readFrameTruth throws InputError naming the file and the line for a file
// that cannot be read or lacks a key.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wgindex::synth {

struct HotPixel {
  int32_t across = 0;  // pixel across the guide
  int32_t along = 0;   // line along it
  double level = 0.0;  // counts
};

struct FramePixelTruth {
  int32_t k = 0;
  double background = 0.0;
  double light = 0.0;
  double sigmaOneLine = 0.0;
  double sigmaAverage = 0.0;
};

struct FrameTruth {
  double tiltDeg = 0.0;
  double axisPixel = 0.0;
  double axisLine = 0.0;
  double axisShiftPerLine = 0.0;
  int32_t truthLine = 0;
  int32_t bandLines = 1;
  int32_t bandFirstLine = 0, bandLastLine = 0;
  double backgroundFirst = 0.0, backgroundLast = 0.0;
  double readNoise = 0.0;
  double shotGain = 0.0;
  double quantisation = 0.0;
  double peakLight = 0.0;
  double sigmaTailOneLine = 0.0, sigmaPeakOneLine = 0.0;
  double sigmaTailAverage = 0.0, sigmaPeakAverage = 0.0;
  bool integrated = false;
  int32_t cameraBits = 0;
  double rangeTop = 0.0;
  int32_t hotPixelsAtTop = 0;
  std::vector<HotPixel> hot;
  std::vector<FramePixelTruth> pixels;
};

std::string frameTruthText(const FrameTruth& t);
FrameTruth readFrameTruth(const std::filesystem::path& file);

}  // namespace wgindex::synth
