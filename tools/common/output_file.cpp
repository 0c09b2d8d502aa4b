#include "tools/common/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/common/interruption.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::tools {
namespace {

[[noreturn]] void cannotWrite(std::string_view name, int error) {
  throw OutputError("cannot write " + std::string(name) + ": " + std::strerror(error));
}

// Every byte of the text into the descriptor; the errno of the failure, or 0.
// Each pass writes a byte at least or ends, so the loop is bounded by the
// text's length.
int writeAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return ENOSPC;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

// The permissions of a new file as open(2) would give them under the umask.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void writeInPlace(const std::filesystem::path& file, std::string_view text, std::string_view name) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) cannotWrite(name, errno);
  const int failure = writeAll(fd, text);
  const int closed = ::close(fd) == 0 ? 0 : errno;
  if (failure != 0 || closed != 0) cannotWrite(name, failure != 0 ? failure : closed);
}

}  // namespace

void writeStandardOutput(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    throw OutputError(std::string("cannot write standard output: ") + std::strerror(errno));
  }
}

void writeWholeFile(const std::filesystem::path& file, std::string_view text, std::string_view name) {
  const InterruptionGuard held;
  struct stat existing{};
  std::filesystem::path target = file;
  mode_t mode = newFileMode();
  if (::stat(file.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) cannotWrite(name, EISDIR);
    if (!S_ISREG(existing.st_mode)) return writeInPlace(file, text, name);
    // A file that cannot be written keeps what it holds, as an open for
    // writing would leave it.
    if (::access(file.c_str(), W_OK) != 0) cannotWrite(name, errno);
    std::error_code error;
    target = std::filesystem::canonical(file, error);
    if (error) cannotWrite(name, error.value());
    mode = existing.st_mode & 07777;
  }
  const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
  std::string hidden(1, '.');  // appended: GCC 12 warns wrongly about "." + string
  hidden.append(target.filename().string()).append(".XXXXXX");
  std::string part = (directory / hidden).string();
  const int fd = ::mkostemp(part.data(), O_CLOEXEC);
  if (fd < 0) cannotWrite(name, errno);
  int failure = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (failure == 0) failure = writeAll(fd, text);
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(part.c_str(), target.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(part.c_str());
    cannotWrite(name, failure);
  }
}

}  // namespace wgindex::tools
