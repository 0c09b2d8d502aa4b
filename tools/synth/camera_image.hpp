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
// The truth goes to truth.txt beside the image: the guide, its effective
// index, the pixel pitch, the x of pixel 0, the mode's peak as a pixel
// position (to a fraction of a pixel), the levels and the count of saturated
// pixels, and a table of every pixel across the guide: its x, the index n(x)
// and the noiseless light above the dark level in counts.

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
