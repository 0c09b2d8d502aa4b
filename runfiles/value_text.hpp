#pragma once
// The text a tool writes for a 32-bit real in a file the run reads: the
// shortest decimal that the program's free-form reader reads back as exactly
// that value ("0.2", "1e-21", "-0.0025"), so that a run on the file holds the
// very values the tool computed with. Changing it changes every file the
// generator writes.

#include <string>

namespace wgindex::runfiles {

std::string floatText(float v);

}  // namespace wgindex::runfiles
