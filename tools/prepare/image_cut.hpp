#pragma once
// The cut across the guide: which lines of the frame, and their average.
//
// projectFrame is the first pass: the sum of every row and of every column.
// chooseCut decides from them, or from the options, whether a line is a row or
// a column and which band of lines is averaged (the rules are in
// prepare_line.hpp). readBand is the second pass: the band's pixels, kept
// whole (band_pixels.hpp), and which of them are saturated (at or above the
// top of the range in their brightest channel).
//
// chooseCut throws UsageError for a line outside the frame or a band count
// below 1, InputError for a given count that does not fit the frame around the
// line.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/prepare/band_pixels.hpp"
#include "tools/prepare/frame.hpp"
#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

struct Projections {
  std::vector<double> rowSums;     // rowSums[y]: the sum over row y
  std::vector<double> columnSums;  // columnSums[x]: the sum over column x
};

Projections projectFrame(Frame& frame);

// With no projections (both the lines and the line given) none are read.
CutFacts chooseCut(const Projections* projections, int32_t width, int32_t height, const PrepareOptions& options);

BandPixels readBand(Frame& frame, const CutFacts& cut, const RangeTop& top);

// The frame's column and row of a band pixel (an index of BandPixels::values).
SaturatedPixel framePixel(const CutFacts& cut, const BandPixels& band, int64_t index);

}  // namespace wgindex::prepare
