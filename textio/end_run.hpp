#pragma once
// The normal end of the run: "Stop - Program terminated.", every unit closed,
// exit status 0 (a file whose rest cannot be written ends it with its error).

namespace wgindex {

[[noreturn]] void endRun();

}  // namespace wgindex
