/*
 * Turns the arguments of wgindex-plot into a PlotOptions. parseOptions first tells a CommandLine
 * what it may meet, the run directory and the two file options, and binds each to a field of one
 * local PlotOptions; reading the arguments then fills those fields. A field whose option is not
 * given keeps the default that PlotOptions sets.
 */
#include "tools/plot/plot_options.hpp"

#include "tools/common/command_line.hpp"

namespace wgindex::plot {

// A raw string, so line breaks and column alignment are shown as typed here. The defaults it
// names, the current directory and profile.svg, are set in PlotOptions and have to be changed in
// both places.
const char* const HELP_TEXT = R"(Usage: wgindex-plot [DIR] [--log FILE] [--output FILE]

Draws the result of a wgindex run, in the run directory DIR (default the
current one), as profile.svg:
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
  DIR             the run directory; default the current one
  --dir DIR       the same, kept for old scripts
  --log FILE      the captured console output of the run
  --output FILE   the picture to write, relative to DIR unless absolute;
                  default profile.svg; never a file of the run (xdat,
                  dfield.dat, answers.txt, console.txt, refit.json or one the
                  run writes)
  -h, --help      show this text
  --version       show the version

Exit status: 0 with the picture written, 2 for bad usage, 1 when a file is
missing, malformed, of another run than the others, or cannot be written.
)";

// The handlers hold references into options, so options is declared before line and outlives it.
// Everything has to be registered before read is called.
std::optional<PlotOptions> parseOptions(const std::vector<std::string>& arguments) {
  PlotOptions options;
  tools::CommandLine line(TOOL_NAME, HELP_TEXT);
  tools::runDirectory(line, options.directory, tools::RunDirectory::Read);
  line.synonym("--dir", "DIR");
  // The parameter file is itself a reference, so the inner capture stays bound to the field of
  // options after fileName has returned.
  const auto fileName = [&line](const char* option, std::string& file) {
    line.valued(option, [&file](const std::string& o, const std::string& v) { file = tools::nonEmpty(o, v, "a file name"); });
  };
  // Without --log the string stays empty, which drawRunPicture takes as no console capture.
  fileName("--log", options.log);
  fileName("--output", options.output);
  if (!line.read(arguments)) return std::nullopt;
  return options;
}

}  // namespace wgindex::plot
