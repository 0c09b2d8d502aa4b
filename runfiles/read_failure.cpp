/*
 * Words a reader's error; running out of input is told apart first and drops the line and error
 * number, which ReadFailure still keeps as members.
 */
#include "runfiles/read_failure.hpp"

#include "textio/run_error.hpp"

namespace wgindex::runfiles {

std::string readFailure(std::string_view file, int line, int error, std::string_view what) {
  std::string text(file);
  if (error == errors::END_OF_INPUT) return text + " ends before " + std::string(what);
  return text + " line " + std::to_string(line) + ": " + std::string(what) + " cannot be read (F" +
         std::to_string(error) + ": " + std::string(errorMessage(error)) + ")";
}

}  // namespace wgindex::runfiles
