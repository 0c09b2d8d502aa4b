// wgindex-plot: draws the result of a wgindex run as profile.svg (see --help).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/one_run.hpp"
#include "tools/common/output_file.hpp"
#include "tools/common/run_tool.hpp"
#include "tools/plot/plot_options.hpp"
#include "tools/plot/run_picture.hpp"

namespace {

using namespace wgindex::plot;

void plot(const PlotOptions& o) {
  // Joining with / drops the directory when o.output is an absolute path, so the picture can lie
  // outside the run directory.
  const std::filesystem::path picture = o.directory / o.output;
  std::vector<std::filesystem::path> read;
  if (!o.log.empty()) read.emplace_back(o.log);
  // Runs before drawRunPicture gets the same path to write to, and a log, when given, is passed
  // along as a file that is read.
  wgindex::tools::refuseRunFileAsOutput("--output", picture, o.directory, read);
  const std::size_t panels = drawRunPicture(o.directory, o.log, picture);
  wgindex::tools::writeStandardOutput("wrote " + picture.string() + " (" + std::to_string(panels) + " panels)\n");
}

int plotCommand(const std::vector<std::string>& arguments) {
  const std::optional<PlotOptions> options = parseOptions(arguments);
  // No options means there is nothing to plot, which still counts as success and returns 0.
  if (options) plot(*options);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return wgindex::tools::runTool(TOOL_NAME, argc, argv, plotCommand); }
