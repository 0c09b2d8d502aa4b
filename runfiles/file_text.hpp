#pragma once
// The bytes of a file of a run directory, for the readers that take a text:
// InputError "cannot read NAME: reason" when it cannot be read. NAME is how
// the message names the file; the reason is the system's ("No such file or
// directory", "Is a directory", "Permission denied"), or one of:
//   "not a regular file (a character device)"  (also a FIFO, a block device,
//       a socket): every file of a run is a regular file, and a device such
//       as /dev/zero never ends;
//   "larger than 64 MiB, far more than a run's file holds" (FILE_TEXT_LIMIT).
// A run's largest file, the console capture of several runs of 2000 points
// appended, is a few MiB: the limit bounds what a tool holds in memory
// without refusing any file a run makes. The file is opened without waiting
// (a FIFO without a writer is refused, not waited for), after following
// symbolic links. Scripts match on these messages: changing them breaks them.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "runfiles/input_error.hpp"

namespace wgindex::runfiles {

inline constexpr std::size_t FILE_TEXT_LIMIT = std::size_t{64} << 20;

std::string fileText(const std::filesystem::path& file, std::string_view name);

}  // namespace wgindex::runfiles
