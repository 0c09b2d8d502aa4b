#pragma once
// A run file that cannot be read as the program reads it. The text names the
// file, the line where one is at fault, and what is wrong. The tools end with
// exit status 1 on it.

#include <stdexcept>

namespace wgindex {

class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace wgindex
