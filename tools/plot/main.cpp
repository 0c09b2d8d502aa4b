// wgindex-plot: draws the result of a wgindex run as profile.svg (see --help).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runfiles/file_text.hpp"
#include "runfiles/profile_table.hpp"
#include "runfiles/run_files.hpp"
#include "tools/common/one_run.hpp"
#include "tools/common/output_file.hpp"
#include "tools/common/run_tool.hpp"
#include "tools/plot/index_panel.hpp"
#include "tools/plot/plot_data.hpp"
#include "tools/plot/plot_options.hpp"
#include "tools/plot/profile_figure.hpp"
#include "tools/plot/refit_overlay.hpp"

namespace {

using namespace wgindex::plot;

std::string runFile(const PlotOptions& o, std::string_view name) {
  return wgindex::runfiles::fileText(std::filesystem::path(o.directory) / name, name);
}

// The records drawn together are one finished run's: a run that failed
// leaves the indy.dat of the run before it (tools/common/one_run.hpp).
void requireOneRun(const PlotOptions& o, const std::vector<wgindex::runfiles::EchoRecord>& echo,
                   const std::vector<wgindex::runfiles::TableRow>& table,
                   const std::vector<wgindex::runfiles::IndexRecord>& index) {
  using namespace wgindex::runfiles;
  using namespace wgindex::tools;
  const std::filesystem::path directory(o.directory);
  const RunSetting setting =
      readRunSetting(directory / RUN_DESCRIPTION.name, directory / ANSWERS, std::string(ANSWERS));
  if (setting.description) {
    requireRowPerSample(echo.size(), PROFILE_ECHO.name, *setting.description);
    requireRowPerSample(table.size(), RECONSTRUCTION_TABLE.name, *setting.description);
  }
  requireTableOnGrid(table, setting);
  requireOnGrid(index, setting);
}

void plot(const PlotOptions& o) {
  using namespace wgindex::runfiles;
  const std::filesystem::path picture = std::filesystem::path(o.directory) / o.output;
  std::vector<std::filesystem::path> read;
  if (!o.log.empty()) read.emplace_back(o.log);
  wgindex::tools::refuseRunFileAsOutput("--output", picture, o.directory, read);
  const std::vector<EchoRecord> echo = readProfileEcho(runFile(o, PROFILE_ECHO.name));
  const std::vector<TableRow> table = readReconstructionTable(runFile(o, RECONSTRUCTION_TABLE.name));
  const std::vector<IndexRecord> index = readIndexProfile(runFile(o, INDEX_PROFILE.name));
  std::optional<ConsoleListing> listing;
  if (!o.log.empty()) {
    const ConsoleCapture capture = readConsoleCapture(fileText(o.log, o.log), o.log);
    wgindex::tools::requireFinished(capture, o.log);
    listing = consoleListing(capture, o.log, index.size());
  }
  PlotData data = plotData(echo, table, index, listing);
  requireOneRun(o, echo, table, index);
  // A refitted run shows wgindex-refit's Gaussian beside the program's own
  // (when its refit found one).
  if (std::filesystem::exists(std::filesystem::path(o.directory) / REFIT_RECORD)) {
    const std::string refitText = runFile(o, REFIT_RECORD);
    const auto refit = readRefit(refitText, std::string(REFIT_RECORD));
    if (refit) data.refit = refitCurve(*refit, data.model);
    data.indexNotes = refitSummaries(refitText);
  }
  // The index profile of a refitted run, with its band.
  if (std::filesystem::exists(std::filesystem::path(o.directory) / PROFILE_TABLE)) {
    data.indexProfile = readProfileTable(runFile(o, PROFILE_TABLE), PROFILE_TABLE);
    checkProfileTable(data.indexProfile, index);
  }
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
