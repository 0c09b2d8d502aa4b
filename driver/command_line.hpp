#pragma once
// A run takes no arguments. --help and --version answer without touching any
// file (status 0, or 1 with "wgindex: cannot write standard output: REASON"
// when the answer cannot be written); anything else is refused with a usage
// line.

namespace wgindex {

// -1 when the program is to run; otherwise the exit status after answering.
int answerCommandLine(int argc, char** argv);

}  // namespace wgindex
