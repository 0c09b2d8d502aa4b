#pragma once
// A file the tool reads is missing or does not hold what the program writes.
// The text names the file, and the line where one is at fault.

#include <stdexcept>

namespace wgindex::refit {

class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace wgindex::refit
