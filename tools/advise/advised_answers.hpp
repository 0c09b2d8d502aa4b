#pragma once
// The advice as the answers a run reads (runfiles/run_answers.hpp), for the
// tools that write answers.txt: wgindex-advise --write and wgindex-prepare.
//
// advisedAnswers: the data kind, the advised s, increment and range, and 0 at
// the fit's first question: the program's fit holds its baseline at 0 or
// above and cannot follow the reconstructed curve, so the refit
// (wgindex-refit) does the fitting. For advice with a range (range.nn1 > 0).
//
// writeAdvisedAnswers writes them as DIRECTORY/answers.txt through the
// checked whole-file write (tools/common/output_file.hpp) and returns the
// name it gave the file. Without `replace` an answers.txt that is there
// (also a link, also one that points nowhere) is kept: OutputError "NAME is
// there already: give --force to replace it"; without a range, OutputError
// "no range of grid points is advised: NAME is not written".

#include <cstdint>
#include <filesystem>
#include <string>

#include "runfiles/run_answers.hpp"
#include "tools/advise/advice.hpp"

namespace wgindex::advise {

runfiles::RunAnswers advisedAnswers(const Advice& advice, int32_t dataKind);

std::string writeAdvisedAnswers(const std::filesystem::path& directory, const Advice& advice, int32_t dataKind,
                                bool replace);

}  // namespace wgindex::advise
