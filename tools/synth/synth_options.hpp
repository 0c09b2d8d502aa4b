#pragma once
// The command line of wgindex-synth: what it accepts, and the help text.
//
//   wgindex-synth DIR --lambda L --nsub N --dn D --width W --centre C --dx DX
//                 --npts N [--surface] [--field] [--mode M] [--noise REL]
//                 [--seed S] [--s S] [--increment INC] [--range NN1,NN2]
//                 [--go-on N] [--start B,A,W,C] [--steps B,A,W,C]
//   wgindex-synth DIR --image FILE --lambda L --nsub N --dn D --width W
//                 --centre C --dx PITCH --npts PIXELS [--surface] [--mode M]
//                 [--noise REL] [--seed S] [--lines L] [--vertical]
//                 [--bits 8|16] [--dark D] [--peak P] [--saturation LEVEL]
//                 [--envelope E] [--first-x X] [--tilt DEG] [--gradient G]
//                 [--shot F] [--camera-bits B] [--integrate]
//                 [--hot-pixels N [--hot-top T] [--hot-clear X1,X2]]
//                 [--mode-mix F]
//
// parseOptions reads them as every tool reads its command line
// (tools/common/command_line.hpp): DIR, the run directory it makes, is
// required. Numbers must be finite, and whole numbers where counts are meant.
// It returns nothing when it answered -h, --help or --version, and throws
// UsageError, whose text names the offending argument, for anything else, and
// for values outside what makes a run the program can take
// (or, with --image, a frame wgindex-prepare can read, in a file whose suffix
// names its format: imageFormatOf, image_file.hpp); the run's answers and
// start values are refused with --image, the frame's options without it.

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/synth/image_file.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::synth {

using tools::UsageError;

// A camera image of the mode instead of a run directory (camera_image.hpp).
struct CameraOptions {
  std::filesystem::path file;  // in the directory; .tif, .tiff or .png
  ImageFormat format = ImageFormat::Tiff;  // told by the file's suffix
  int32_t lines = 64;          // along the stripe
  bool vertical = false;       // the mode varies along each row, not from row to row
  int32_t bits = 16;
  std::optional<double> dark;        // counts; default 2 % of the range, or 5 noise levels
  std::optional<double> peak;        // counts above the dark level; default 60 % of the range
  std::optional<double> saturation;  // counts at which pixels clip; default the top of the range
  double envelope = 0.0;             // share of the brightness lost at the stripe's ends
  double firstX = 0.0;               // x of pixel 0 across the guide, um
  double modeMix = 0.0;              // share of the light's power in mode order + 1

  // What a real camera adds (camera_image.hpp); any of them given, also at
  // its neutral value, writes frame_truth.txt.
  double tiltDeg = 0.0;              // the stripe's angle to the frame's lines
  double gradient = 0.0;             // background rise across the guide, share of the peak
  double shot = 0.0;                 // shot noise at the peak, share of the peak
  std::optional<int32_t> cameraBits;  // significant bits in a 16-bit file
  bool integrate = false;            // pixels integrate the light over their area
  int32_t hotPixels = 0;
  int32_t hotAtTop = 0;                              // of the hot pixels, those at the saturation level
  std::optional<std::array<double, 2>> hotClear;     // x range across the guide without hot pixels, um
  bool frameTruth = false;

  // The top of the frame's range: a 12-bit camera's 4095 in a 16-bit file.
  double top() const { return cameraBits ? std::ldexp(1.0, *cameraBits) - 1.0 : bits == 8 ? 255.0 : 65535.0; }
};

// Whether a hot pixel may lie at x across the guide (outside --hot-clear).
inline bool hotPixelMayFall(const CameraOptions& c, double x) {
  return !c.hotClear || x < (*c.hotClear)[0] || x > (*c.hotClear)[1];
}

inline constexpr const char* TOOL_NAME = "wgindex-synth";

struct SynthOptions {
  std::filesystem::path directory;
  double lambda = 0.0;
  double nSub = 0.0;
  double dn = 0.0;
  double width = 0.0;
  double centre = 0.0;
  double dx = 0.0;
  int32_t npts = 0;
  bool surface = false;
  bool field = false;
  int32_t mode = 0;
  double noise = 0.0;
  uint64_t seed = 1;
  std::optional<double> s;
  std::optional<double> increment;
  std::optional<std::array<int32_t, 2>> range;
  int32_t goOn = 0;
  std::optional<std::array<double, 4>> start;
  std::optional<std::array<double, 4>> steps;
  std::optional<CameraOptions> camera;
};

std::optional<SynthOptions> parseOptions(const std::vector<std::string>& arguments);

extern const char* const HELP_TEXT;

}  // namespace wgindex::synth
