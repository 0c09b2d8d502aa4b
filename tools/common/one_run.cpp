/*
 * Decides whether the records a tool has read belong to one finished run, by working out from xdat
 * and the answers what the run must have written. readRunSetting comes first, since both grid
 * checks work from its RunSetting and pass without comparing anything when either half of it is
 * missing. Both lay the grid out again with positionsAsRun and send the expected positions through
 * the records' own text format, so that an exact comparison holds. refuseRunFileAsOutput stands
 * apart: it compares paths, not contents.
 */
#include "tools/common/one_run.hpp"

#include <array>
#include <cstdint>
#include <sstream>
#include <system_error>

#include "numeric/one_based_array.hpp"
#include "runfiles/dialogue.hpp"
#include "runfiles/file_text.hpp"
#include "runfiles/record_values.hpp"
#include "runfiles/run_files.hpp"
#include "runfiles/sample_position.hpp"
#include "smoothing/grid_resampling.hpp"
#include "textio/format_real.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::tools {
namespace {

namespace fs = std::filesystem;

std::string shown(float v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

// symlink_status does not follow a link, so a link whose target is gone still counts as there and
// goes on to be read, instead of passing for a file that was never made.
bool isThere(const fs::path& file) {
  std::error_code error;
  return fs::exists(fs::symlink_status(file, error));
}

// A position as indy.dat shows it, read back as the tools read indy.dat: the
// free-form text keeps seven digits.
float asWritten(float x) {
  std::array<float, 1> value{};
  runfiles::readValues(formatReal(x, RealStyle::FreeForm, 15, 6).view(), value);
  return value[0];
}

// The same for splin.dat's first column: six decimals, asterisks (no value)
// when too wide.
std::optional<float> asTabulated(float x) {
  std::optional<float> value;
  runfiles::readField(formatReal(x, RealStyle::Fixed, 12, 6).view(), value);
  return value;
}

[[noreturn]] void notOfTheRun(const std::string& what, std::string_view file, const RunSetting& setting) {
  throw InputError(what + ": " + std::string(file) + " is not of the run that xdat and " + setting.answersName +
                   " describe: the files are of different runs (a run that fails leaves the records it did not " +
                   "reach as the run before wrote them), or " + setting.answersName +
                   " does not hold the last run's answers");
}

[[noreturn]] void notOfTheRun(const std::string& what, const RunSetting& setting) {
  notOfTheRun(what, runfiles::INDEX_PROFILE.name, setting);
}

std::string offTheGrid(std::string_view file, int line, float x, int32_t k, float expected, const RunSetting& s) {
  return std::string(file) + " line " + std::to_string(line) + ": the position " + shown(x) +
         " is not that of grid point " + std::to_string(k) + ", " + shown(expected) + " (the increment " +
         shown(s.answers->increment) + " of " + s.answersName + ")";
}

// Where the run puts grid point k, 1 to MAX_POINTS: its place on the grid
// while that lies within the knots, else nothing (0.0).
std::vector<float> positionsAsRun(float firstX, float lastX, float increment) {
  // The increment must have passed countGrid, as both callers see to. Points past the last knot
  // are zeroed in place, so the index of a point does not shift; the resize then fills up with
  // 0.0, so that any k from 1 to MAX_POINTS can be looked up at k - 1.
  std::vector<float> positions = gridPositions(firstX, lastX, increment);
  for (float& x : positions) {
    if (x > lastX) x = 0.0f;
  }
  positions.resize(MAX_POINTS, 0.0f);
  return positions;
}

std::vector<std::string_view> runFileNames() {
  std::vector<std::string_view> names{runfiles::RUN_DESCRIPTION.name};
  for (const runfiles::RunFile& file : runfiles::DATA_FILES) names.push_back(file.name);
  names.insert(names.end(), {runfiles::ANSWERS, runfiles::CONSOLE_CAPTURE, runfiles::REFIT_RECORD,
                             runfiles::PREPARE_RECORD, runfiles::PROFILE_TABLE});
  return names;
}

}  // namespace

RunSetting readRunSetting(const fs::path& xdat, const fs::path& answers, const std::string& answersName) {
  using namespace runfiles;
  RunSetting setting;
  setting.answersName = answersName;
  if (!isThere(xdat)) return setting;
  setting.description = readRunDescription(fileText(xdat, RUN_DESCRIPTION.name));
  // The answers are read with the description's dx, so without xdat they stay empty even when
  // their file is there: answers set implies description set.
  if (isThere(answers)) {
    setting.answers = readReconstructionAnswers(fileText(answers, answersName), setting.description->dx, answersName);
  }
  return setting;
}

void requireFinished(const runfiles::ConsoleCapture& capture, std::string_view name) {
  if (capture.finished) return;
  throw InputError(std::string(name) + ": the run did not finish (its last line is not '" +
                   std::string(runfiles::CLOSING_MESSAGE) +
                   "'): the files beside it may hold an earlier run's records");
}

void requireRowPerSample(std::size_t rows, std::string_view file, const runfiles::RunDescription& description) {
  // The sign is tested before the cast: -1 as std::size_t would be its largest value, not a count.
  if (description.npts >= 0 && rows == static_cast<std::size_t>(description.npts)) return;
  throw InputError(std::string(file) + " holds " + std::to_string(rows) + " records, but xdat line 3 asks for " +
                   std::to_string(description.npts) + " samples: " + std::string(file) +
                   " is not of the run that xdat describes");
}

void requireOnGrid(const std::vector<runfiles::IndexRecord>& index, const RunSetting& setting) {
  if (!setting.description || !setting.answers) return;
  const runfiles::RunDescription& d = *setting.description;
  const runfiles::RunAnswers& a = *setting.answers;
  const std::string range = "the range " + std::to_string(a.nn1) + " to " + std::to_string(a.nn2) + " of " +
                            setting.answersName;
  // The refusals come in the order the later steps need: npts before it places the last sample,
  // the range before it is subtracted and used as an index.
  if (d.npts < 1 || d.npts > MAX_POINTS) {
    notOfTheRun("xdat line 3 asks for " + std::to_string(d.npts) + " samples, with which no run finishes", setting);
  }
  if (a.nn1 < 1 || a.nn2 > MAX_POINTS || a.nn1 >= a.nn2) notOfTheRun(range + " ends every run", setting);
  const float firstX = runfiles::samplePosition(1, d.dx);
  const float lastX = runfiles::samplePosition(d.npts, d.dx);
  // A zero, negative or NaN increment fails the comparison and does not reach countGrid.
  const GridCount grid = a.increment > 0.0f ? countGrid(firstX, lastX, a.increment) : GridCount{};
  if (grid.outcome != GridCount::Outcome::Fits || grid.points == 0) {
    notOfTheRun("the increment " + shown(a.increment) + " of " + setting.answersName + " gives no grid a run takes",
                setting);
  }
  const auto count = static_cast<std::size_t>(a.nn2 - a.nn1 + 1);
  if (index.size() != count) {
    notOfTheRun("indy.dat holds " + std::to_string(index.size()) + " points, but " + range + " has " +
                    std::to_string(count),
                setting);
  }
  const std::vector<float> positions = positionsAsRun(firstX, lastX, a.increment);
  for (std::size_t j = 0; j < count; ++j) {
    const int32_t k = a.nn1 + static_cast<int32_t>(j);
    const float expected = positions[static_cast<std::size_t>(k - 1)];
    // The expected float goes through the file's seven digits first; compared as it stands, a
    // correct record could differ in its last bits. With nn1 = 5, record j = 0 is grid point 5,
    // held in positions[4].
    if (index[j].x == asWritten(expected)) continue;
    notOfTheRun(offTheGrid(runfiles::INDEX_PROFILE.name, index[j].line, index[j].x, k, expected, setting), setting);
  }
}

// The table starts at grid point 1 whatever the range, so nn1 and nn2 play no part here.
void requireTableOnGrid(const std::vector<runfiles::TableRow>& table, const RunSetting& setting) {
  if (!setting.description || !setting.answers) return;
  const runfiles::RunDescription& d = *setting.description;
  const float increment = setting.answers->increment;
  if (d.npts < 1 || d.npts > MAX_POINTS || !(increment > 0.0f)) return;  // indy.dat's check says why
  const float firstX = runfiles::samplePosition(1, d.dx);
  const float lastX = runfiles::samplePosition(d.npts, d.dx);
  const GridCount grid = countGrid(firstX, lastX, increment);
  if (grid.outcome != GridCount::Outcome::Fits) return;
  const std::vector<float> positions = positionsAsRun(firstX, lastX, increment);
  const std::string_view file = runfiles::RECONSTRUCTION_TABLE.name;
  for (std::size_t i = 0; i < table.size() && i < positions.size(); ++i) {
    // Two empty optionals are equal, so a field without a value matches a position too wide for
    // the column; an empty field against a number is refused, and shown as 0 in the message.
    if (table[i].xSmooth == asTabulated(positions[i])) continue;
    notOfTheRun(offTheGrid(file, table[i].line, table[i].xSmooth.value_or(0.0f), static_cast<int32_t>(i + 1),
                           positions[i], setting),
                file, setting);
  }
}

void refuseRunFileAsOutput(const std::string& option, const fs::path& output, const fs::path& directory,
                           const std::vector<fs::path>& alsoRead) {
  std::error_code error;
  // A bare file name has no parent path and means the current directory. weakly_canonical accepts
  // parts that do not exist yet, and an error in either call leaves inTheRun false.
  const fs::path place = fs::weakly_canonical(output.has_parent_path() ? output.parent_path() : ".", error);
  const bool inTheRun = !error && fs::equivalent(place, directory, error);
  std::vector<fs::path> runFiles = alsoRead;
  for (const std::string_view name : runFileNames()) {
    // In the run's directory the name alone is enough, so an output is refused even when the run
    // has not made that file yet.
    if (inTheRun && output.filename() == name) {
      throw UsageError(option + " " + output.string() + " is " + std::string(name) + ", a file of the run");
    }
    runFiles.push_back(directory / name);
  }
  for (const fs::path& file : runFiles) {
    // equivalent follows links and compares the files themselves. When either does not exist it
    // yields false without throwing, so absent run files are passed over.
    if (fs::equivalent(output, file, error)) {
      throw UsageError(option + " " + output.string() + " is the same file as " + file.string() +
                       ", a file of the run");
    }
  }
}

}  // namespace wgindex::tools
