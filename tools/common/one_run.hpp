#pragma once
// The files a tool reads together, checked to be those of one finished run.
//
// A run replaces each of its outputs only when it writes its first record
// there, and indy.dat comes last: a run that fails or is interrupted leaves
// the new dfiel.dat and splin.dat beside the indy.dat of the run before it,
// and a console capture without its closing message. Read together they
// would show one run's result with another's data. Each check throws
// InputError naming the file that does not belong:
//
//   requireFinished(capture, name)
//     "NAME: the run did not finish (its last line is not 'Stop - Program
//     terminated.'): the files beside it may hold an earlier run's records"
//   requireRowPerSample(rows, file, description)
//     "FILE holds N records, but xdat line 3 asks for M samples: FILE is not
//     of the run that xdat describes" (dfiel.dat and splin.dat hold one per
//     sample)
//   requireOnGrid(index, setting)
//     indy.dat holds the points nn1 to nn2 of the answers, each at the
//     position the run gave grid point k (x(1) + k * increment as a running
//     32-bit sum, runfiles/sample_position.hpp and smoothing/
//     grid_resampling.hpp; 0.0 beyond the grid or past the last knot) as the
//     run writes it: "indy.dat line L: the position X is not that of grid
//     point K, Y (the increment INC of ANSWERS): indy.dat is not of the run
//     that xdat and ANSWERS describe: the files are of different runs (...),
//     or ANSWERS does not hold the last run's answers"; and a count other than
//     nn2 - nn1 + 1, or answers with which no run finishes (a range outside
//     1 to MAX_POINTS or with nn1 >= nn2, an increment that gives no grid).
//   requireTableOnGrid(table, setting)
//     splin.dat's first column holds grid point i of the same grid in row i,
//     as its fixed-point field shows it: "splin.dat line L: the position ..."
//     as above.
//   Both grid checks are made when xdat and the answers are known.
//
// readRunSetting(xdat, answers, answersName) reads what a run was given (of
// the answers the five before the fit's questions), each part only when its
// file is there (a run typed at a terminal has no answers
// file; results copied without their inputs have no xdat): InputError when a
// file is there but cannot be read as the run reads it.
//
// refuseRunFileAsOutput(option, output, directory, alsoRead) throws
// UsageError when the output the option names would replace a file of the
// run: a file by the name of one in the directory (xdat, dfield.dat,
// dfiel.dat, splin.dat, indy.dat, answers.txt, console.txt, refit.json,
// prepare.json, profile.csv),
// or the same file as one of them or as alsoRead (through a link).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runfiles/console_capture.hpp"
#include "runfiles/run_answers.hpp"
#include "runfiles/run_description.hpp"
#include "runfiles/run_records.hpp"

namespace wgindex::tools {

struct RunSetting {
  std::optional<runfiles::RunDescription> description;
  std::optional<runfiles::RunAnswers> answers;  // read with the description's spacing
  std::string answersName;
};

RunSetting readRunSetting(const std::filesystem::path& xdat, const std::filesystem::path& answers,
                          const std::string& answersName);

void requireFinished(const runfiles::ConsoleCapture& capture, std::string_view name);
void requireRowPerSample(std::size_t rows, std::string_view file, const runfiles::RunDescription& description);
void requireOnGrid(const std::vector<runfiles::IndexRecord>& index, const RunSetting& setting);
void requireTableOnGrid(const std::vector<runfiles::TableRow>& table, const RunSetting& setting);

void refuseRunFileAsOutput(const std::string& option, const std::filesystem::path& output,
                           const std::filesystem::path& directory, const std::vector<std::filesystem::path>& alsoRead);

}  // namespace wgindex::tools
