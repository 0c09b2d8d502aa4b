#pragma once
// The normal end of the run: "Stop - Program terminated.", every unit closed,
// exit status 0 (a file whose rest cannot be written ends it with its error).

#include <string_view>

namespace wgindex {

inline constexpr std::string_view CLOSING_MESSAGE = "Stop - Program terminated.";

[[noreturn]] void endRun();

}  // namespace wgindex
