/*
 * Turns stat mode bits into words and recognises the null device by its number.
 */
#include "textio/file_kind.hpp"

namespace wgindex {

std::string_view fileKindName(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "neither a file nor a directory";
}

bool isNullDevice(const struct stat& info) {
  struct stat null;
  // If stat fails, && stops before the unfilled null is read; comparing st_rdev matches the device
  // under any path.
  return S_ISCHR(info.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         info.st_rdev == null.st_rdev;
}

}  // namespace wgindex
