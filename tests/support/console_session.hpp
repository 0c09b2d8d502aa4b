#pragma once
// In-process runs of one step of the program: the run's units start afresh in
// a scratch directory, the console reads the given answers and its output is
// captured.

#include <filesystem>
#include <string>

namespace wgindex::testing {

class ConsoleSession {
 public:
  explicit ConsoleSession(const std::string& answers);
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  // Closes the units (as the end of a run does) and returns the console bytes.
  std::string finish();
  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path directory_;
  std::filesystem::path previous_;
  int input_ = -1;
  int output_ = -1;
  bool finished_ = false;
};

}  // namespace wgindex::testing
