// wgindex-prepare: makes a wgindex run directory from a camera image or a line
// scan (see --help).

#include <optional>
#include <string>
#include <vector>

#include "tools/common/output_file.hpp"
#include "tools/common/run_tool.hpp"
#include "tools/prepare/prepare_options.hpp"
#include "tools/prepare/prepared_run.hpp"

namespace {

int prepareCommand(const std::vector<std::string>& arguments) {
  using namespace wgindex::prepare;
  const std::optional<PrepareCommand> parsed = parsePrepareCommand(arguments);
  if (!parsed) return 0;
  const PrepareCommand& command = *parsed;
  // The printout is part of the work: DIR gets its name only once it is out.
  prepareRun(command, [&command](const PreparedRun& run) {
    wgindex::tools::writeStandardOutput(summaryText(command, run));
    wgindex::tools::deliverStandardOutput();
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return wgindex::tools::runTool(wgindex::prepare::TOOL_NAME, argc, argv, prepareCommand);
}
