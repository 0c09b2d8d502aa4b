#pragma once
// The two ways a companion tool refuses to go on: bad usage (exit status 2)
// and a missing or malformed input file (exit status 1). The text says what is
// wrong; for a file it names the file, and the line where one is at fault.

#include <stdexcept>

namespace wgindex::tools {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace wgindex::tools
