#include "tools/advise/advise_options.hpp"

#include <set>

#include "tools/common/option_values.hpp"

namespace wgindex::advise {

const char* const HELP_TEXT = R"(Usage: wgindex-advise [--field] [--dir DIR]

Suggests what to answer to wgindex's smoothing questions for the measurement
in the current directory (xdat and dfield.dat, read as wgindex reads them):
the smoothing parameter s, the increment of the resampled grid and a range of
grid points to fit.

Standard output, first the lines for scripts, then the explanation:
  s = VALUE            the smoothing parameter to answer
  increment = VALUE    the increment [um] to answer
  range = NN1 NN2      the range to answer; only when some stretch of the
                       mode is bright enough to reconstruct

s is chosen by generalised cross-validation of wgindex's own smoothing
spline (Reinsch, unit weights): for intensities with the score weighted by the
smoothed amplitude, so that the noisy square roots of the dark samples do not
decide; for field amplitudes as the noise power of the noise level that
cross-validation estimates. The explanation gives the estimated noise level,
the number of samples used and why the increment is what it is.

Options:
  --field      the samples are field amplitudes (the answer 0 to wgindex's
               first question); default: intensities (answer 1)
  --dir DIR    read the files in DIR instead of the current directory
  --help       show this text

Exit status: 0 with advice, 2 for bad usage, 1 when xdat or dfield.dat is
missing or cannot be read as wgindex would read it.
)";

AdviseOptions parseOptions(const std::vector<std::string>& arguments) {
  AdviseOptions options;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a != "--help" && a != "--field" && a != "--dir") throw UsageError("unknown argument '" + a + "'");
    if (!seen.insert(a).second) throw UsageError(a + " given twice");
    if (a == "--help") {
      options.help = true;
    } else if (a == "--field") {
      options.field = true;
    } else {
      options.directory = tools::optionName(arguments, i, "a directory");
    }
  }
  return options;
}

}  // namespace wgindex::advise
