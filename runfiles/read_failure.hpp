#pragma once
// The tools' words for a value of a run file that the program's readers
// refuse: "FILE line N: ..." with the reader's error number and message, or,
// when the file ends before every value was read, "FILE ends after line N".

#include <string>
#include <string_view>

namespace wgindex::runfiles {

std::string readFailure(std::string_view file, int line, int error);

}  // namespace wgindex::runfiles
