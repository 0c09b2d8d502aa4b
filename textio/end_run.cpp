/*
 * Gives the console its closing message before closeAll runs, then leaves through _exit, which
 * skips atexit handlers and stdio flushing.
 */
#include "textio/end_run.hpp"

#include <unistd.h>

#include "textio/run_error.hpp"
#include "textio/unit.hpp"

namespace wgindex {

void endRun() {
  Unit& console = units().console();
  console.putClosingMessage(CLOSING_MESSAGE);
  const Unit* failed = nullptr;
  if (const int error = units().closeAll(&failed); error != 0) {
    runError(error, Statement::Close, failed->name(), failed->writeFailure());
  }
  ::_exit(0);
}

}  // namespace wgindex
