#pragma once
// The characters of input lines, one at a time: what the readers see of a unit.
//
// next() returns the next character of the current line (0 to 255), or
//   END_OF_LINE   once when the current line ends (the line is then finished;
//                 the following call begins the next line),
//   END_OF_INPUT  when a new line is needed and there is none,
//   READ_FAILURE  when the operating system fails the read.
// A new line is fetched only when its first character is needed.
// finishLine() drops the rest of the current line; it does nothing when no line
// has been begun since the last end of line.

#include <string_view>

namespace wgindex {

class LineSource {
 public:
  static constexpr int END_OF_LINE = -1;
  static constexpr int END_OF_INPUT = -2;
  static constexpr int READ_FAILURE = -3;

  virtual int next() = 0;
  virtual int peek() = 0;
  virtual void finishLine() = 0;

 protected:
  ~LineSource() = default;
};

}  // namespace wgindex
