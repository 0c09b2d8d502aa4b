#pragma once
// The bytes of a file of a run directory, for the readers that take a text:
// InputError "cannot read NAME: reason" (the system's reason, "No such file or
// directory") when it cannot be read. NAME is how the message names the file.
// Scripts match on that message: changing it breaks them.

#include <filesystem>
#include <string>
#include <string_view>

#include "runfiles/input_error.hpp"

namespace wgindex::runfiles {

std::string fileText(const std::filesystem::path& file, std::string_view name);

}  // namespace wgindex::runfiles
