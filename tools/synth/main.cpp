// wgindex-synth: writes a synthetic run directory for wgindex (see --help).

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/guide/mode_sampling.hpp"
#include "tools/synth/run_files.hpp"
#include "tools/synth/synth_options.hpp"
#include "tools/synth/synthetic_run.hpp"

namespace {

constexpr int BAD_OUTPUT = 1;
constexpr int BAD_USAGE = 2;

int refuse(const std::string& message) {
  std::fprintf(stderr, "wgindex-synth: %s\nTry 'wgindex-synth --help'.\n", message.c_str());
  return BAD_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace wgindex::synth;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string commandLine = "wgindex-synth";
  for (const auto& a : arguments) commandLine += " " + a;
  try {
    const SynthOptions options = parseOptions(arguments);
    if (options.help) {
      std::fputs(HELP_TEXT, stdout);
      return 0;
    }
    std::fputs(makeSyntheticRun(options, commandLine).c_str(), stdout);
    return 0;
  } catch (const UsageError& e) {
    return refuse(e.what());
  } catch (const wgindex::guide::NoSuchMode& e) {
    return refuse(e.what());
  } catch (const OutputError& e) {
    std::fprintf(stderr, "wgindex-synth: %s\n", e.what());
    return BAD_OUTPUT;
  } catch (const std::filesystem::filesystem_error& e) {
    std::fprintf(stderr, "wgindex-synth: %s\n", e.what());
    return BAD_OUTPUT;
  }
}
