/*
 * Holds the help text and turns the arguments into an AdviseOptions. parseOptions first tells the
 * command-line reader which field each argument fills, then lets it read them all, and only then
 * tests combinations that no single argument can show to be wrong. The caller gets filled options,
 * nothing when the reader has already answered, or a UsageError.
 */
#include "tools/advise/advise_options.hpp"

#include "tools/common/command_line.hpp"

namespace wgindex::advise {

// A const at namespace scope is local to its file unless declared extern before, so the header's
// declaration is what lets other files link to this one. The raw string is printed as it stands,
// line breaks included, and ends at the first closing parenthesis followed directly by a double
// quote, so the text must not contain that pair. The 10 % for the region is typed here, while the
// report prints it from REGION_FIELD_SHARE; change both together.
const char* const HELP_TEXT = R"(Usage: wgindex-advise [DIR] [--field] [--write [--force]]
       wgindex-advise [DIR] --check [--field]

Suggests what to answer to wgindex's smoothing questions for the measurement
in the run directory DIR, default the current one (xdat and dfield.dat, read
as wgindex reads them):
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
  DIR          the run directory; default the current one
  --dir DIR    the same, kept for old scripts
  --field      the samples are field amplitudes (the answer 0 to wgindex's
               first question); default: intensities (answer 1); with
               --check, answers.txt's first answer says
  --check      check the run directory instead of advising
  --write      also write the advice as DIR/answers.txt, one answer a line:
               the data kind (1, or 0 with --field), s, the increment, nn1,
               nn2, and 0 at the fit's first question (the program's fit
               holds its baseline at 0 or above; wgindex-refit fits the
               curve), so that the run is `wgindex < answers.txt`. Not when
               no range is advised. An answers.txt that is there is kept
               unless --force is given
  --force      with --write: replace an answers.txt that is there
  -h, --help   show this text
  --version    show the version

Exit status: 0 with advice, 2 for bad usage, 1 when xdat or dfield.dat is
missing or cannot be read as wgindex would read it, when no advice can be
computed from the samples, or when --write cannot write answers.txt (none
advised, one there without --force, or a failed write). With --check: 0 when
nothing is found, 1 otherwise.
)";

std::optional<AdviseOptions> parseOptions(const std::vector<std::string>& arguments) {
  AdviseOptions options;
  // The flags below are bound to fields of options and are set only during read, so options has to
  // be declared first and every flag registered before that call.
  tools::CommandLine line(TOOL_NAME, HELP_TEXT);
  tools::runDirectory(line, options.directory, tools::RunDirectory::Read);
  line.synonym("--dir", "DIR");
  line.flag("--field", options.field);
  line.flag("--check", options.check);
  line.flag("--write", options.write);
  line.flag("--force", options.force);
  // Returns before the combination tests, so a request for help is not turned into an error by the
  // other flags beside it.
  if (!line.read(arguments)) return std::nullopt;
  // Tested after all arguments are read, so their order does not matter: --force --write passes
  // like --write --force. With --check --write --force this line throws first; with --check
  // --force it lets the pair through and the next one throws, since write is false.
  if (options.write && options.check) throw UsageError("--write and --check exclude each other");
  if (options.force && !options.write) throw UsageError("--force needs --write");
  return options;
}

}  // namespace wgindex::advise
