/*
 * Runs commands, above all the program under test, in a given directory with given input, and
 * supplies what tests put around such a run: scratch directories, file contents and expected error
 * texts. Every run goes through runCommand, which hands a ChildSetup to runChild and reduces its
 * Ending to output, error and one status. asNobody and onSmallDisk only build argument vectors for
 * it; the matching canRun functions try the same mechanism first, so a test can ask before relying
 * on it.
 */
#include "tests/support/run_program.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/child_process.hpp"

namespace wgindex::testing {

namespace {

// Every scratch directory a test process makes goes when the process ends
// normally, whatever its test did with it. A forked child (a death test)
// ends with _exit and leaves them to the parent.
class ScratchDirectories {
 public:
  void add(const std::filesystem::path& directory) { made_.push_back(directory); }
  ~ScratchDirectories() {
    if (::getpid() != owner_) return;
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor, which
    // would terminate the process, and lets the loop go on to the next directory.
    for (const auto& directory : made_) std::filesystem::remove_all(directory, ignored);
  }

 private:
  pid_t owner_ = ::getpid();
  std::vector<std::filesystem::path> made_;
};

// Built on first use, so owner_ is the process that made the first scratch directory; destroyed at
// normal exit.
ScratchDirectories& scratchDirectories() {
  static ScratchDirectories directories;
  return directories;
}

}  // namespace

std::filesystem::path makeScratchDirectory() {
  // mkdtemp overwrites the six X's in place, so the string must be writable and afterwards holds
  // the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "wgindex-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  scratchDirectories().add(pattern);
  return pattern;
}

// The program stands last so that a caller can append its arguments, as canRunAsAnotherUser does.
std::vector<std::string> asNobody() {
  return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", WGINDEX_PROGRAM};
}

bool canRunAsAnotherUser() {
  if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) return false;
  std::vector<std::string> version = asNobody();
  version.push_back("--version");
  return runCommand(std::filesystem::temp_directory_path(), "", version).status == 0;
}

// The shell takes the argument after the script as $0, here the program. Status 125 means the
// mount failed. The program's status is saved before the copy back, which would otherwise replace
// it.
std::vector<std::string> onSmallDisk(int kib) {
  // Page by page: a tmpfs gives each file whole 4 KiB pages.
  const std::string script =
      "mkdir -p disk && mount -t tmpfs -o size=" + std::to_string(kib) + "k none disk || exit 125\n"
      "for f in *; do [ -f \"$f\" ] && cp -P \"$f\" disk/; done\n"
      "(cd disk && exec \"$0\"); status=$?\n"
      "cp -P disk/* . 2>/dev/null; exit $status\n";
  return {"/usr/bin/unshare", "--user", "--map-root-user", "--mount", "/bin/sh", "-c", script, WGINDEX_PROGRAM};
}

// The mount lives in the child's own namespace and goes with it, so remove_all finds a plain
// directory.
bool canRunOnSmallDisk() {
  if (!std::filesystem::exists("/usr/bin/unshare")) return false;
  const std::filesystem::path probe = makeScratchDirectory();
  const bool can = runCommand(probe, "", {"/usr/bin/unshare", "--user", "--map-root-user", "--mount", "/bin/sh",
                                          "-c", "mkdir disk && mount -t tmpfs -o size=4k none disk"})
                       .status == 0;
  std::filesystem::remove_all(probe);
  return can;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string errorReport(const std::string& number, const std::string& where,
                        const std::string& message) {
  return "\r\nrun-time error " + number + ": " + where + "\r\n- " + message + "\r\n";
}

// For example, ("CON", 2) gives "standard input ends after answer 2, before every value was read".
std::string endOfInputReport(const std::string& unit, int lines) {
  const bool console = unit == "CON";
  const std::string source = console ? "standard input" : unit;
  const std::string message =
      lines == 0 ? source + " is empty"
                 : source + " ends after " + (console ? "answer " : "line ") + std::to_string(lines) +
                       ", before every value was read";
  return errorReport("F6501", "READ(" + unit + ")", message);
}

// Only CR LF ends a line; a lone LF stays inside it. "a\r\nb" gives a and b, and a final CR LF
// adds no empty line.
std::vector<std::string> recordLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> listDirectory(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

ProgramResult runProgram(const std::filesystem::path& directory, const std::string& input,
                         const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {WGINDEX_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runCommand(directory, input, argv);
}

ProgramResult runCommand(const std::filesystem::path& directory, const std::string& input,
                         const std::vector<std::string>& argv) {
  ChildSetup setup;
  setup.argv = argv;
  setup.directory = directory;
  setup.in = Channel::captured(input);
  const Ending ending = runChild(setup);
  ProgramResult result;
  result.out = ending.out;
  result.err = ending.err;
  // A child killed by signal 9 gives 137.
  result.status = ending.shellStatus();
  return result;
}

}  // namespace wgindex::testing
