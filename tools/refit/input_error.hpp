#pragma once
// A file the tool reads is missing or does not hold what the program writes.
// The text names the file, and the line where one is at fault.

#include <stdexcept>

#include "tools/tool_errors.hpp"

namespace wgindex::refit {

using tools::InputError;

}  // namespace wgindex::refit
