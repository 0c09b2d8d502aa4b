#pragma once
// A companion program run as a child process, by posix_spawn: never through a
// shell, so that no argument is ever read as shell text.
//
// runChild starts `program` with `arguments` (argv[1] on) in `directory`,
// with standard input from `input` and standard output into `output` when
// they are given (else this process's own), standard error this process's
// own, and waits for it. Returns its exit status. An output is written into
// a new file beside its name (tools/common/output_file.hpp's ReplacingFile),
// which takes the name when the child has ended by itself, whatever its
// status: a child ended by a signal leaves no part of it. Throws
// std::runtime_error naming the program when it cannot be started, when a
// redirection cannot be opened, or when it ends by a signal; OutputError
// when the output cannot be made or given its name. Under an
// InterruptionGuard (tools/common/interruption.hpp) a Ctrl-C, SIGTERM, SIGHUP
// or SIGPIPE is sent on to the child, and once it has ended runChild throws
// Interrupted.
//
// programBeside(name) is the program of that name in the directory of this
// process's own executable; std::runtime_error when it is not there or not
// executable.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wgindex::analyse {

struct ChildRun {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path directory = ".";
  std::optional<std::filesystem::path> input;   // relative to directory
  std::optional<std::filesystem::path> output;  // relative to directory
};

int runChild(const ChildRun& run);

std::filesystem::path programBeside(const std::string& name);

}  // namespace wgindex::analyse
