#include "tools/analyse/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "tools/common/interruption.hpp"
#include "tools/common/output_file.hpp"

extern char** environ;

namespace wgindex::analyse {
namespace {

// posix_spawn's file actions, released however the run ends.
class FileActions {
 public:
  FileActions() {
    if (posix_spawn_file_actions_init(&actions_) != 0) throw std::runtime_error("cannot prepare a child process");
  }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

std::string named(const ChildRun& run) { return run.program.filename().string(); }

}  // namespace

int runChild(const ChildRun& run) {
  FileActions actions;
  // The child enters the directory first, so that its redirections and its
  // own files are relative to it, as the run's files are.
  int failed = posix_spawn_file_actions_addchdir_np(actions.get(), run.directory.c_str());
  if (failed == 0 && run.input) {
    failed = posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, run.input->c_str(), O_RDONLY, 0);
  }
  // The output is written beside its name and takes it once the child has
  // ended by itself: a step that is interrupted leaves no part of it.
  std::optional<tools::ReplacingFile> output;
  if (failed == 0 && run.output) {
    output.emplace(run.directory / *run.output, run.output->string());
    failed = posix_spawn_file_actions_adddup2(actions.get(), output->descriptor(), STDOUT_FILENO);
  }
  if (failed != 0) throw std::runtime_error("cannot prepare " + named(run) + ": " + std::strerror(failed));

  std::vector<std::string> texts{run.program.string()};
  texts.insert(texts.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  failed = posix_spawn(&child, run.program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (failed != 0) throw std::runtime_error("cannot start " + run.program.string() + ": " + std::strerror(failed));
  const int status = tools::waitForChild(child);
  if (status < 0) throw std::runtime_error("lost " + named(run) + ": " + std::strerror(errno));
  // A child that ended by a signal sent on to it ends the analysis by it.
  tools::throwIfInterrupted();
  // A file action that failed in the child (a missing answers.txt, say) ends
  // it with status 127 before the program runs.
  if (WIFSIGNALED(status)) {
    throw std::runtime_error(named(run) + " was ended by signal " + std::to_string(WTERMSIG(status)));
  }
  if (output) output->commit();
  return WEXITSTATUS(status);
}

std::filesystem::path programBeside(const std::string& name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("cannot find this program's own directory: " + error.message());
  const std::filesystem::path program = self.parent_path() / name;
  if (::access(program.c_str(), X_OK) != 0) {
    throw std::runtime_error(name + " is not beside wgindex-analyse (" + program.string() + "): build it with the tools");
  }
  return program;
}

}  // namespace wgindex::analyse
