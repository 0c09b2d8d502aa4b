#pragma once
// The run description xdat, read as the run reads it: thirteen lines, one
// free-form value each (whatever follows the value on its line is dropped; a
// value may stand further down when lines are empty), except line 3, whose
// count is the integer field of columns 1 to 4 (blanks ignored: "   200"
// reads 2). Changing this breaks stored run descriptions and the scripts that
// write them.
//
//   1 dx [um]        2 guideDepth [um]   3 npts   4 lambda [um]   5 nSub
//   6-9   start values: baseline, index difference, distribution length w
//         [um], centre [um]
//   10-13 their search steps, in the same units
//
// The run reads lines 1 to 5, opens its data files and then reads lines 6 to
// 13, so the two halves have a reader each. Each returns 0, or the number of
// the error that ends the run (the free-form and integer-field readers'
// numbers: F6501 when xdat ends early, F6103 for a value that is not a real,
// ...); a value not read keeps its previous contents, as a null value does.
//
// readRunDescription reads a whole xdat text for the tools, every value
// starting at 0, and throws ReadFailure (an InputError, read_failure.hpp)
// naming xdat, the line and the value that could not be read.
//
// runDescriptionText is the xdat a tool writes: the thirteen values one per
// line (LF ends), each real as value_text.hpp writes it, the count from
// column 1 (it has at most four digits, as MAX_POINTS has).

#include <array>
#include <cstdint>
#include <string>

#include "runfiles/input_error.hpp"
#include "textio/line_source.hpp"

namespace wgindex::runfiles {

struct RunDescription {
  float dx = 0.0f;
  float guideDepth = 0.0f;
  int32_t npts = 0;
  float lambda = 0.0f;
  float nSub = 0.0f;
  std::array<float, 4> start{};  // baseline, index difference, distribution length, centre
  std::array<float, 4> step{};
};

int readDescriptionHead(LineSource& xdat, RunDescription& d);
int readDescriptionStart(LineSource& xdat, RunDescription& d);

RunDescription readRunDescription(const std::string& xdatText);

std::string runDescriptionText(const RunDescription& d);

}  // namespace wgindex::runfiles
