/*
 * Redirects the process-wide unit table to files in a scratch directory, which also becomes the
 * working directory. Destruction undoes both. Two live sessions would therefore disturb each
 * other.
 */
#include "tests/support/console_session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "tests/support/run_program.hpp"
#include "textio/unit.hpp"

namespace wgindex::testing {

namespace {

void closeRunUnits() {
  const Unit* failed = nullptr;
  // A nonzero result only leads to another attempt; which unit failed is not reported.
  while (units().closeAll(&failed) != 0) {
  }
}

}  // namespace

ConsoleSession::ConsoleSession(const std::string& answers) {
  directory_ = makeScratchDirectory();
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(directory_);
  writeFile(directory_ / ".answers", answers);
  input_ = ::open((directory_ / ".answers").c_str(), O_RDONLY);
  output_ = ::open((directory_ / ".console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  closeRunUnits();
  units() = UnitTable();
  units().bindConsole(input_, output_, false);
}

std::string ConsoleSession::finish() {
  // Later calls, including the destructor's, skip the closing and just reread the file.
  if (!finished_) {
    closeRunUnits();
    finished_ = true;
  }
  return readFile(directory_ / ".console");
}

ConsoleSession::~ConsoleSession() {
  finish();
  units() = UnitTable();
  ::close(input_);
  ::close(output_);
  // Leave the scratch directory before deleting it.
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(directory_);
}

}  // namespace wgindex::testing
