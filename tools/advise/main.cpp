// wgindex-advise: suggests the smoothing parameter, the increment and the
// range to answer to wgindex for a measurement (see --help).

#include <string>
#include <vector>

#include "tools/advise/advice.hpp"
#include "tools/advise/advice_report.hpp"
#include "tools/advise/advise_options.hpp"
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
  const AdviseOptions options = parseOptions(arguments);
  if (options.help) {
    wgindex::tools::writeStandardOutput(HELP_TEXT);
    return 0;
  }
  if (options.check) return check(options);
  const MeasuredProfile profile = readMeasuredProfile(options.directory, !options.field);
  wgindex::tools::writeStandardOutput(adviceReport(profile, makeAdvice(profile)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return wgindex::tools::runTool("wgindex-advise", argc, argv, advise); }
