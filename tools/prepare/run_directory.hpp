#pragma once
// A run directory made whole or not at all.
//
// checkFreshTarget refuses, with InputError, a DIR that exists and is not an
// empty directory (a file, a symbolic link, a directory with anything in it)
// and a DIR whose parent directory does not exist: a run directory is never
// written over.
//
// A StagedDirectory is a hidden directory beside the target
// (".NAME.prepare-XXXXXX" in the same parent, so that the last step is a
// rename within one file system), with the permissions a new directory gets
// under the umask. write puts a file into it, every write and the close
// checked (tools/common/output_file.hpp's writeWholeFile, the message naming
// the file as it will lie in the target); commit renames it to the target,
// which must then still be absent or an empty directory. Until commit, and
// whenever commit fails, the target is left as it was and the staging
// directory is removed when the object goes. Each throws OutputError naming
// the file and the system's reason.

#include <filesystem>
#include <string>
#include <string_view>

#include "tools/tool_errors.hpp"

namespace wgindex::prepare {

using tools::OutputError;

void checkFreshTarget(const std::filesystem::path& target);

class StagedDirectory {
 public:
  explicit StagedDirectory(const std::filesystem::path& target);
  ~StagedDirectory();
  StagedDirectory(const StagedDirectory&) = delete;
  StagedDirectory& operator=(const StagedDirectory&) = delete;

  const std::filesystem::path& path() const { return staging_; }
  void write(std::string_view name, const std::string& text) const;
  void commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path staging_;
  bool committed_ = false;
};

}  // namespace wgindex::prepare
