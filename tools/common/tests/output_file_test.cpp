// A file a tool writes holds the whole text, with the permissions and the
// place it had; a failure leaves what was there.

#include "tools/common/output_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/tool_errors.hpp"

namespace wgindex::tools {
namespace {

namespace fs = std::filesystem;

// Writes files through writeWholeFile in a fresh temporary directory per test and then looks at
// the disk: the bytes, the permissions, the kind of entry and the number of entries left. Failures
// are read from the message of the OutputError. The directory is removed after each test, so the
// entry counts see only what that test made.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in this very buffer, so the path is taken from it only after the
    // call.
    std::string pattern = (fs::temp_directory_path() / "wgindex-output-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(OutputFile, ReplacesTheTextWholeAndKeepsThePermissions) {
  const fs::path file = dir / "refit.json";
  // Longer than the new text, so a write that failed to truncate would show its tail.
  std::ofstream(file) << "an older and longer result\n";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  writeWholeFile(file, "{}\n", "refit.json");
  EXPECT_EQ(bytesOf(file), "{}\n");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // One entry means that no temporary file stays beside the result.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(OutputFile, ALinkKeepsPointingAtTheFileItNames) {
  fs::create_directory(dir / "shared");
  std::ofstream(dir / "shared" / "figure.svg") << "old";
  // The target is relative to the link's own directory, not to the working directory of the test.
  fs::create_symlink("shared/figure.svg", dir / "profile.svg");
  writeWholeFile(dir / "profile.svg", "<svg/>", "profile.svg");
  EXPECT_TRUE(fs::is_symlink(dir / "profile.svg"));
  EXPECT_EQ(bytesOf(dir / "shared" / "figure.svg"), "<svg/>");
}

TEST_F(OutputFile, AFailedWriteLeavesWhatWasThereAndNoPart) {
  const fs::path file = dir / "profile.svg";
  std::ofstream(file) << "old";
  // A file size limit, as a full disk: the write fails part of the way.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Only the soft limit drops, to 10 bytes against the 100 written; with the hard limit kept, the
  // process may raise it again.
  const rlimit small = {10, saved.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &small);
  // Kept for after the restore: the limit holds for the whole process, so a failed check reported
  // to a file could be cut off too.
  std::string message;
  try {
    writeWholeFile(file, std::string(100, 'x'), "profile.svg");
  } catch (const OutputError& e) {
    message = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(message, "cannot write profile.svg: File too large");
  EXPECT_EQ(bytesOf(file), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

std::string refusal(const fs::path& file) {
  try {
    writeWholeFile(file, "{}\n", file.filename().string());
  } catch (const OutputError& e) {
    return e.what();
  }
  return "(written)";
}

TEST_F(OutputFile, ADirectoryIsRefusedAndAFifoWrittenInPlace) {
  fs::create_directory(dir / "refit.json");
  EXPECT_EQ(refusal(dir / "refit.json"), "cannot write refit.json: Is a directory");
  // A FIFO, as a device or a pipe a script reads: written, not replaced.
  const fs::path fifo = dir / "profile.svg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, the FIFO has a reader before the tool writes, so that opening
  // it there need not wait; O_NONBLOCK makes an empty FIFO fail the read instead of hanging the
  // test.
  const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(refusal(fifo), "(written)");
  // Zeroed and longer than the three bytes expected, so the text ends in a null for the
  // comparison.
  char text[8] = {};
  EXPECT_EQ(::read(reader, text, sizeof text), 3);
  EXPECT_STREQ(text, "{}\n");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
}  // namespace wgindex::tools
