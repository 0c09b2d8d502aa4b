#include "tools/advise/advise_options.hpp"

#include <set>

#include "tools/common/option_values.hpp"

namespace wgindex::advise {

const char* const HELP_TEXT = R"(Usage: wgindex-advise [--field] [--dir DIR]
       wgindex-advise --check [--field] [--dir DIR]

Suggests what to answer to wgindex's smoothing questions for the measurement
in the current directory (xdat and dfield.dat, read as wgindex reads them):
the smoothing parameter s, the increment of the resampled grid and a range of
grid points to fit.

Standard output, first the lines for scripts, then the explanation:
  s = VALUE            the smoothing parameter to answer
  increment = VALUE    the increment [um] to answer
  range = NN1 NN2      the range to answer; only when some stretch of the
                       mode is bright enough to reconstruct

s is chosen for the region a lab reads: where the smoothed field is at least
10 % of its peak. Below the best s the reconstructed index on the mode's
flanks turns to noise within a few per cent; above it the core flattens,
gently. wgindex's own spline (Reinsch, unit weights) is therefore set to smooth
over a length from the mode's width at half its peak amplitude and the
relative noise of the amplitude over the region, found by a first pass with
generalised cross-validation of that spline. The noise comes from the bright
samples (third differences, less those of a smooth trend) and from the dark
samples of the tails, each a check on the other; the explanation says which
gave it. The range is the stretch around the peak where the smoothed profile
is clear of the noise, ending at the first grid point too dark on either
side. The explanation gives the estimated noise, the region, the number of
samples used and why the increment is what it is.

With --check it advises nothing, but says what in xdat, dfield.dat and
answers.txt would end a run from answers.txt, or mislead it, before the run:
each finding with the file, the line, what is wrong and what the run does
there ("Y" at the go-on question, which means 1 or 0; nn1 >= nn2; a zero
increment or spacing; too few samples; a negative intensity; values outside
the range in which the run's 32-bit arithmetic stays finite, such as a
spacing of 1e20 um or a wavelength of 1e-20 um; ...).
It warns, with status 1 too, of samples in dfield.dat beyond xdat's count.

Options:
  --field      the samples are field amplitudes (the answer 0 to wgindex's
               first question); default: intensities (answer 1); with
               --check, answers.txt's first answer says
  --dir DIR    read the files in DIR instead of the current directory
  --check      check the run directory instead of advising
  --help       show this text

Exit status: 0 with advice, 2 for bad usage, 1 when xdat or dfield.dat is
missing or cannot be read as wgindex would read it, or when no advice can be
computed from the samples. With --check: 0 when nothing is found, 1 otherwise.
)";

AdviseOptions parseOptions(const std::vector<std::string>& arguments) {
  AdviseOptions options;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a != "--help" && a != "--field" && a != "--dir" && a != "--check") {
      throw UsageError("unknown argument '" + a + "'");
    }
    if (!seen.insert(a).second) throw UsageError(a + " given twice");
    if (a == "--help") {
      options.help = true;
    } else if (a == "--field") {
      options.field = true;
    } else if (a == "--check") {
      options.check = true;
    } else {
      options.directory = tools::optionName(arguments, i, "a directory");
    }
  }
  return options;
}

}  // namespace wgindex::advise
