#pragma once
// The tools' words for a value of a run file that the program's readers
// refuse, given the file, the line the reader stopped on, the reader's error
// number and what the value is ("the sample spacing (line 1)"):
//   "FILE line N: WHAT cannot be read (Fnnnn: message)", or, when the file
//   ends before the value, "FILE ends before WHAT".
// Scripts match on these texts: changing them breaks them.

#include <string>
#include <string_view>

namespace wgindex::runfiles {

std::string readFailure(std::string_view file, int line, int error, std::string_view what);

}  // namespace wgindex::runfiles
