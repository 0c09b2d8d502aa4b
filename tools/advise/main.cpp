// wgindex-advise: suggests the smoothing parameter, the increment and the
// range to answer to wgindex for a measurement (see --help).

#include <optional>
#include <string>
#include <vector>

#include "runfiles/dialogue.hpp"
#include "tools/advise/advice.hpp"
#include "tools/advise/advice_report.hpp"
#include "tools/advise/advise_options.hpp"
#include "tools/advise/advised_answers.hpp"
#include "tools/advise/measured_profile.hpp"
#include "tools/advise/run_check.hpp"
#include "tools/common/output_file.hpp"
#include "tools/common/run_tool.hpp"

namespace {

// Every finding on a line of its own; status 1 when there is one.
int check(const wgindex::advise::AdviseOptions& options) {
  const std::vector<std::string> findings = wgindex::advise::checkRunDirectory(options.directory, !options.field);
  std::string report;
  for (const std::string& finding : findings) report += finding + "\n";
  if (findings.empty()) report = "Nothing found in xdat, dfield.dat and answers.txt that would end a run from answers.txt.\n";
  wgindex::tools::writeStandardOutput(report);
  return findings.empty() ? 0 : 1;
}

int advise(const std::vector<std::string>& arguments) {
  using namespace wgindex::advise;
  const std::optional<AdviseOptions> parsed = parseOptions(arguments);
  if (!parsed) return 0;
  const AdviseOptions& options = *parsed;
  if (options.check) return check(options);
  const MeasuredProfile profile = readMeasuredProfile(options.directory, !options.field);
  const Advice advice = makeAdvice(profile);
  // The advice is shown also when answers.txt is then not written: it says
  // why there is no range.
  wgindex::tools::writeStandardOutput(adviceReport(profile, advice));
  if (options.write) {
    const std::string written = writeAdvisedAnswers(options.directory, advice,
                                                    wgindex::runfiles::dataKindFor(options.field), options.force);
    wgindex::tools::writeStandardOutput("\nWrote " + written +
                                        ": the data kind, s, the increment, the range and 0 at the fit's first "
                                        "question.\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return wgindex::tools::runTool(wgindex::advise::TOOL_NAME, argc, argv, advise);
}
