/*
 * Turns the command line into a checked SynthOptions, or into nothing when there is no run to
 * make. Each option is first bound to a handler that stores its value and checks what can be
 * judged from that value alone. Once all the arguments are read, validate applies the rules that
 * join several options, so the order in which they were typed does not matter. An image and a run
 * directory share the guide, sampling and noise options; lists of option names keep the rest of
 * the two sets apart.
 */
#include "tools/synth/synth_options.hpp"

#include <cmath>

#include "numeric/one_based_array.hpp"
#include "tools/common/command_line.hpp"
#include "tools/prepare/image_reader.hpp"
#include "tools/prepare/mode_line.hpp"

namespace wgindex::synth {

// The limits and defaults quoted here are plain text that nothing ties to the checks below: the 9
// to 15 of --camera-bits, for one, stands in both places and must be changed in both. The raw
// string ends at the first closing parenthesis followed by a double quote, so the text must not
// contain that pair.
const char* const HELP_TEXT = R"(Usage: wgindex-synth DIR --lambda L --nsub N --dn D --width W --centre C
                     --dx DX --npts N [options]

Writes a synthetic run directory for wgindex: the guided TE mode of a planar
guide with the Gaussian index profile n(x) = nSub + dn*exp(-((x - c)/w)^2),
solved by finite differences, sampled as wgindex reads it, with the answers to
its questions and the truth to judge its result by.

Files written in DIR, the run directory, always given (created if missing;
existing files are replaced):
  xdat         run description (spacing, count, wavelength, substrate index,
               start values and steps of the Gaussian fit)
  dfield.dat   the mode's intensity (or field) at x = i*DX, i = 1..N, peak 1
  answers.txt  the operator's answers, to pipe into wgindex
  truth.txt    the profile, the effective indices, the ideal reconstructed
               index difference at the program's grid points and the Gaussian
               (with free baseline) that fits that ideal curve

Guide and sampling (all required; lengths in um):
  --lambda L      wavelength
  --nsub N        substrate index (above 1)
  --dn D          peak index increase (above 0)
  --width W       distribution length w of the Gaussian (above 0)
  --centre C      centre of the Gaussian
  --dx DX         sample spacing (above 0)
  --npts N        number of samples, 4 to 2000

Options:
  --surface       air (n = 1) for x < 0, the profile for x >= 0; default:
                  buried, substrate on both sides
  --field         write field amplitudes, not intensities
  --mode M        mode order, 0 (fundamental, default) upwards
  --noise REL     add Gaussian noise of standard deviation REL times the peak
                  (intensities that would go negative read 0); default 0
  --seed S        seed of the noise, a whole number; default 1
  --s S           smoothing parameter to answer; default 0 for clean data,
                  else the sum over the samples of the variance of the field
                  amplitude that wgindex takes from them
  --increment INC grid increment to answer; default DX/5 to three
                  significant digits, or the smallest increment of three
                  significant digits that keeps the grid within 2000 points
  --range NN1,NN2 range of grid points to answer; default the points whose
                  true intensity is at least 1e-3 of the peak and 30 noise
                  levels (30 REL for intensities, (30 REL)^2 for fields), and
                  that lie at least 6 sample spacings (12 when s > 0) inside
                  the measured stretch (tools/common/free_end_rule.hpp)
  --go-on N       answer 1 (go on) to the fit's first N questions, then 0;
                  default 0
  --start B,A,W,C start values of baseline, index difference, distribution
                  length and centre in xdat; default 0,dn,w,c
  --steps B,A,W,C their search steps; default dn/10,dn/10,w/10,w/10
  -h, --help      show this text
  --version       show the version

A camera image instead of a run directory (for wgindex-prepare):
  --image FILE    write FILE in DIR, a grayscale TIFF (.tif, .tiff) or PNG
                  (.png) of the mode as a stripe across the frame, and
                  truth.txt beside it; no xdat, dfield.dat or answers.txt.
                  --dx is then the pixel pitch in the object plane and --npts
                  the pixels across the guide (16 to 32768); pixel k lies at
                  x = X + k*DX (see --first-x). --noise REL is the pixels'
                  Gaussian noise, REL times --peak. Not with --field, --s,
                  --increment, --range, --go-on, --start or --steps.
  --lines L       pixels along the guide, 1 to 32768; default 64
  --vertical      the stripe runs down the frame (the mode varies along each
                  row); default across it (the mode varies from row to row)
  --bits B        8 or 16 bits per pixel; default 16
  --dark D        dark level in counts; default 2 % of the range, or 5 noise
                  levels where that is more
  --peak P        counts of the mode's brightest pixel above the dark level;
                  default 60 % of the range
  --saturation S  pixels clip at S counts (a camera's full well below the
                  file's range); default the top of the range, 2^B - 1
  --envelope E    the stripe dims towards both ends of the guide by E of its
                  brightness (a slow parabola along it), 0 to below 1;
                  default 0
  --first-x X     x in um of pixel 0 across the guide; default 0. With
                  --surface a negative X puts pixels in the air above the
                  surface x = 0.
  --mode-mix F    the light holds F of its power (0 to below 1; default 0)
                  in the next mode, order M + 1, the rest in mode M: their
                  intensities add, as two modes' light does when it is not
                  coherent over the exposure; truth.txt then gives both
                  effective indices. The guide must guide that mode.

What a real camera adds to the frame (each writes frame_truth.txt beside the
image, the truth of what it adds, also when given at its neutral value):
  --tilt DEG      the stripe crosses the frame at DEG degrees to its lines:
                  its axis moves tan(DEG) pixels across the guide per line
                  along it (towards higher pixels for DEG > 0), pivoting on
                  the middle line at the mode's peak; -45 to 45, default 0
  --gradient G    the background rises across the guide by G times --peak
                  from the first pixel to the last, the dark level holding
                  at the middle; -1 to 1, default 0
  --shot F        shot noise: a pixel of light S above the background has
                  noise variance (REL P)^2 + F^2 P S, P the --peak, so F P at
                  the peak; 0 to below 1, default 0
  --camera-bits B a camera of B significant bits (9 to 15) in the 16-bit
                  file: its range, and so the defaults of --dark, --peak and
                  --saturation, ends at 2^B - 1
  --integrate     each pixel holds the light over its area (Gauss-Legendre,
                  8 points a side), not at its centre
  --hot-pixels N  N pixels at random places hold a level of their own,
                  between the dark level plus a tenth of --peak and the
                  saturation level, drawn from the seed apart from the noise
  --hot-top T     T of them stand at the saturation level; default 0
  --hot-clear X1,X2 no hot pixel across the guide at x from X1 to X2 um

Exit status: 0 on success, 2 for bad usage (also when the guide has no mode of
the asked order or the range is empty), 1 when the files cannot be written.
)";

namespace {

using tools::commaList;
using tools::finiteNumber;
using tools::requireAbove;
using tools::requireWithin;
using tools::wholeNumber;
using tools::wholeNumberWithin;

// Keeps the order of the text, baseline, index difference, length, centre: 0,0.01,2,5 puts the
// length 2 in element 2, which validate relies on.
std::array<double, 4> fourNumbers(const std::string& option, const std::string& text) {
  const auto parts = commaList(option, text, 4);
  std::array<double, 4> v{};
  for (std::size_t i = 0; i < 4; ++i) v[i] = finiteNumber(option, parts[i]);
  return v;
}

// The program stores every value as a 32-bit float.
void requireStorable(const std::string& option, double v) {
  // The bound lies about eight decades below the largest 32-bit float, near 3.4e38, so the
  // conversion itself cannot overflow.
  if (std::abs(v) > 1.0e30) throw UsageError(option + " is too large to store: " + std::to_string(v));
}

// A frame as wgindex-prepare reads it: a line across the guide of at least
// its fewest samples, a side and a pixel count within its limits.
constexpr long long MIN_IMAGE_PIXELS = prepare::MIN_LINE_SAMPLES;
constexpr long long MAX_IMAGE_SIDE = prepare::MAX_FRAME_SIDE;
// Bounds the product of the two sides, in addition to the limit on each side alone.
constexpr long long MAX_IMAGE_PIXELS = prepare::MAX_FRAME_PIXELS;
// Caps the number as it is read; on a small frame the half-full rule of validateHotPixels is the
// tighter one.
constexpr long long MAX_HOT_PIXELS = 1000000;

// Creates the camera options with their defaults at the first image option met and returns the
// same object afterwards, so --lines may come before --image. The object's existence therefore
// does not prove that --image was given; validate settles that.
CameraOptions& camera(SynthOptions& o) {
  if (!o.camera) o.camera.emplace();
  return *o.camera;
}

// The guide and its sampling, required and refused in this order when
// missing, then the run's and the image's options.
void declareOptions(tools::CommandLine& line, SynthOptions& o) {
  using tools::Presence;
  // The stored handler runs later, in line.read. Its captured target is the member of o itself,
  // not a local of this lambda, so o must stay alive and in place until the reading is done.
  const auto number = [&line](const char* name, double& target, Presence presence = Presence::Optional) {
    line.valued(name, [&target](const std::string& option, const std::string& v) { target = finiteNumber(option, v); },
                presence);
  };
  // An empty optional tells an option that was left out from one given as 0: --s 0 is an answer of
  // its own, while without --s the value is derived from the noise.
  const auto optionalNumber = [&line](const char* name, std::optional<double>& target) {
    line.valued(name, [&target](const std::string& option, const std::string& v) { target = finiteNumber(option, v); });
  };
  tools::runDirectory(line, o.directory, tools::RunDirectory::Made);
  number("--lambda", o.lambda, Presence::Required);
  number("--nsub", o.nSub, Presence::Required);
  number("--dn", o.dn, Presence::Required);
  number("--width", o.width, Presence::Required);
  number("--centre", o.centre, Presence::Required);
  number("--dx", o.dx, Presence::Required);
  // Only the wider bounds are applied here, because --image may still follow on the command line;
  // validate then narrows them for a run or for an image.
  line.valued(
      "--npts",
      [&o](const std::string& option, const std::string& v) {
        // Its range depends on whether a run or an image is written.
        o.npts = static_cast<int32_t>(wholeNumberWithin(option, v, 1, MAX_IMAGE_SIDE));
      },
      Presence::Required);
  line.flag("--surface", o.surface);
  line.flag("--field", o.field);
  // Whether the guide has a mode of this order shows only when it is solved; main turns the
  // NoSuchMode thrown then into a usage error.
  line.valued("--mode", [&o](const std::string& option, const std::string& v) {
    o.mode = static_cast<int32_t>(wholeNumberWithin(option, v, 0, 1000));
  });
  number("--noise", o.noise);
  line.valued("--seed", [&o](const std::string& option, const std::string& v) {
    const long long s = wholeNumber(option, v);
    // Tested before the cast, which would turn -1 into 2^64 - 1 and accept it as a seed.
    if (s < 0) throw UsageError("--seed must not be negative, not " + v);
    o.seed = static_cast<uint64_t>(s);
  });
  optionalNumber("--s", o.s);
  optionalNumber("--increment", o.increment);
  line.valued("--range", [&o](const std::string& option, const std::string& v) {
    const auto parts = commaList(option, v, 2);
    const long long nn1 = wholeNumber(option, parts[0]);
    const long long nn2 = wholeNumber(option, parts[1]);
    requireWithin("--range NN1", nn1, 1, MAX_POINTS);
    // The program reconstructs points NN1 + 1 to NN2 - 2 (program_grid.hpp), so a gap of 3 is the
    // least that leaves one: 10,13 gives point 11 alone. An NN1 above MAX_POINTS - 3 leaves no
    // possible NN2 and is refused here.
    requireWithin("--range NN2", nn2, nn1 + 3, MAX_POINTS);
    o.range = std::array<int32_t, 2>{static_cast<int32_t>(nn1), static_cast<int32_t>(nn2)};
  });
  line.valued("--go-on", [&o](const std::string& option, const std::string& v) {
    o.goOn = static_cast<int32_t>(wholeNumberWithin(option, v, 0, 10));
  });
  line.valued("--start", [&o](const std::string& option, const std::string& v) { o.start = fourNumbers(option, v); });
  line.valued("--steps", [&o](const std::string& option, const std::string& v) { o.steps = fourNumbers(option, v); });

  line.valued("--image", [&o](const std::string&, const std::string& v) { camera(o).file = v; });
  line.valued("--lines", [&o](const std::string& option, const std::string& v) {
    camera(o).lines = static_cast<int32_t>(wholeNumberWithin(option, v, 1, MAX_IMAGE_SIDE));
  });
  // A handler rather than a bound bool as for --surface: binding the member would create the
  // camera options during declaration, and main would then take every run for an image.
  line.flag("--vertical", [&o] { camera(o).vertical = true; });
  line.valued("--bits", [&o](const std::string& option, const std::string& v) {
    const long long b = wholeNumber(option, v);
    if (b != 8 && b != 16) throw UsageError("--bits must be 8 or 16, not " + v);
    camera(o).bits = static_cast<int32_t>(b);
  });
  // The member is named by a pointer to member, and the camera object is looked up only when the
  // option is met; declaring the option must not create it.
  const auto cameraNumber = [&line, &o](const char* name, double CameraOptions::*target) {
    line.valued(name, [&o, target](const std::string& option, const std::string& v) {
      camera(o).*target = finiteNumber(option, v);
    });
  };
  // These stay empty when not given, since their defaults depend on other options, such as the
  // bits, that may not have been read yet.
  const auto optionalCameraNumber = [&line, &o](const char* name, std::optional<double> CameraOptions::*target) {
    line.valued(name, [&o, target](const std::string& option, const std::string& v) {
      camera(o).*target = finiteNumber(option, v);
    });
  };
  optionalCameraNumber("--dark", &CameraOptions::dark);
  optionalCameraNumber("--peak", &CameraOptions::peak);
  optionalCameraNumber("--saturation", &CameraOptions::saturation);
  cameraNumber("--envelope", &CameraOptions::envelope);
  cameraNumber("--first-x", &CameraOptions::firstX);
  cameraNumber("--tilt", &CameraOptions::tiltDeg);
  cameraNumber("--gradient", &CameraOptions::gradient);
  cameraNumber("--shot", &CameraOptions::shot);
  // A given value is at least 9 and so never reads as false where validateCamera tests for its
  // presence.
  line.valued("--camera-bits", [&o](const std::string& option, const std::string& v) {
    camera(o).cameraBits = static_cast<int32_t>(wholeNumberWithin(option, v, 9, 15));
  });
  line.flag("--integrate", [&o] { camera(o).integrate = true; });
  line.valued("--hot-pixels", [&o](const std::string& option, const std::string& v) {
    camera(o).hotPixels = static_cast<int32_t>(wholeNumberWithin(option, v, 0, MAX_HOT_PIXELS));
  });
  line.valued("--hot-top", [&o](const std::string& option, const std::string& v) {
    camera(o).hotAtTop = static_cast<int32_t>(wholeNumberWithin(option, v, 0, MAX_HOT_PIXELS));
  });
  line.valued("--hot-clear", [&o](const std::string& option, const std::string& v) {
    const auto parts = commaList(option, v, 2);
    const std::array<double, 2> range{finiteNumber(option, parts[0]), finiteNumber(option, parts[1])};
    // Equal ends are refused as well: 5,5 fails, 5,5.1 passes.
    if (!(range[0] < range[1])) throw UsageError("--hot-clear needs X1 below X2, not " + v);
    camera(o).hotClear = range;
  });
  cameraNumber("--mode-mix", &CameraOptions::modeMix);
}

// The options that belong to the run's files, and those of the image.
constexpr const char* RUN_ONLY[] = {"--field", "--s", "--increment", "--range", "--go-on", "--start", "--steps"};
// Giving one of these asks for frame_truth.txt. A new option of this kind belongs in the list
// below too, or it would be accepted without --image. --mode-mix stands only in that one, so by
// itself it asks for no such file.
constexpr const char* REALISM[] = {"--tilt",       "--gradient", "--shot",    "--camera-bits",
                                   "--integrate",  "--hot-pixels", "--hot-top", "--hot-clear"};
// Holds every option whose handler calls camera(), except --image itself. That is what lets
// validate refuse camera options created without an image.
constexpr const char* IMAGE_ONLY[] = {"--lines",      "--vertical", "--bits",    "--dark",
                                      "--peak",       "--saturation", "--envelope", "--first-x",
                                      "--tilt",       "--gradient", "--shot",    "--camera-bits",
                                      "--integrate",  "--hot-pixels", "--hot-top", "--hot-clear",
                                      "--mode-mix"};

// A stripe tilted further runs closer to the other direction of the frame.
constexpr double MAX_TILT_DEG = 45.0;

// The hot pixels, at most half of the frame's pixels where they may fall,
// so that drawing distinct places ends quickly.
void validateHotPixels(const SynthOptions& o, const tools::CommandLine& line) {
  // Needs o.camera to be set, which holds because validateCamera is the only caller.
  const CameraOptions& c = *o.camera;
  for (const char* option : {"--hot-top", "--hot-clear"}) {
    // Goes by the option's presence, not its value, so --hot-top 0 without --hot-pixels is refused
    // too.
    if (line.given(option) && !line.given("--hot-pixels")) {
      throw UsageError(std::string(option) + " needs --hot-pixels");
    }
  }
  if (c.hotAtTop > c.hotPixels) throw UsageError("--hot-top must not exceed --hot-pixels");
  // Counts the pixels of one line across the guide that --hot-clear leaves open. The stretch is
  // the same for every line, so the count times the lines gives the whole frame.
  int64_t open = 0;
  for (int32_t k = 0; k < o.npts; ++k) open += hotPixelMayFall(c, c.firstX + k * o.dx) ? 1 : 0;
  // Doubling the left side avoids halving an odd number. With 100 pixels across, 20 of them
  // cleared, and 64 lines, 80 * 64 = 5120 places are open: 2560 hot pixels pass and 2561 do not.
  // Below that limit a draw among the open places finds a free one at least every second time on
  // average. If nothing is open, only 0 passes.
  if (2 * static_cast<int64_t>(c.hotPixels) > open * c.lines) {
    throw UsageError("--hot-pixels " + std::to_string(c.hotPixels) + " is more than half the " +
                     std::to_string(open * c.lines) + " pixels outside --hot-clear");
  }
}

// Besides checking, this fills in two members that no handler sets: the format, from the file's
// suffix, and frameTruth. The frame's size is checked before the hot pixels, whose count loops
// over npts.
void validateCamera(SynthOptions& o, const tools::CommandLine& line) {
  for (const char* option : RUN_ONLY) {
    if (line.given(option)) throw UsageError(std::string(option) + " belongs to a run directory, not to --image");
  }
  CameraOptions& c = *o.camera;
  // A name with a directory part differs from its own filename(), as sub/a.tif does from a.tif. An
  // empty path equals its filename(), hence the separate test. A bare .. passes here but has no
  // suffix, so imageFormatOf refuses it.
  if (c.file.empty() || c.file.filename() != c.file) {
    throw UsageError("--image needs a file name in DIR, not '" + c.file.string() + "'");
  }
  c.format = imageFormatOf(c.file);
  requireWithin("--npts", o.npts, MIN_IMAGE_PIXELS, MAX_IMAGE_SIDE);
  if (static_cast<long long>(o.npts) * c.lines > MAX_IMAGE_PIXELS) {
    throw UsageError("a frame of " + std::to_string(o.npts) + " x " + std::to_string(c.lines) +
                     " pixels is larger than wgindex-prepare reads");
  }
  // top() is asked only now, when --bits and --camera-bits have both been read. A 12-bit camera
  // ends at 4095, so --dark 5000 is refused there though the 16-bit file could hold it.
  if (c.dark && (*c.dark < 0.0 || *c.dark > c.top())) throw UsageError("--dark must lie within the range of the bits");
  // No upper limit is set against the range: light above the saturation level is clipped, so an
  // overexposed frame can be asked for.
  if (c.peak) requireAbove("--peak", *c.peak, 0.0);
  if (c.saturation && (!(*c.saturation > 0.0) || *c.saturation > c.top())) {
    throw UsageError("--saturation must lie above 0 and within the range of the bits");
  }
  // At 1 the stripe would vanish at the frame's ends; 0.25 leaves 75 % of its brightness there.
  if (c.envelope < 0.0 || c.envelope >= 1.0) throw UsageError("--envelope must lie in [0, 1)");
  if (c.cameraBits && c.bits != 16) throw UsageError("--camera-bits needs --bits 16");
  // Written as a negated <= so that a NaN would fail too. At the limit of 45 degrees the axis
  // moves one pixel across per line, as tan(45°) = 1.
  if (!(std::abs(c.tiltDeg) <= MAX_TILT_DEG)) throw UsageError("--tilt must lie between -45 and 45 degrees");
  if (!(std::abs(c.gradient) <= 1.0)) throw UsageError("--gradient must lie between -1 and 1");
  if (c.shot < 0.0 || c.shot >= 1.0) throw UsageError("--shot must lie in [0, 1)");
  validateHotPixels(o, line);
  // Set by presence, so --tilt 0 also asks for the file; once true, the flag stays true through
  // the rest of the list.
  for (const char* option : REALISM) c.frameTruth = c.frameTruth || line.given(option);
  // F stays below 1 so that mode M, whose peak the truth reports, keeps a share of the light.
  if (c.modeMix < 0.0 || c.modeMix >= 1.0) throw UsageError("--mode-mix must lie in [0, 1)");
}

void validate(SynthOptions& o, const tools::CommandLine& line) {
  // Decides by the option and not by o.camera, which a lone --lines fills as well. Both branches
  // together ensure that, when validate returns, o.camera is set exactly when an image was asked
  // for, and main chooses its path by that.
  if (line.given("--image")) {
    validateCamera(o, line);
  } else {
    for (const char* option : IMAGE_ONLY) {
      if (line.given(option)) throw UsageError(std::string(option) + " needs --image");
    }
    // Completes the check begun in the handler of --npts, which lets through counts that only an
    // image may have.
    requireWithin("--npts", o.npts, 4, MAX_POINTS);
  }
  requireAbove("--lambda", o.lambda, 0.0);
  requireAbove("--nsub", o.nSub, 1.0);
  requireAbove("--dn", o.dn, 0.0);
  requireAbove("--width", o.width, 0.0);
  requireAbove("--dx", o.dx, 0.0);
  if (o.noise < 0.0 || o.noise >= 1.0) throw UsageError("--noise must lie in [0, 1), not " + std::to_string(o.noise));
  if (o.increment) requireAbove("--increment", *o.increment, 0.0);
  // An option that was not given counts as 0 here and passes.
  for (double v : {o.lambda, o.nSub, o.dn, o.width, o.centre, o.dx, o.s.value_or(0.0), o.increment.value_or(0.0)}) {
    requireStorable("a value", v);
  }
  for (const auto& four : {o.start, o.steps}) {
    if (four) {
      for (double v : *four) requireStorable("--start/--steps", v);
    }
  }
  // Element 2 is the distribution length, which divides in the Gaussian's exponent. A negative
  // length is let through, as the quotient is squared.
  if (o.start && (*o.start)[2] == 0.0) throw UsageError("--start needs a distribution length other than 0");
}

}  // namespace

// An empty result means that the command line asked for no run, as with --help, and main then
// exits with 0. Bad usage comes out as a UsageError instead.
std::optional<SynthOptions> parseOptions(const std::vector<std::string>& arguments) {
  // Declared before line, whose handlers refer to it, and so destroyed after it.
  SynthOptions o;
  tools::CommandLine line(TOOL_NAME, HELP_TEXT);
  declareOptions(line, o);
  if (!line.read(arguments)) return std::nullopt;
  // Must follow read: the rules compare options with each other and ask line which of them were
  // given.
  validate(o, line);
  return o;
}

}  // namespace wgindex::synth
