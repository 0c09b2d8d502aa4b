#pragma once
// Another program run as a child process: the one way the tools, and the
// evaluations beside them, run one. It is started by posix_spawn, never
// through a shell, so that no argument is ever read as shell text.
//
// runChild(run) starts run.program with run.arguments (argv[1] on) in
// run.directory and waits until it has ended:
//   - standard input is this process's own, or the file run.input;
//   - standard output and standard error are this process's own, or go into
//     a file (ChildOutput): one made afresh (ChildOutput::fresh, mode 0600,
//     emptied when it is there), or one written beside its name that takes
//     the name only when the child has ended by itself, whatever its status
//     (ChildOutput::replacing, output_file.hpp's ReplacingFile): a child ended
//     by a signal, or at its time limit, leaves no part of it;
//   - the files' names are relative to run.directory ("/dev/null" is itself);
//   - nothing else of this process reaches the child: every other descriptor
//     is closed in it. Signal dispositions are left as exec leaves them (one
//     this process ignores, the child ignores too).
// A child that has not ended within run.timeLimit (when one is given) is
// killed by SIGKILL.
//
// It returns how the child ended (ChildEnding). It throws std::runtime_error
// naming the program when the child cannot be started ("cannot start PATH:
// REASON"), when its input cannot be opened ("cannot read FILE for NAME:
// REASON") or when it cannot be waited for, and OutputError
// (tools/tool_errors.hpp) when an output cannot be made or given its name.
//
// Signals (interruption.hpp): under an InterruptionGuard, a Ctrl-C, SIGTERM,
// SIGHUP or SIGPIPE noted while the child runs is sent on to it, and once it
// has ended runChild throws Interrupted (its replaced outputs then keep what
// they held); one noted before runChild was called throws Interrupted at once,
// and the child is never started. Several threads may run children at once,
// up to MAX_WAITED_CHILDREN; each reaches every signal.
//
// ChildEnding::failure() puts an ending in words: nothing for an exit status
// of 0, else "NAME ended with status N", "NAME was ended by signal N (SIGX)"
// or "NAME did not end within S s", NAME the program's file name.
// shellStatus() is the status a shell reports: the exit status, or 128 + the
// signal.
//
// programBeside(name) is the program of that name in the directory of this
// process's own executable: the companion programs are built and installed
// side by side. std::runtime_error when this process's executable cannot be
// found, or the program is not there or cannot be executed ("NAME is not
// beside THIS-TOOL (PATH): build it with the tools").

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wgindex::tools {

struct ChildOutput {
  enum class Kind { Inherited, Fresh, Replacing };
  Kind kind = Kind::Inherited;
  std::filesystem::path file;

  static ChildOutput fresh(const std::filesystem::path& name) { return {Kind::Fresh, name}; }
  static ChildOutput replacing(const std::filesystem::path& name) { return {Kind::Replacing, name}; }
};

struct ChildRun {
  explicit ChildRun(std::filesystem::path program, std::vector<std::string> arguments = {},
                    std::filesystem::path directory = ".")
      : program(std::move(program)), arguments(std::move(arguments)), directory(std::move(directory)) {}

  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path directory;
  std::optional<std::filesystem::path> input;
  ChildOutput output, error;
  std::chrono::seconds timeLimit{0};  // 0: none
};

struct ChildEnding {
  std::string name;  // the program's file name, as the messages name it
  int status = 0;    // the exit status, when it exited
  int signal = 0;    // the signal that ended it; 0 when it exited
  std::chrono::seconds overTime{0};  // the time limit it was killed at; 0 when none was met

  bool exited() const { return signal == 0; }
  bool succeeded() const { return exited() && status == 0; }
  int shellStatus() const { return exited() ? status : 128 + signal; }
  std::string failure() const;
};

ChildEnding runChild(const ChildRun& run);

std::filesystem::path programBeside(std::string_view name);

}  // namespace wgindex::tools
