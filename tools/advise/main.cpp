// wgindex-advise: suggests the smoothing parameter, the increment and the
// range to answer to wgindex for a measurement (see --help).

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/advise/advice.hpp"
#include "tools/advise/advice_report.hpp"
#include "tools/advise/advise_options.hpp"
#include "tools/advise/measured_profile.hpp"

namespace {

constexpr int BAD_INPUT = 1;
constexpr int BAD_USAGE = 2;

}  // namespace

int main(int argc, char** argv) {
  using namespace wgindex::advise;
  try {
    const AdviseOptions options = parseOptions({argv + 1, argv + argc});
    if (options.help) {
      std::fputs(HELP_TEXT, stdout);
      return 0;
    }
    const MeasuredProfile profile = readMeasuredProfile(options.directory, !options.field);
    std::fputs(adviceReport(profile, makeAdvice(profile)).c_str(), stdout);
    return 0;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "wgindex-advise: %s\nTry 'wgindex-advise --help'.\n", e.what());
    return BAD_USAGE;
  } catch (const InputError& e) {
    std::fprintf(stderr, "wgindex-advise: %s\n", e.what());
    return BAD_INPUT;
  } catch (const std::exception& e) {
    // The spline's band system or eigenvalues failed on these samples.
    std::fprintf(stderr, "wgindex-advise: no advice for these samples: %s\n", e.what());
    return BAD_INPUT;
  }
}
