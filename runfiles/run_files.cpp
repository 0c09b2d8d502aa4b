#include "runfiles/run_files.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "textio/unit.hpp"

namespace wgindex::runfiles {
namespace {

// Every file of the run: its description, then its data files.
constexpr auto RUN_FILES = [] {
  std::array<RunFile, 1 + std::size(DATA_FILES)> files{};
  files[0] = RUN_DESCRIPTION;
  std::copy(std::begin(DATA_FILES), std::end(DATA_FILES), files.begin() + 1);
  return files;
}();

constexpr bool isInput(const RunFile& file) { return file.direction == Direction::Read; }

// The names of the files the run reads: no file it writes may be one of them.
constexpr auto RUN_INPUTS = [] {
  std::array<std::string_view, std::count_if(RUN_FILES.begin(), RUN_FILES.end(), isInput)> names{};
  std::size_t n = 0;
  for (const RunFile& file : RUN_FILES) {
    if (isInput(file)) names[n++] = file.name;
  }
  return names;
}();

}  // namespace

void openRunFile(const RunFile& file) {
  if (isInput(file)) {
    units().openUnit(file.unit, file.name, FileUse::Read);
    // The description is the run's lock: two runs in one directory would
    // splice their records into the same files.
    if (file.unit == RUN_DESCRIPTION.unit) units().holdRunLock(file.unit);
  } else {
    units().openUnit(file.unit, file.name, FileUse::Write, RUN_INPUTS);
  }
}

}  // namespace wgindex::runfiles
