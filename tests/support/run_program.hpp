#pragma once
// Whole-process runs of the program in a scratch directory, with standard input
// from a string and standard output and error captured byte for byte.

#include <filesystem>
#include <string>
#include <vector>

namespace wgindex::testing {

struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

// A fresh empty directory under the system's temporary directory.
std::filesystem::path makeScratchDirectory();

ProgramResult runProgram(const std::filesystem::path& directory, const std::string& input,
                         const std::vector<std::string>& arguments = {});

// The same for any command (argv[0] a full path), for running the program under
// another user or with lower limits.
ProgramResult runCommand(const std::filesystem::path& directory, const std::string& input,
                         const std::vector<std::string>& argv);

// The program run as the user nobody (through setpriv), and whether that can
// be done here. Refused access can only be shown by a user without the root's
// right to ignore file permissions: this needs root, setpriv, and a build that
// nobody may execute.
std::vector<std::string> asNobody();
bool canRunAsAnotherUser();

// The program run on a disk of its own that holds `kib` KiB (a tmpfs, in a
// mount namespace of a user namespace), so that a write meets a full disk:
// the directory's files are copied onto it, the program runs there, and every
// file is copied back, so that the directory then holds what the disk held,
// and a subdirectory "disk" besides. Whether that can be done here: it needs
// unshare and user namespaces.
std::vector<std::string> onSmallDisk(int kib);
bool canRunOnSmallDisk();

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// The bytes of a run-time error report on standard error.
std::string errorReport(const std::string& number, const std::string& where,
                        const std::string& message);

// The report of a read that needed a line beyond the last of a file, or an
// answer beyond the last on standard input (unit "CON"), after `lines` of them:
// "FILE is empty", "FILE ends after line N, before every value was read", and
// for the console "standard input ..." and "answer N".
std::string endOfInputReport(const std::string& unit, int lines);

// The records of a console capture or a file, without their CR LF.
std::vector<std::string> recordLines(const std::string& text);

// The names of the files in a directory, sorted.
std::vector<std::string> listDirectory(const std::filesystem::path& directory);

}  // namespace wgindex::testing
