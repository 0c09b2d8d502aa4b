#include "runfiles/read_failure.hpp"

#include "textio/run_error.hpp"

namespace wgindex::runfiles {

std::string readFailure(std::string_view file, int line, int error) {
  std::string text(file);
  if (error == errors::END_OF_INPUT) {
    return text + " ends after line " + std::to_string(line) + ", before every value was read";
  }
  return text + " line " + std::to_string(line) + ": the value cannot be read (F" +
         std::to_string(error) + ": " + std::string(errorMessage(error)) + ")";
}

}  // namespace wgindex::runfiles
