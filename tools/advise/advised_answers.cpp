#include "tools/advise/advised_answers.hpp"

#include "runfiles/run_files.hpp"
#include "tools/common/output_file.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::advise {

runfiles::RunAnswers advisedAnswers(const Advice& advice, int32_t dataKind) {
  return {dataKind, advice.s, advice.increment, advice.range.nn1, advice.range.nn2, {0}};
}

std::string writeAdvisedAnswers(const std::filesystem::path& directory, const Advice& advice, int32_t dataKind,
                                bool replace) {
  const std::filesystem::path file = (directory / runfiles::ANSWERS).lexically_normal();
  const std::string name = file.string();
  if (advice.range.nn1 == 0) throw tools::OutputError("no range of grid points is advised: " + name + " is not written");
  // The operator's own answers may be there; a link that points nowhere is
  // one too (the write would follow it).
  if (!replace && std::filesystem::symlink_status(file).type() != std::filesystem::file_type::not_found) {
    throw tools::OutputError(name + " is there already: give --force to replace it");
  }
  tools::writeWholeFile(file, runfiles::runAnswersText(advisedAnswers(advice, dataKind)), name);
  return name;
}

}  // namespace wgindex::advise
