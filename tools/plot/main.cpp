// wgindex-plot: draws the result of a wgindex run as profile.svg (see --help).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runfiles/file_text.hpp"
#include "runfiles/run_files.hpp"
#include "tools/common/output_file.hpp"
#include "tools/common/run_tool.hpp"
#include "tools/plot/plot_data.hpp"
#include "tools/plot/plot_options.hpp"
#include "tools/plot/profile_figure.hpp"
#include "tools/plot/refit_overlay.hpp"

namespace {

using namespace wgindex::plot;

std::string runFile(const PlotOptions& o, std::string_view name) {
  return wgindex::runfiles::fileText(std::filesystem::path(o.directory) / name, name);
}

void plot(const PlotOptions& o) {
  using namespace wgindex::runfiles;
  const std::vector<EchoRecord> echo = readProfileEcho(runFile(o, PROFILE_ECHO.name));
  const std::vector<TableRow> table = readReconstructionTable(runFile(o, RECONSTRUCTION_TABLE.name));
  const std::vector<IndexRecord> index = readIndexProfile(runFile(o, INDEX_PROFILE.name));
  std::optional<ConsoleListing> listing;
  if (!o.log.empty()) listing = consoleListing(readConsoleCapture(fileText(o.log, o.log), o.log), o.log, index.size());
  PlotData data = plotData(echo, table, index, listing);
  // A refitted run shows wgindex-refit's Gaussian beside the program's own.
  if (std::filesystem::exists(std::filesystem::path(o.directory) / "refit.json")) {
    data.refit = refitCurve(readRefit(runFile(o, "refit.json"), "refit.json"), data.model);
  }
  const std::filesystem::path picture = std::filesystem::path(o.directory) / o.output;
  wgindex::tools::writeWholeFile(picture, profileFigure(data), picture.string());
}

int plotCommand(const std::vector<std::string>& arguments) {
  const PlotOptions options = parseOptions(arguments);
  if (options.help) {
    wgindex::tools::writeStandardOutput(HELP_TEXT);
  } else {
    plot(options);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return wgindex::tools::runTool("wgindex-plot", argc, argv, plotCommand); }
