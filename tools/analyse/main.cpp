// wgindex-analyse: from a camera image or a line scan to n(x) with its band,
// in one command (see --help).

#include <string>
#include <vector>

#include "tools/analyse/analyse_options.hpp"
#include "tools/analyse/analysis.hpp"
#include "tools/common/output_file.hpp"
#include "tools/common/run_tool.hpp"

namespace {

int analyseCommand(const std::vector<std::string>& arguments) {
  using namespace wgindex::analyse;
  const AnalyseCommand command = parseAnalyseCommand(arguments);
  if (command.help) {
    wgindex::tools::writeStandardOutput(HELP_TEXT);
    return 0;
  }
  return analyse(command);
}

}  // namespace

int main(int argc, char** argv) { return wgindex::tools::runTool("wgindex-analyse", argc, argv, analyseCommand); }
