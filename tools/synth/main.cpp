// wgindex-synth: writes a synthetic run directory for wgindex (see --help).

#include <optional>
#include <string>
#include <vector>

#include "tools/common/output_file.hpp"
#include "tools/common/run_tool.hpp"
#include "tools/guide/mode_sampling.hpp"
#include "tools/synth/camera_image.hpp"
#include "tools/synth/synth_options.hpp"
#include "tools/synth/synthetic_run.hpp"

namespace {

using namespace wgindex::synth;

int synthesise(const std::vector<std::string>& arguments) {
  std::string commandLine = "wgindex-synth";
  for (const auto& a : arguments) commandLine += " " + a;
  const std::optional<SynthOptions> parsed = parseOptions(arguments);
  if (!parsed) return 0;
  const SynthOptions& options = *parsed;
  try {
    const std::string summary =
        options.camera ? makeCameraImage(options, commandLine) : makeSyntheticRun(options, commandLine);
    wgindex::tools::writeStandardOutput(summary);
  } catch (const wgindex::guide::NoSuchMode& e) {
    // The guide was asked for a mode it does not have: the command line's fault.
    throw UsageError(e.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return wgindex::tools::runTool(TOOL_NAME, argc, argv, synthesise); }
