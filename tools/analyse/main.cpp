// wgindex-analyse: from a camera image or a line scan to n(x) with its band,
// in one command (see --help).

#include <optional>
#include <string>
#include <vector>

#include "tools/analyse/analyse_options.hpp"
#include "tools/analyse/analysis.hpp"
#include "tools/common/run_tool.hpp"

namespace {

int analyseCommand(const std::vector<std::string>& arguments) {
  using namespace wgindex::analyse;
  const std::optional<AnalyseCommand> command = parseAnalyseCommand(arguments);
  return command ? analyse(*command) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  return wgindex::tools::runTool(wgindex::analyse::TOOL_NAME, argc, argv, analyseCommand);
}
