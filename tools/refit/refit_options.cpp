#include "tools/refit/refit_options.hpp"

#include <set>

#include "tools/common/option_values.hpp"

namespace wgindex::refit {

const char* const HELP_TEXT = R"(Usage: wgindex-refit [--log FILE] [--neff N] [--nsub N]
                     [--calibrate R [--surface] [--answers FILE]
                      [--program PATH] [--seed S] [--jobs J] [--progress]]

Run in the directory of a wgindex run. Reads indy.dat and fits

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
  --log FILE      the captured console output of the run (wgindex < answers >
                  FILE): substrate index, wavelength and the program's own
                  fitted parameters
  --nsub N        substrate index; needed without --log, replaces the log's
  --neff N        an effective index measured separately (for example with a
                  prism coupler, above nSub): fixes the baseline at
                  rho * (nSub^2 - N^2) / (2 nSub) and fits the other three
                  parameters. With noisy data the amplitude and the width can
                  hardly be told apart from the core of the mode alone; a known
                  baseline removes most of that ambiguity.
  --calibrate R   finds the Gaussian guide whose measurement, smoothed and
                  reconstructed by wgindex and refitted here, gives on average
                  what this run's refit gave: an estimate of dn, w, c and
                  neff - nSub with intervals that include the smoothing's share.
                  Each step simulates R copies (R from 2 to 10000; 50 is a fair
                  choice): the guide's mode at the run's samples with Gaussian
                  noise, reconstructed by wgindex with the run's answers. The
                  noise of a sample of value y has the variance a + b y: the
                  camera's read and shot noise as prepare.json's noise model
                  gives them for dfield.dat's samples (noise.model.run_a and
                  run_b), or, for a run without one, one level for every
                  sample (b = 0), the level the run's samples show where the
                  mode has died out. refit.txt and refit.json say which.
                  Needs --log, and xdat and dfield.dat in the directory.
  --surface       with --calibrate: the guide lies at the surface x = 0, with
                  air (n = 1) above it; default: buried in the substrate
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
  --help          show this text

Output: amplitude A, width w, centre c and baseline B with their 1-sigma
uncertainties (A and B in index units, w and c in um), the residual RMS, and
the effective index that the baseline implies,
neff - nSub = sqrt(nSub^2 - 2 nSub B / rho) - nSub. For a guide of peak index
nSub + dn the amplitude is about rho * dn * (1 + dn / (2 nSub)), within a few
tenths of a per cent of dn.
The 1-sigma values are those of the curve fit alone: they do not include the
smoothing's bias, which is larger for the width (see --calibrate).

refit.json holds the keys amplitude, width, centre, baseline (each an object
with value and sigma; the baseline's also with fixed), residual_rms,
neff_minus_nsub, neff_minus_nsub_sigma, points_used,
points_left_out, start, and with --calibrate the object calibrated (dn, width,
centre, each with value and sigma, neff_minus_nsub, neff_minus_nsub_sigma,
copies, refits, steps, settled, and noise_model: the copies' noise, source
"prepare.json" or "run's samples", a and b).

The files must be of one finished run: the console output ends with the
program's closing message, and when xdat and the answers are there, indy.dat's
positions are the grid points of their range. A run that fails leaves the
indy.dat of the run before it; the refit refuses such a mixture.

With --log the refit also writes profile.csv, the index profile n(x) with its
band, one row per point of the fitted range, under the header
x_um,delta,n,n_sigma,trusted:
  x_um     the position: the program's x plus, when the run has a
           prepare.json (wgindex-prepare), its offset back to the
           measurement's coordinate (from the surface, when one was given)
  delta    indy.dat's second column / 1000
  n        sqrt(neff^2 + 2 nSub delta / rho), with neff from --neff, else
           from the refit's baseline
  n_sigma  with --calibrate: the root-mean-square miss, over the copies of
           the calibrated guide each reconstructed by wgindex, of the n their
           delta gives at the point from that guide's own n there (their
           scatter and the smoothing's bias together), and, when neff comes
           from the baseline, its 1-sigma's share in quadrature; empty without
  trusted  1 where wgindex computed the point and the smoothed amplitude is
           at least 0.1 of its peak over the range, else 0 (the values of a 0
           row are not to be read as data)
refit.json then holds the member profile (file, rows, trusted, banded,
copies, neff, neff_sigma, neff_source, x_offset_um, x_from,
trusted_field_share).

Exit status: 0 on success, 1 for a missing or malformed input file, files of
different runs, or when no fit converges, 2 for bad usage.
)";

namespace {

static_assert(MAX_JOBS == 256, "the help text gives the largest --jobs");

// A refractive index: a medium the mode can be guided in has one above 1.
double index(const std::string& option, const std::string& text) {
  const double v = tools::finiteNumber(option, text);
  if (!(v > 1.0)) throw UsageError(option + " must be above 1, not " + text);
  return v;
}

}  // namespace

RefitOptions parseOptions(const std::vector<std::string>& arguments) {
  RefitOptions options;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--help") {
      options.help = true;
      return options;
    }
    if (!seen.insert(option).second) throw UsageError(option + " given twice");
    if (option == "--surface") {
      options.surface = true;
      continue;
    }
    if (option == "--progress") {
      options.progress = true;
      continue;
    }
    const bool takesValue = option == "--log" || option == "--neff" || option == "--nsub" || option == "--calibrate" ||
                            option == "--answers" || option == "--program" || option == "--seed" ||
                            option == "--jobs";
    if (!takesValue) throw UsageError("unknown argument '" + option + "'");
    const std::string& value = tools::optionValue(arguments, i);
    if (option == "--log") options.log = value;
    if (option == "--neff") options.neff = index(option, value);
    if (option == "--nsub") options.nSub = index(option, value);
    if (option == "--calibrate") {
      options.copies = static_cast<int32_t>(tools::wholeNumberWithin(option, value, 2, 10000));
    }
    if (option == "--answers") options.answers = value;
    if (option == "--program") options.program = value;
    if (option == "--seed") options.seed = static_cast<uint64_t>(tools::wholeNumberWithin(option, value, 0, INT64_MAX));
    if (option == "--jobs") options.jobs = static_cast<int32_t>(tools::wholeNumberWithin(option, value, 1, MAX_JOBS));
  }
  if (options.copies == 0) {
    for (const char* dependent : {"--surface", "--program", "--seed", "--jobs", "--progress"}) {
      if (seen.count(dependent) != 0) throw UsageError(std::string(dependent) + " needs --calibrate");
    }
  }
  if (options.copies > 0 && !options.log) throw UsageError("--calibrate needs --log");
  if (!options.log && !options.nSub) throw UsageError("the substrate index is needed: give --log FILE or --nsub N");
  return options;
}

}  // namespace wgindex::refit
