#include "runfiles/file_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textio/file_kind.hpp"

namespace wgindex::runfiles {
namespace {

[[noreturn]] void refuse(std::string_view name, std::string_view reason) {
  throw InputError("cannot read " + std::string(name) + ": " + std::string(reason));
}

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string fileText(const std::filesystem::path& file, std::string_view name) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) refuse(name, std::strerror(errno));
  const Descriptor open(fd);
  struct stat status{};
  if (::fstat(fd, &status) != 0) refuse(name, std::strerror(errno));
  if (S_ISDIR(status.st_mode)) refuse(name, std::strerror(EISDIR));
  if (!S_ISREG(status.st_mode)) refuse(name, "not a regular file (" + std::string(fileKindName(status.st_mode)) + ")");
  const std::string tooLarge = "larger than 64 MiB, far more than a run's file holds";
  if (static_cast<unsigned long long>(status.st_size) > FILE_TEXT_LIMIT) refuse(name, tooLarge);

  // Read to the end, which may come later than the size said if the file
  // grows meanwhile: every pass reads a byte at least or ends, and the text
  // never grows beyond the limit and one byte.
  std::string text;
  text.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == text.size()) {
      if (text.size() > FILE_TEXT_LIMIT) refuse(name, tooLarge);
      text.resize(std::min(text.size() * 2, FILE_TEXT_LIMIT + 1));
    }
    const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) refuse(name, std::strerror(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  text.resize(filled);
  return text;
}

}  // namespace wgindex::runfiles
