#include "tools/common/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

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

// Closing a copy of standard output leaves it open for whatever follows in
// the process, and reports what closing it would: the last close is the
// shell's. No standard output at all is nothing that failed to be written.
bool closesCleanly(int fd) {
  const int copy = ::dup(fd);
  return copy < 0 || ::close(copy) == 0;
}

}  // namespace

void writeStandardOutput(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    throw OutputError(std::string("cannot write standard output: ") + std::strerror(errno));
  }
}

bool standardOutputDelivered() {
  errno = 0;
  return std::fflush(stdout) == 0 && !std::ferror(stdout) && closesCleanly(STDOUT_FILENO);
}

void deliverStandardOutput() {
  if (standardOutputDelivered()) return;
  std::string message = "cannot write standard output";
  if (errno != 0) message.append(": ").append(std::strerror(errno));
  throw OutputError(message);
}

void writeWholeFile(const std::filesystem::path& file, std::string_view text, std::string_view name) {
  ReplacingFile replacing(file, name);
  if (const int failure = writeAll(replacing.descriptor(), text); failure != 0) cannotWrite(name, failure);
  replacing.commit();
}

ReplacingFile::ReplacingFile(const std::filesystem::path& file, std::string_view name) : name_(name), target_(file) {
  struct stat existing{};
  mode_t mode = newFileMode();
  if (::stat(file.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) cannotWrite(name, EISDIR);
    if (!S_ISREG(existing.st_mode)) {
      fd_ = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) cannotWrite(name, errno);
      return;
    }
    // A file that cannot be written keeps what it holds, as an open for
    // writing would leave it.
    if (::access(file.c_str(), W_OK) != 0) cannotWrite(name, errno);
    std::error_code error;
    target_ = std::filesystem::canonical(file, error);
    if (error) cannotWrite(name, error.value());
    mode = existing.st_mode & 07777;
  }
  const std::filesystem::path directory = target_.has_parent_path() ? target_.parent_path() : ".";
  std::string hidden(1, '.');  // appended: GCC 12 warns wrongly about "." + string
  hidden.append(target_.filename().string()).append(".XXXXXX");
  std::string part = (directory / hidden).string();
  fd_ = ::mkostemp(part.data(), O_CLOEXEC);
  if (fd_ < 0) cannotWrite(name, errno);
  part_ = std::move(part);
  if (::fchmod(fd_, mode) != 0) {
    const int failure = errno;
    discard();
    cannotWrite(name, failure);
  }
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!part_.empty()) ::unlink(part_.c_str());
  part_.clear();
}

void ReplacingFile::commit() {
  int failure = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  if (failure == 0 && !part_.empty() && ::rename(part_.c_str(), target_.c_str()) != 0) failure = errno;
  if (failure != 0) {
    discard();
    cannotWrite(name_, failure);
  }
  part_.clear();
}

}  // namespace wgindex::tools
