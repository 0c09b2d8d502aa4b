#pragma once
// The cut across the guide: which lines of the frame, and their average.
//
// projectFrame is the first pass: the sum of every row and of every column.
// chooseCut decides from them, or from the options, whether a line is a row or
// a column and which band of lines is averaged (the rules are in
// prepare_line.hpp). averageBand is the second pass: the band's mean line, the
// sums over the band of the squared differences of neighbouring samples of
// each line (for the noise of one line) and the band's saturated pixels.
//
// chooseCut throws UsageError for a line outside the frame or a band count
// below 1, InputError for a given count that does not fit the frame around the
// line.

#include <cstdint>
#include <filesystem>
#include <vector>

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

struct BandLine {
  std::vector<double> mean;         // along the line, sample k from 0
  std::vector<double> pairSquares;  // [k]: sum over the band of (sample k+1 - sample k)^2
  int32_t count = 0;
  SaturationFacts saturation;
};

BandLine averageBand(Frame& frame, const CutFacts& cut, const RangeTop& top);

}  // namespace wgindex::prepare
