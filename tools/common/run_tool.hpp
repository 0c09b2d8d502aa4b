#pragma once
// How every companion tool ends. runTool(name, argc, argv, body) runs
// body(arguments), the command line without the program's name, and returns
// the status for main to return: body's own, or, when body throws, after
// "NAME: message" on standard error,
//   2 for a UsageError (tools/tool_errors.hpp), followed by the line
//     "Try 'NAME --help'.";
//   1 for everything else: an InputError, an OutputError, any other
//     std::exception of the tool or its libraries (a fit that fails, no
//     memory left), and anything thrown that is not one.
// A body that returns 0 but whose standard output cannot be written ends with
// status 1 as well: the tool's answer did not reach its reader. That is
// checked when the body is done, at the flush of standard output and at a
// close of it (a file system that writes on close, NFS, reports there what it
// could not write): "NAME: cannot write standard output: REASON".
//
// A file size limit (ulimit -f) is a failed write ("File too large") like a
// full disk, not a signal that ends the tool: runTool ignores SIGXFSZ.

#include <functional>
#include <string>
#include <vector>

namespace wgindex::tools {

using ToolBody = std::function<int(const std::vector<std::string>& arguments)>;

int runTool(const char* name, int argc, char** argv, const ToolBody& body);

}  // namespace wgindex::tools
