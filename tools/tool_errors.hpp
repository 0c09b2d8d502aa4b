#pragma once
// The ways a companion tool refuses to go on: bad usage (exit status 2), a
// missing or malformed input file and an output that cannot be written (exit
// status 1). The text says what is wrong; for a file it names the file, and
// the line where one is at fault. A file the run's readers refuse is the same
// InputError (runfiles/).

#include <stdexcept>

#include "runfiles/input_error.hpp"

namespace wgindex::tools {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using InputError = wgindex::InputError;

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace wgindex::tools
