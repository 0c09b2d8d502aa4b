#pragma once
// The synthetic camera frames wgindex-prepare is judged on: every kind of
// realism (frame_kinds) on every guide of a set, in sets that share no
// guide, wavelength or seed:
//
// - "tuning": three guides at 0.532 and 0.633 um, buried and under air, in
//   crystal and glass, seeds 1 to 30: what the intake's rules may be tuned on.
// - "held-out": four guides at 0.83 to 1.55 um, seeds 101 to 140: the figures
//   the docs quote.
// - "check": the tuning set's first two guides (buried and under air) in
//   the kinds that the asserted figures concern, for the evaluation tests.
//
// Every frame is a 16-bit TIFF (12 bits in it for the 12-bit kind) of 101
// lines along the guide with integrating pixels, a dark level of 1500
// counts (100 for 12 bits), the peak at 60 % of the range and the stripe
// dimming by 18 % towards its ends.
//
// frameCaseSet returns the cases of the set named, or an empty list for an
// unknown name; frameKind the kind of that name, or nullptr.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/advise/eval/synthetic_case.hpp"

namespace wgindex::evaluation {

// A guide of the advisor's evaluation (intensities: its `field` is false),
// and where its frame starts and keeps free of hot pixels.
struct FrameGuide {
  Guide guide;  // dx is the pixel pitch in the object plane, npts the pixels across the guide
  double firstX;              // x of pixel 0; negative under air: pixels above the surface
  double clearFrom, clearTo;  // x without hot pixels: what wgindex-prepare crops, with room
};

// What a camera adds, beyond the common frame above.
struct FrameKind {
  const char* name = "";
  double read = 0.01;  // read noise, share of the peak
  double shot = 0.0;   // shot noise at the peak, share of the peak
  double tiltDeg = 0.0;
  double gradient = 0.0;  // background rise across the frame, share of the peak
  bool hotPixels = false;
  int32_t cameraBits = 0;  // 0: the file's 16
  bool vertical = false;   // the lines across the guide are the frame's rows
  // The frame again through a second, independent writer (ImageMagick's
  // convert) with these options; empty: none.
  std::vector<std::string> rewrite;
  bool untiltedTwin() const { return tiltDeg != 0.0; }
};

inline constexpr int32_t FRAME_LINES = 101;
inline constexpr double FRAME_ENVELOPE = 0.18;
inline constexpr double FRAME_DARK = 1500.0;
inline constexpr double FRAME_DARK_12_BIT = 100.0;
inline constexpr int32_t HOT_PIXELS = 40;
inline constexpr int32_t HOT_PIXELS_AT_TOP = 3;

struct FrameCase {
  FrameGuide guide;
  FrameKind kind;
  int seed;
};

const std::vector<FrameKind>& frameKinds();
const FrameKind* frameKind(const std::string& name);
std::vector<FrameCase> frameCaseSet(const std::string& name);

}  // namespace wgindex::evaluation
