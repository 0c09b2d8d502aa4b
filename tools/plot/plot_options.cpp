/*
 * Holds the help text and turns the argument list into a PlotOptions. The parser walks the
 * arguments once, keeping a set of the options already seen, in which a bare run directory counts
 * as --dir. Defaults stay in place for whatever is not given, and the first argument that does not
 * fit ends the parse with a UsageError.
 */
#include "tools/plot/plot_options.hpp"

#include <map>
#include <set>

#include "tools/common/option_values.hpp"

namespace wgindex::plot {

// The option names and defaults in this text repeat those in parseOptions and PlotOptions, so they
// have to be changed together.
const char* const HELP_TEXT = R"(Usage: wgindex-plot [--log FILE] [--dir DIR | DIR] [--output FILE]

Draws the result of a wgindex run, in the run directory, as profile.svg:
  panel one   the measured amplitude (dots) and the smoothed amplitude (line)
              against position, the fitted range shaded;
  panel two   over the fitted range, the reconstructed index difference x 1000
              (dots) and the fitted Gaussian x 1000 (line); when the directory
              holds refit.json of wgindex-refit, its Gaussian as a second line;
  panel three when the directory holds profile.csv of wgindex-refit: the
              index profile n(x) over the fitted range, the trusted points as
              a line with their 1-sigma band shaded, the points not trusted as
              hollow rings (only those within the axis the trusted ones set).

Reads dfiel.dat, splin.dat and indy.dat (and refit.json and profile.csv when
they are there; a profile.csv of another run is refused), and refuses them
unless they are of one finished run: the console output given ends with the
program's closing message, the counts are those xdat asks for, and indy.dat's
positions are the grid points of the range in answers.txt (when xdat and
answers.txt are in the directory). A run that fails leaves the indy.dat of the
run before it.

splin.dat holds only the first npts
smoothed points, so with an increment below the sample spacing the smoothed
amplitude over the fitted range is known only from the console listing: give
the captured console output of the run with --log (wgindex < answers >
console.txt; wgindex-plot --log console.txt).

Options:
  --log FILE      the captured console output of the run
  --dir DIR, DIR  the run directory; default the current one
  --output FILE   the picture to write, relative to DIR unless absolute;
                  default profile.svg; never a file of the run (xdat,
                  dfield.dat, answers.txt, console.txt, refit.json or one the
                  run writes)
  --help          show this text

Exit status: 0 with the picture written, 2 for bad usage, 1 when a file is
missing, malformed, of another run than the others, or cannot be written.
)";

PlotOptions parseOptions(const std::vector<std::string>& arguments) {
  PlotOptions options;
  std::set<std::string> seen;
  // Maps each option that takes a value to the member it fills, so a new string option needs only
  // an entry here. --help takes no value and is handled apart.
  const std::map<std::string, std::string PlotOptions::*> valued = {
      {"--log", &PlotOptions::log}, {"--dir", &PlotOptions::directory}, {"--output", &PlotOptions::output}};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Only a leading double dash marks an option; an argument such as "-x" is taken as a run
    // directory.
    const bool option = a.rfind("--", 0) == 0;
    // Because the bare form is recorded as --dir, "run1 --dir run2" fails as --dir given twice,
    // and "--dir run1 run2" fails as a second run directory.
    if (!option && !a.empty() && !seen.count("--dir")) {
      // A run directory given by itself, as the example scripts do.
      seen.insert("--dir");
      options.directory = a;
      continue;
    }
    if (!option) throw UsageError(a.empty() ? "an empty argument" : "a second run directory '" + a + "'");
    if (a != "--help" && !valued.count(a)) throw UsageError("unknown argument '" + a + "'");
    if (!seen.insert(a).second) throw UsageError(a + " given twice");
    if (a == "--help") {
      // Parsing goes on after --help, so a bad argument later in the line still throws.
      options.help = true;
      continue;
    }
    // Nothing in this loop steps over the value, so optionName has to move i past it; otherwise
    // the value would be read as the next argument. The reference a stays bound to the option's
    // own name whatever happens to i.
    options.*valued.at(a) = tools::optionName(arguments, i, "a file name");
  }
  return options;
}

}  // namespace wgindex::plot
