/*
 * Turns the command line into one filled AnalyseCommand, or refuses it, before a step can start.
 * Handlers write their values into the command while the line is read; checks that need more than
 * one value come after reading, when all are in place. Last, the words meant for wgindex-prepare
 * are set aside, so the child gets what the user typed. The help text repeats the parser's limits
 * and has to change with them.
 */
#include "tools/analyse/analyse_options.hpp"

#include "tools/common/interruption.hpp"
#include "tools/common/command_line.hpp"

namespace wgindex::analyse {

// A raw string, so its line breaks and indentation are part of the text. The range and default of
// --copies are typed by hand here and must follow the parser and DEFAULT_COPIES; the 11 % is 1 /
// sqrt(2 * 40) = 0.112.
const char* const HELP_TEXT = R"(Usage: wgindex-analyse SOURCE DIR [the options of wgindex-prepare] [--neff N]
                        [--copies R] [--jobs J]

From a camera image of a planar guide's output facet, or a line scan, to its
index profile n(x) with a 1-sigma band, in one command. Runs, each beside
this tool, and leaves every file in DIR, the run directory it makes (always
given, after SOURCE):

  1. wgindex-prepare SOURCE DIR [its options]   the run directory: xdat,
     dfield.dat, answers.txt, prepare.json (see wgindex-prepare --help)
  2. wgindex < answers.txt > console.txt        in DIR: dfiel.dat, splin.dat,
     indy.dat, console.txt
  3. wgindex-refit --log console.txt [--neff N] --calibrate R [--jobs J]
     [--surface] in DIR, its report in refit.txt: refit.json and profile.csv
     (x_um, delta, n, n_sigma, trusted, delta_sigma, x_program_um), positions
     in the measurement's coordinate; --surface when prepare was given
     --surface-guide
  4. wgindex-plot --log console.txt             in DIR: profile.svg, with n(x)
     and its band in panel three

While the calibration runs its progress is shown on standard error (on a
terminal a bar of the copies done, with the time the simulation under way
still needs; otherwise a line per simulation). Its copies get the camera's
noise as prepare.json's noise model gives it (one level from the run's dark
samples where it has none; refit.txt says which).

Options of its own:
  --neff N     the mode's effective index, measured separately (a prism
               coupler, say): it fixes the refit's baseline and gives n(x)
               its absolute level. Without it the level comes from what the
               data back: the mode's decay into the substrate (where the field
               reaches it above the noise) and the refit's baseline, each with
               a 1-sigma calibrated on the copies, combined when they agree;
               its 1-sigma then joins n's band. Where no estimate gives the
               level to a tenth of dn, it is undetermined: profile.csv holds
               delta = n(x) - neff with its band and leaves n empty, refit.txt
               says so, and the command still ends with status 0. Give it when
               you have it
  --copies R   the calibration's copies per simulation, 2 to 10000; default
               40. The band's own uncertainty is at most about
               1 / sqrt(2 R) of it, 11 % at 40; the time grows in proportion
               to R
  --jobs J     run up to J of the calibration's copies at once, 1 to 256;
               default: as many as the processors this process may run on.
               The results are the same, byte for byte, for any J
  -h, --help   show this text
  --version    show the version

Every other option is wgindex-prepare's and is checked as it checks it.

Exit status: 0 when every step succeeded, also when the level of n(x) is
undetermined; 2 for bad usage (also when wgindex-prepare finds the options do
not fit the source); 1 when a step fails (its own message says why; DIR keeps
what the steps before it wrote).
)";

// The text types 256 while the parser takes the constant, so a changed limit stops the build here
// until both agree.
static_assert(tools::MAX_WAITED_CHILDREN == 256, "the help text gives the largest --jobs");

std::optional<AnalyseCommand> parseAnalyseCommand(const std::vector<std::string>& arguments) {
  using Value = const std::string&;
  // Declared before the parser because the handlers below hold references to it.
  AnalyseCommand c;
  tools::CommandLine line(TOOL_NAME, HELP_TEXT);
  prepare::declarePrepareOptions(line, c.prepare);
  line.valued("--neff", [&c](Value o, Value v) { c.neff = tools::numberAbove(o, v, 1.0); });
  line.valued("--copies", [&c](Value o, Value v) { c.copies = static_cast<int32_t>(tools::wholeNumberWithin(o, v, 2, 10000)); });
  // Left unset, jobs stays empty and refitArguments passes no --jobs on.
  line.valued("--jobs", [&c](Value o, Value v) {
    c.jobs = static_cast<int32_t>(tools::wholeNumberWithin(o, v, 1, tools::MAX_WAITED_CHILDREN));
  });
  if (!line.read(arguments)) return std::nullopt;
  prepare::checkPrepareCommand(line, c.prepare);
  // Written as a negated comparison so that equality is refused too: with --nsub 2.2, both 2.1 and
  // 2.2 fail and 2.209 passes.
  if (c.neff && !(*c.neff > c.prepare.nSub)) {
    throw UsageError("--neff must lie above the substrate index --nsub for a guided mode");
  }
  // An option of this tool's own must be named here as well as declared above, or wgindex-prepare
  // would receive it. SOURCE DIR --nsub 2.2 --copies 80 is passed on as SOURCE DIR --nsub 2.2.
  c.prepareArguments = line.argumentsWithout({"--neff", "--copies", "--jobs"});
  return c;
}

}  // namespace wgindex::analyse
