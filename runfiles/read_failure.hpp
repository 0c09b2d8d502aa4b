#pragma once
// The tools' words for a value of a run file that the program's readers
// refuse, given the file, the line the reader stopped on, the reader's error
// number and what the value is ("the sample spacing (line 1)"):
//   "FILE line N: WHAT cannot be read (Fnnnn: message)", or, when the file
//   ends before the value, "FILE ends before WHAT".
// Scripts match on these texts: changing them breaks them.
//
// ReadFailure is the InputError the readers throw with that text; it keeps
// the line and the error number, for a tool that says what the run will do
// at that read (the run ends there with the same error number).

#include <string>
#include <string_view>

#include "runfiles/input_error.hpp"

namespace wgindex::runfiles {

std::string readFailure(std::string_view file, int line, int error, std::string_view what);

class ReadFailure : public InputError {
 public:
  ReadFailure(std::string_view file, int line, int error, std::string_view what)
      : InputError(readFailure(file, line, error, what)), line_(line), error_(error) {}

  int line() const { return line_; }
  int error() const { return error_; }

 private:
  int line_;
  int error_;
};

}  // namespace wgindex::runfiles
