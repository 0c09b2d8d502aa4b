/*
 * Turns the command line of the refit into a RefitOptions and holds the help text that describes
 * it. Single values are checked as they are read, by the handlers that parseOptions registers;
 * rules that join several options are checked afterwards, when the order in which they were typed
 * no longer matters. Nothing is opened here: file names are kept as text, and refitCommand enters
 * the run directory before refit() reads them. What needs the files' content, such as whether neff
 * lies above the substrate index, is left to refit().
 */
#include "tools/refit/refit_options.hpp"

#include "tools/common/command_line.hpp"

namespace wgindex::refit {

// The text is a raw string, so line breaks and spaces reach the user as typed, and the first
// closing parenthesis directly followed by a double quote would end it. It repeats limits, file
// names and record keys that are set in code elsewhere, so a change there needs one here too.
// Scripts may rely on the exit statuses and the columns it promises.
const char* const HELP_TEXT = R"(Usage: wgindex-refit [DIR] [--log FILE] [--neff N] [--nsub N]
                     [--calibrate R [--surface] [--answers FILE]
                      [--program PATH] [--seed S] [--jobs J] [--progress]]

For the wgindex run in the run directory DIR, default the current one: every
file it names or reads, and every file it writes, is taken there, as if it
ran in DIR. Reads indy.dat and fits

    baseline + amplitude * exp(-(x - c)^2 / w^2)

to the reconstructed index difference (its second column) by nonlinear least
squares (Ceres Solver, Levenberg-Marquardt), with no sign constraint on the
baseline. Prints each parameter with its 1-sigma uncertainty and writes the
same to refit.json.

Why the baseline is negative: wgindex reconstructs

    delta(x) = rho * (n(x)^2 - neff^2) / (2 nSub),    rho = (2 pi / 6.28)^2,

negative wherever the local index n(x) lies below the mode's effective index
neff: in the substrate and on the flanks of the guide. Far from the guide it is
the baseline B = rho * (nSub^2 - neff^2) / (2 nSub), about -(neff - nSub). The
program's own pattern search never lets its baseline go below 0, so its
Gaussian drifts away from the guide; this refit does not.

Points left out: those the reconstruction did not compute, which hold 0.0 (the
ends of the range). With --log also every point the console does not list as
reconstructed (a smoothed field below 1e-5, where indy.dat holds a bare second
difference), and every point whose negative smoothed field was replaced by
1e-5. The count of each is shown.

Start values: the program's own fitted parameters (with --log) and a scan of
centres and widths over the data; the fit of least sum of squares is kept.

Options:
  DIR             the run directory; default the current one
  --log FILE      the captured console output of the run (wgindex < answers >
                  FILE): substrate index, wavelength and the program's own
                  fitted parameters
  --nsub N        substrate index; needed without --log, replaces the log's
  --neff N        an effective index measured separately (for example with a
                  prism coupler, above nSub): fixes the baseline at
                  rho * (nSub^2 - N^2) / (2 nSub) and fits the other three
                  parameters, and gives n(x) its level. With noisy data the
                  amplitude and the width can hardly be told apart from the
                  core of the mode alone; a known baseline removes most of
                  that ambiguity.
  --calibrate R   finds the Gaussian guide whose measurement, smoothed and
                  reconstructed by wgindex and refitted here, gives on average
                  what this run's refit gave: an estimate of dn, w, c and
                  neff - nSub with intervals that include the smoothing's share.
                  Each step simulates R copies (R from 2 to 10000; the band's
                  own uncertainty is at most about 1 / sqrt(2 R), and the time
                  grows in proportion to R): the guide's mode at the run's
                  samples with Gaussian noise, reconstructed by wgindex with
                  the run's answers. The noise of a sample of value y has the
                  variance a + b y: the camera's read and shot noise as
                  prepare.json's noise model gives them for dfield.dat's
                  samples (noise.model.run_a and run_b), or, for a run
                  without one, one level for every sample (b = 0), the level
                  the run's samples show where the mode has died out.
                  refit.txt and refit.json say which.
                  The copies also calibrate the 1-sigma of every estimate of
                  the level. Needs --log, and xdat and dfield.dat in the
                  directory.
  --surface       with --calibrate: the guide lies at the surface x = 0, with
                  air (n = 1) above it; default: buried in the substrate.
                  With --log the report then gives n(0), the index at the
                  surface, with its band, and how deep the first trusted
                  point lies (and why, deeper than 0.1 w)
  --answers FILE  the answers the run was given (default answers.txt); the
                  first five (data kind, s, increment, nn1, nn2) are used,
                  also without --calibrate to check indy.dat
  --program PATH  the wgindex to run (default: the one beside wgindex-refit)
  --seed S        seed of the copies' noise, a whole number (default: one taken
                  from dfield.dat, so that a run always gets the same copies and
                  different measurements different ones)
  --jobs J        with --calibrate: run up to J copies at once, J from 1 to
                  256 (default: as many as the processors this process may
                  run on, as taskset sets them). Every result is the same,
                  byte for byte, for any J
  --progress      with --calibrate: report the copies done on standard
                  error: on a terminal a bar, with the time the simulation
                  under way still needs; otherwise a line per simulation
  -h, --help      show this text
  --version       show the version

