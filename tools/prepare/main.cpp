// wgindex-prepare: makes a wgindex run directory from a camera image or a line
// scan (see --help).

#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/run_tool.hpp"
#include "tools/prepare/prepare_options.hpp"
#include "tools/prepare/prepared_run.hpp"

namespace {

int prepareCommand(const std::vector<std::string>& arguments) {
  using namespace wgindex::prepare;
  const PrepareCommand command = parsePrepareCommand(arguments);
  if (command.help) {
    std::fputs(HELP_TEXT, stdout);
    return 0;
  }
  const PreparedRun run = prepareRun(command);
  std::fputs(summaryText(command, run).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return wgindex::tools::runTool("wgindex-prepare", argc, argv, prepareCommand); }
