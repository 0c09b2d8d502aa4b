#include "tools/plot/run_picture.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "runfiles/file_text.hpp"
#include "runfiles/fingerprint.hpp"
#include "runfiles/profile_table.hpp"
#include "runfiles/refit_record.hpp"
#include "runfiles/run_files.hpp"
#include "tools/common/one_run.hpp"
#include "tools/common/output_file.hpp"
#include "tools/plot/index_panel.hpp"
#include "tools/plot/plot_data.hpp"
#include "tools/plot/prepared_run.hpp"
#include "tools/plot/profile_figure.hpp"
#include "tools/plot/refit_overlay.hpp"

namespace wgindex::plot {
namespace {

namespace fs = std::filesystem;
using namespace runfiles;

std::string runFile(const fs::path& directory, std::string_view name) {
  return fileText(directory / name, name);
}

bool isThere(const fs::path& directory, std::string_view name) { return fs::exists(directory / name); }

// The run's records, and the fingerprints of the files a refit reads, for
// the refit's records to be checked against (runfiles/refit_record.hpp).
struct ReadRun {
  RunRecords records;
  Fingerprint index;
  std::optional<NamedFingerprint> console;
};

ReadRun readRecords(const fs::path& directory, const std::string& log) {
  ReadRun read;
  RunRecords& run = read.records;
  run.echo = readProfileEcho(runFile(directory, PROFILE_ECHO.name));
  run.table = readReconstructionTable(runFile(directory, RECONSTRUCTION_TABLE.name));
  const std::string index = runFile(directory, INDEX_PROFILE.name);
  run.index = readIndexProfile(index);
  read.index = fingerprintOf(index);
  if (!log.empty()) {
    const std::string text = fileText(log, log);
    const ConsoleCapture capture = readConsoleCapture(text, log);
    tools::requireFinished(capture, log);
    run.listing = consoleListing(capture, log, run.index.size());
    read.console = NamedFingerprint{log, fingerprintOf(text)};
  }
  return read;
}

// The records drawn together are one finished run's: a run that failed
// leaves the indy.dat of the run before it (tools/common/one_run.hpp).
void requireOneRun(const tools::RunSetting& setting, const RunRecords& run) {
  if (setting.description) {
    tools::requireRowPerSample(run.echo.size(), PROFILE_ECHO.name, *setting.description);
    tools::requireRowPerSample(run.table.size(), RECONSTRUCTION_TABLE.name, *setting.description);
  }
  tools::requireTableOnGrid(run.table, setting);
  tools::requireOnGrid(run.index, setting);
}

std::optional<PreparedRun> preparedRun(const fs::path& directory, const tools::RunSetting& setting) {
  if (!isThere(directory, PREPARE_RECORD)) return std::nullopt;
  if (!setting.description) {
    throw InputError(std::string(PREPARE_RECORD) + " is there but " + std::string(RUN_DESCRIPTION.name) +
                     " is not: the record cannot be checked to be this run's");
  }
  return readPreparedRun(runFile(directory, PREPARE_RECORD), *setting.description);
}

}  // namespace

std::size_t drawRunPicture(const fs::path& directory, const std::string& log, const fs::path& picture) {
  const ReadRun read = readRecords(directory, log);
  const RunRecords& run = read.records;
  const tools::RunSetting setting =
      tools::readRunSetting(directory / RUN_DESCRIPTION.name, directory / ANSWERS, std::string(ANSWERS));
  const std::optional<PreparedRun> prepared = preparedRun(directory, setting);
  PlotData data = plotData(run, prepared ? prepared->offset : 0.0);
  requireOneRun(setting, run);
  data.positionLabel = positionLabel(prepared);
  data.amplitudeLabel =
      amplitudeLabel(prepared, setting.answers ? std::optional(setting.answers->dataKind) : std::nullopt);
  // A refitted run shows wgindex-refit's Gaussian beside the program's own,
  // when the refit was made from this run's records.
  std::optional<std::string> refitText;
  if (isThere(directory, REFIT_RECORD)) {
    refitText = runFile(directory, REFIT_RECORD);
    requireRefitRecordOf(*refitText, read.index, read.console);
    // A refit that found no Gaussian has none to draw.
    const auto refit = readRefit(*refitText, std::string(REFIT_RECORD));
    if (refit) data.refit = refitCurve(*refit, data.model, data.offset);
    data.indexNotes = refitSummaries(*refitText);
  }
  // The index profile of a refitted run, with its band: the one that refit
  // wrote.
  if (isThere(directory, PROFILE_TABLE)) {
    const std::string table = runFile(directory, PROFILE_TABLE);
    requireProfileTableOf(refitText, fingerprintOf(table));
    data.indexProfile = checkedProfileRows(readProfileTable(table, PROFILE_TABLE), run.index, data.offset);
  }
  tools::writeWholeFile(picture, profileFigure(data), picture.string());
  return panelCount(data);
}

}  // namespace wgindex::plot