Output: amplitude A, width w, centre c and baseline B with their 1-sigma
uncertainties (A and B in index units, w and c in um), the residual RMS, and
the effective index that the baseline implies,
neff - nSub = sqrt(nSub^2 - 2 nSub B / rho) - nSub. For a guide of peak index
nSub + dn the amplitude is about rho * dn * (1 + dn / (2 nSub)), within a few
tenths of a per cent of dn.
The 1-sigma values are those of the curve fit alone: they take the residuals
as independent, and miss the smoothing's bias, which is larger for the width
and the baseline (see --calibrate).

Positions: when the directory holds prepare.json (wgindex-prepare), every
position shown is u, the measurement's coordinate (u = x + the offset that
prepare.json records, from the surface when one was given), labelled so, with
the program's x beside it; otherwise the program's own x.

The level of n(x) (with --log): given by --neff, exactly; otherwise measured
where the data allow. The mode's decay into the substrate on each side of the
guide that has one (gamma^2 = k0^2 (neff^2 - nSub^2), k0 = 2 pi / lambda) is
fitted to the smoothed field, with a constant for the background held to a
noise level, where the calibrated guide's index is within 1 % of dn of nSub
and the field is clear of the noise, 10 samples or more. The run is then
refitted and calibrated again with neff at that level, and the decay's
1-sigma is the root-mean-square miss of the same fit on those copies from
their own neff, with what a noise level of background does in quadrature; two
sides are combined with their copies' correlation when they agree (chi-square
at most its 95 % point). The refit's baseline, its 1-sigma from the free
calibration's copies, must agree with that level but never gives it alone.
The level is published when its 1-sigma is at most 0.1 dn. Otherwise it is
undetermined: n is left empty, and --neff N (a prism coupler's measurement)
gives it.

refit.json holds the keys positions (coordinate, measured, from_surface,
offset_um, description), refitted, and with a refit amplitude, width, centre,
baseline (each an object with value and sigma; the centre's value in the
positions' coordinate, with program_x; the baseline's also with fixed),
residual_rms, neff_minus_nsub, neff_minus_nsub_sigma (the curve fit's),
points_used, points_from, points_to, points_left_out, start; without one
refit_failure. With --calibrate the object calibrated (dn, width, centre, each
with value and sigma, neff_minus_nsub, neff_minus_nsub_sigma, copies, refits,
steps, settled, and noise_model: the copies' noise, source "prepare.json" or
"run's samples", a and b), or calibration_failure (why, and attempts: each
simulation's role, dn, width, centre, refits, copies, miss, failure); without
--neff, where a substrate decay gave a level, calibrated_at_level or
calibration_at_level_failure alike. With --log the object level (determined,
given, neff, neff_minus_nsub, sigma, source, share_of_dn, dn, tolerance,
estimates: each with method, value, sigma, copies_used, copies, copies_bias,
copies_scatter, background, the substrate decay's from, to and samples, note;
chi_square, chi_square_limit, agree, baseline_chi_square, in_every_n_sigma,
reason, gives_the_level) and the object profile (file, rows, trusted, banded,
copies, x_um, x_offset_um, trusted_field_share).

The files must be of one finished run: the console output ends with the
program's closing message, and when xdat and the answers are there, indy.dat's
positions are the grid points of their range. A run that fails leaves the
indy.dat of the run before it; the refit refuses such a mixture.

With --log the refit also writes profile.csv, the index profile n(x) with its
band, one row per point of the fitted range, under the header
x_um,delta,n,n_sigma,trusted,delta_sigma,x_program_um:
  x_um     the position in the positions' coordinate (above)
  delta    indy.dat's second column / 1000: n(x) - neff, to first order
  n        sqrt(neff^2 + 2 nSub delta / rho) for the level's neff; empty in
           every row when the level is undetermined
  n_sigma  with --calibrate: the root-mean-square miss, over the copies of
           the calibrated guide each reconstructed by wgindex, of the n their
           delta gives at the point from that guide's own n there (their
           scatter and the smoothing's bias together), and, when the level is
           estimated, its 1-sigma times neff / n in quadrature: a share
           common to every row; empty without
  trusted  1 where wgindex computed the point and the smoothed amplitude is
           at least 0.1 of its peak over the range, else 0 (the values of a 0
           row are not to be read as data)
  delta_sigma  the same miss for delta, from rho (n^2 - neff^2) / (2 nSub) of
           the copies' guide: no share of the level
  x_program_um the program's x, indy.dat's first column

With --surface and a known level refit.json holds the member surface (x_um,
n, n_sigma, missing, points, from_x_um, to_x_um, copies,
first_trusted_depth_um, first_trusted_depth_w, depth_reason, summary): n(0)
from the calibrated guide's shape fitted to the trusted points near the
surface, its band from the copies' miss of their guide's n(0), the shape's
and the level's 1-sigma.

Self-check (with --log and --calibrate): the guided modes of the calibrated
guide and of the reconstructed n(x) (its trusted points, continued into the
substrate along the guide) are solved, and each fundamental's intensity is
compared with dfield.dat, chi2 per sample in the units of the noise
(prepare.json's noise model, or without one the run's own level where the
mode has died out); the guide is also moved, within its band, to
the one closest to the line. A second guided mode's share of the light, a
second peak or a node in the line, and a line no guide within the band
explains (chi2/N above 1.5) are warned of. Where the level is undetermined,
the calibrated guide is judged at its own mode's neff. refit.json's member
self_check holds noise, neff_used, neff_used_sigma, profiles (profile,
guided_modes, neff, neff_minus_used, second_neff, chi2, samples,
chi2_per_sample, second_mode_share, and for the calibrated guide closest),
line_peaks_x_um, line_node, reconstruction_against_copies, warnings, notes
and summary.

Exit status: 0 on success, also when the level is undetermined; 1 for a
missing or malformed input file, files of different runs, or, with --neff or
without --log, when no fit converges or the calibration finds no guide (the
report on standard output then says what was tried, why it failed and what to
do); 2 for bad usage. Without --neff and with --log a refit or a calibration
that finds nothing leaves the level undetermined (and the band empty when no
guide was found), says why, and ends with status 0.
)";

namespace {

// The help text is a literal and cannot take in the constant, so the build stops when MAX_JOBS
// changes until the 256 in the text and the one here are brought into line.
static_assert(MAX_JOBS == 256, "the help text gives the largest --jobs");

// A refractive index: a medium the mode can be guided in has one above 1.
double index(const std::string& option, const std::string& text) { return tools::numberAbove(option, text, 1.0); }

}  // namespace

// Gives nothing when the command line asks for no refit, which refitCommand turns into exit status
// 0, and throws UsageError for options that do not go together. A returned value meets the rules
// between options that refit() and its helpers build on, such as a log being there whenever copies
// are asked for.
std::optional<RefitOptions> parseOptions(const std::vector<std::string>& arguments) {
  using Value = const std::string&;
  // Declared before the command line because the handlers below keep references to it: it has to
  // exist while they run and outlive the object that holds them.
  RefitOptions options;
  tools::CommandLine line(TOOL_NAME, HELP_TEXT);
  // DIR is the one argument without an option name. The other paths are not joined to it here:
  // refitCommand makes it the working directory, so a relative --log or --answers is then looked
  // up inside it.
  tools::runDirectory(line, options.directory, tools::RunDirectory::Read);
  // Whether a log was given steers the later course, not just what it holds: without one refit()
  // seeks no level and writes no profile.csv. The handler's first argument, the option's name,
  // serves for error messages and stays unnamed where a value is taken as it is.
  line.valued("--log", [&options](Value, Value v) { options.log = v; });
  // Checked here only for being above 1. The comparison with the substrate index has to wait, as
  // that index may come from the log: --nsub 1.5 --neff 1.4 passes this point and is refused in
  // refit(). Setting it also means that the level is given, so a refit that does not converge ends
  // the tool with a failure instead of leaving the level undetermined.
  line.valued("--neff", [&options](Value o, Value v) { options.neff = index(o, v); });
  // Takes precedence over the log's value: substrateIndex looks here first and reads the log's
  // table only when this is empty.
  line.valued("--nsub", [&options](Value o, Value v) { options.nSub = index(o, v); });
  line.valued("--calibrate", [&options](Value o, Value v) {
    // The lower bound keeps 0 free to mean that no calibration was asked for, which the checks
    // below and refit() rely on. By the help's 1 / sqrt(2 R), 2 copies leave the band uncertain by
    // about a half and 10000 by about 0.7 %. The same two bounds stand in the help text and must
    // change with these.
    options.copies = static_cast<int32_t>(tools::wholeNumberWithin(o, v, 2, 10000));
  });
  // Reaches further than the calibration's copies: the level's estimates, the profile's guide and
  // the self-check take the same flag, so that they all describe one geometry.
  line.flag("--surface", options.surface);
  // Not tied to --calibrate, since refit() also uses the answers to check that indy.dat's
  // positions lie on the run's grid.
  line.valued("--answers", [&options](Value, Value v) { options.answers = v; });
  // Kept unchecked: requireExecutable looks at it when a calibration is set up, which is after the
  // run's own refit has converged. When it is not given, the wgindex beside this tool is taken.
  line.valued("--program", [&options](Value, Value v) { options.program = v; });
  line.valued("--seed", [&options](Value o, Value v) {
    // The upper bound is the largest signed 64-bit number, so the cast changes no value. Seed 0
    // counts as given, because calibrationRequest asks whether a seed is set and not whether it
    // differs from 0; otherwise the fingerprint of dfield.dat serves.
    options.seed = static_cast<uint64_t>(tools::wholeNumberWithin(o, v, 0, INT64_MAX));
  });
  line.valued("--jobs", [&options](Value o, Value v) {
    // Starts at 1 because calibrationRequest passes 0 on when the option was not given; a typed 0
    // would be taken for that default.
    options.jobs = static_cast<int32_t>(tools::wholeNumberWithin(o, v, 1, MAX_JOBS));
  });
  // Makes calibration() attach a progress callback. A run whose level is estimated can calibrate
  // twice, and each of the two gets a progress report of its own.
  line.flag("--progress", options.progress);
  // The handlers have filled the options once this returns true. Leaving here on false also skips
  // the checks below, which a lone --help would fail, as it names neither a log nor a substrate
  // index.
  if (!line.read(arguments)) return std::nullopt;
  if (options.copies == 0) {
    // These act on the copies alone, so without copies they would be ignored in silence. The test
    // asks what was typed rather than what value resulted. With several of them, the message names
    // the first in this list, not the first on the command line: --jobs 4 --seed 5 complains of
    // --seed.
    for (const char* dependent : {"--surface", "--program", "--seed", "--jobs", "--progress"}) {
      if (line.given(dependent)) throw UsageError(std::string(dependent) + " needs --calibrate");
    }
  }
  // calibrationRequest reads the wavelength through the log without asking whether there is one,
  // so this check has to come before any calibration.
  if (options.copies > 0 && !options.log) throw UsageError("--calibrate needs --log");
  // Either source will do at this point. A log without an index in its table still passes and is
  // refused in substrateIndex, whose message names the log and so relies on one being given
  // whenever --nsub is not.
  if (!options.log && !options.nSub) throw UsageError("the substrate index is needed: give --log FILE or --nsub N");
  return options;
}

}  // namespace wgindex::refit
