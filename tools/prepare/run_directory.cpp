/*
 * Checks a target path and builds a directory beside it that takes the target's name in a single
 * rename. The check reserves nothing, so the target may change after it, and commit relies on the
 * rename to fail then. In between, write fills the staging directory; the destructor removes it
 * unless a successful rename has set committed_.
 */
#include "tools/prepare/run_directory.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/common/output_file.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::prepare {
namespace {

namespace fs = std::filesystem;

// "runs/a/" names the directory a, as "runs/a" does.
fs::path named(const fs::path& target) {
  fs::path t = target.lexically_normal();
  if (t.filename().empty()) t = t.parent_path();
  return t;
}

fs::path parentOf(const fs::path& target) {
  const fs::path parent = named(target).parent_path();
  // A bare name such as "a" has an empty parent path, which would fail the directory test; "."
  // stands for it.
  return parent.empty() ? fs::path(".") : parent;
}

std::string systemReason() { return std::strerror(errno); }

}  // namespace

void checkFreshTarget(const fs::path& target) {
  const fs::path t = named(target);
  const std::string name = target.string();
  if (t.filename() == "." || t.filename() == "..") throw tools::InputError(name + ": name a new directory for the run");
  std::error_code error;
  if (!fs::is_directory(parentOf(target), error)) {
    throw tools::InputError(name + ": the directory to hold it, " + parentOf(target).string() + ", does not exist");
  }
  // The link itself is examined, not what it points to, so a dangling link counts as existing and
  // is refused below.
  const fs::file_status status = fs::symlink_status(t, error);
  if (status.type() == fs::file_type::not_found) return;
  if (status.type() != fs::file_type::directory) {
    throw tools::InputError(name + " exists and is not a directory; a run directory is never written over");
  }
  // A directory whose contents cannot be read is refused as well.
  if (!fs::is_empty(t, error) || error) {
    throw tools::InputError(name + " exists and is not empty; a run directory is never written over");
  }
}

StagedDirectory::StagedDirectory(const fs::path& target) : target_(named(target)) {
  std::string leaf = ".";
  leaf += target_.filename().string();
  leaf += ".prepare-XXXXXX";
  std::string pattern = (parentOf(target) / leaf).string();
  // mkdtemp replaces the six X's in place, so pattern has to be writable and holds the real name
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw OutputError("cannot create a directory beside " + target.string() + ": " + systemReason());
  }
  staging_ = pattern;
  // mkdtemp keeps the directory to its owner; the run's directory is made as
  // any other directory would be.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A umask of 022 gives 0755.
  if (::chmod(staging_.c_str(), 0777 & ~mask) != 0) {
    throw OutputError("cannot set the permissions of " + staging_.string() + ": " + systemReason());
  }
}

StagedDirectory::~StagedDirectory() {
  if (committed_) return;
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
}

void StagedDirectory::write(std::string_view name, const std::string& text) const {
  tools::writeWholeFile(staging_ / name, text, (target_ / name).string());
}

void StagedDirectory::commit() {
  // rename replaces an empty directory but fails on a filled one, which closes the gap since
  // checkFreshTarget.
  if (std::rename(staging_.c_str(), target_.c_str()) != 0) {
    // Saved at once, because building the message may change errno.
    const int error = errno;
    throw OutputError("cannot make " + target_.string() + ": " + std::strerror(error) +
                      (error == ENOTEMPTY || error == EEXIST ? " (it was filled meanwhile)" : ""));
  }
  committed_ = true;
}

}  // namespace wgindex::prepare
