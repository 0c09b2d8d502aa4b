#pragma once
// A run takes no arguments. --help and --version answer without touching any
// file; anything else is refused with a usage line.

namespace wgindex {

// -1 when the program is to run; otherwise the exit status after answering.
int answerCommandLine(int argc, char** argv);

}  // namespace wgindex
