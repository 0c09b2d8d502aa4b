#pragma once
// What a tool writes, checked to the end: a failed write is an OutputError
// (tools/tool_errors.hpp) that names what could not be written and why, and
// the tool ends with status 1 (run_tool.hpp).
//
// writeStandardOutput(text) puts the text on standard output: "cannot write
//   standard output: REASON" when a write fails (runTool checks the flush and
//   the close that follow).
// deliverStandardOutput() makes that check now, for a tool whose last step
//   depends on its printout having got through (wgindex-prepare names its run
//   directory only then): everything written so far is flushed, the stream
//   shows no error, and a copy of the descriptor closes cleanly (a file
//   system that writes on close, NFS, reports there what it could not
//   write). "cannot write standard output: REASON" when not.
// standardOutputDelivered() is that check without a message, for runTool's
//   end, which reports with what is already there: false, with errno set
//   when the system said why.
// writeWholeFile(file, text, name) leaves the file holding the whole text or
//   what it held before, never a part: the text goes into a new file beside
//   it (".NAME.XXXXXX"), every write and its close checked, which then
//   replaces it in one rename. An existing file keeps its permissions; a
//   symbolic link keeps pointing where it points, and what it points to is
//   replaced. A device (/dev/null) is written in place. "cannot write NAME:
//   REASON" ("No space left on device", "File too large", "Is a directory",
//   "Permission denied") when it fails; the new file is then removed. Ctrl-C,
//   SIGTERM and SIGHUP wait until the file is complete or removed
//   (interruption.hpp).
// ReplacingFile(file, name) is that replacement for a file that a library
//   writes through a descriptor (an image through libtiff or libpng): the new
//   file beside it, made as writeWholeFile makes it, is descriptor();
//   commit() closes it, checked, and renames it into place (a device is
//   written in place and only closed). A ReplacingFile that goes without
//   commit removes its new file, so the file keeps what it held; the signals
//   wait while it lives. Each step throws as writeWholeFile does.

#include <filesystem>
#include <string>
#include <string_view>

#include "tools/common/interruption.hpp"

namespace wgindex::tools {

void writeStandardOutput(std::string_view text);
void deliverStandardOutput();
bool standardOutputDelivered();

void writeWholeFile(const std::filesystem::path& file, std::string_view text, std::string_view name);

class ReplacingFile {
 public:
  ReplacingFile(const std::filesystem::path& file, std::string_view name);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  int descriptor() const { return fd_; }
  void commit();

 private:
  void discard();

  InterruptionGuard held_;
  std::string name_;
  std::filesystem::path target_;
  std::string part_;  // the new file beside the target; empty when written in place
  int fd_ = -1;
};

}  // namespace wgindex::tools
