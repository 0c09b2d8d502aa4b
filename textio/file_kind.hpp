#pragma once
// What a path names, in the words a report uses: "a FIFO", "a character
// device", "a block device", "a socket", "a directory", "a regular file".
// A run's files, and the tools' files around it, are regular files; anything
// else is named so in their refusals. isNullDevice tells /dev/null, the one
// device an output may be (its records are thrown away on purpose), from the
// others. Both are async-signal-safe.

#include <sys/stat.h>

#include <string_view>

namespace wgindex {

std::string_view fileKindName(mode_t mode);
bool isNullDevice(const struct stat& info);

}  // namespace wgindex
