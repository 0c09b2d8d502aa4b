#pragma once
// A camera's picture of a guide's output facet, with known truth: the
// guide's mode as a stripe across a frame, as wgindex-prepare meets it.
//
// A planar guide's mode does not change along the guide, so the frame holds
// the same line in every row (a horizontal stripe: pixel k across the guide is
// row k) or in every column (vertical): pixel k of that line lies at x =
// firstX + k * pitch in the guide's coordinate, and its light is the mode's
// intensity at x, scaled so that the brightest pixel of the line stands
// `peak` counts above the dark level. Along the guide an optional slow
// envelope dims the stripe towards the frame's ends, by `envelope` of its
// brightness at either end (a parabola). Each pixel then gets Gaussian noise
// of standard deviation noise * peak counts, drawn pixel by pixel in the
// order the rows are written from std::mt19937_64 seeded with the seed, is
// rounded to whole counts and held within 0 and the saturation level (by
// default the top of the file's range, 2^bits - 1).
//
// What a real camera adds, each only when asked (synth_options.hpp):
//  - Tilt: the stripe's axis crosses the frame's lines at an angle, pivoting
//    on the middle line ((lines - 1) / 2) at the mode's peak. A pixel sees
//    the mode at its perpendicular distance from the axis and the envelope at
//    its place along it.
//  - Integration: a pixel holds the mean of the light over its square (its
//    width across the guide, and along it where the stripe is tilted), by
//    Gauss-Legendre's 8 points a side; the brightest pixel of the untilted
//    line is then the one at `peak`.
//  - A background gradient across the guide, level with the dark level at
//    the frame's middle pixel.
//  - Shot noise: variance noise^2 + gain * S for light S above the
//    background, gain = shot^2 * peak (shot * peak at the peak). The same
//    Gaussian draws are scaled, so a frame differs from its read-noise-only
//    twin of the same seed only by the noise's size.
//  - A camera of fewer bits in a 16-bit file: the range ends at 2^B - 1.
//  - Hot pixels: drawn from their own engine (the seed mixed with a constant),
//    they replace the noisy pixel, so that the rest of the frame is that of
//    the same seed without them.
// Without any of these the frame and truth.txt are those of the plain
// camera, byte for byte.
//
// The truth goes to truth.txt beside the image: the guide, its effective
// index, the pixel pitch, the x of pixel 0, the mode's peak as a pixel
// position (to a fraction of a pixel), the levels and the count of saturated
// pixels, and a table of every pixel across the guide: its x, the index n(x)
// and the noiseless light above the dark level in counts (untilted, where the
// envelope is 1; integrated when the pixels integrate). When any realism
// option is given, frame_truth.txt beside it holds what the camera added
// (frame_truth.hpp).

#include <string>

#include "tools/synth/synth_options.hpp"

namespace wgindex::synth {

// Writes the image and truth.txt into options.directory (created if
// missing) and returns a summary for the console. Throws UsageError when the
// options describe no image (a frame wholly at negative x, a mode that cannot
// be had), OutputError when a file cannot be written; each file then keeps
// what it held (image_file.hpp, tools/common/output_file.hpp).
std::string makeCameraImage(const SynthOptions& options, const std::string& commandLine);

}  // namespace wgindex::synth
