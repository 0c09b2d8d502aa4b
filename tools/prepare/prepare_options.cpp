/*
 * Turns the command line of wgindex-prepare into a PrepareCommand and holds the tool's help text.
 * parsePrepareCommand declares the options on a tools::CommandLine, lets it read the arguments,
 * and then checks how the values fit together. The declarations hand over callbacks that write
 * straight into the command, so the command must stay in place until reading is over. A value is
 * checked alone while it is read; combinations wait until the order in which the options were
 * typed no longer matters. What depends on the source's content, such as a line outside the frame,
 * is left to prepareLine.
 */
#include "tools/prepare/prepare_options.hpp"

#include <utility>

#include "runfiles/run_range.hpp"
#include "tools/common/number_text.hpp"

namespace wgindex::prepare {

const char* const HELP_TEXT = R"(Usage: wgindex-prepare SOURCE DIR --lambda L --nsub N [--pixel UM]
                       [--columns X,I] [options]

Makes a wgindex run directory DIR (always given, after SOURCE) from a
measured near field of a planar guide's mode: a camera image of the guide's
output facet or a line scan exported as a text table (separated by commas,
semicolons, tabs or blanks, decimal points or commas, an optional header
line, positions in the unit the header names or in pixels). The kind of
SOURCE is told by its first bytes, not by its name. Images are grayscale: a
TIFF of 8-, 16- or 32-bit integers or 32- or 64-bit floating point (values as
stored), in strips or tiles, compressed or not, from any page; a PNG of 8 or
16 bits. An alpha channel is left out; colour and palette images need
--luminance.

From an image it takes a cut across the guide and averages a band of
neighbouring lines (the mode does not change along a planar guide, and the
average's noise falls as the square root of their number): it measures the
stripe's tilt against the lines and shifts each line along itself to follow
it, scales each line to the band's mean profile (the stripe dims along its
length), and replaces a pixel far off its line's share of that profile (a
hot pixel, a cosmic ray) before it takes the mean. From the lines' spread it
fits the camera's noise, read and shot, sigma^2 = a + b S, and gives every
sample of the run its sigma. It refuses saturated pixels that touch the
mode, leaves out those elsewhere, subtracts a background line through the
far tails, crops the line to the mode with a margin and bins it to at most
2000 samples. Then it asks wgindex-advise's rules for the smoothing
parameter s, the increment and the range, so that the run needs no typing:

    cd DIR && wgindex < answers.txt > console.txt

Files written in DIR (created; an existing DIR must be empty; on any failure
nothing is written):
  xdat          spacing, depth, count, wavelength, substrate index; start
                values of the program's Gaussian fit from the mode's centre
                and width (baseline 0, index difference 1/(a^2 nSub k^2) with
                a = FWHM / 1.1774 the mode's 1/e amplitude half-width and
                k = 6.28/L, distribution length a, centre at the peak), steps a
                tenth of each
  dfield.dat    the intensities of the prepared line (data kind 1), sample i
                at x = i * dx, as wgindex places them
  answers.txt   1 (intensities), the advised s, increment and range, and 0 at
                the fit's first question (wgindex-refit does the fitting)
  prepare.json  every choice and figure of the preparation and the advice,
                with the offset that leads the program's x back to the
                measurement's coordinate

Required:
  --lambda L          wavelength in um
  --nsub N            substrate refractive index (above 1)
  --pixel UM          (images, and tables in pixels) the pixel pitch in um:
                      on the camera with --magnification, else in the object
                      plane

Images, and tables in pixels:
  --magnification M   the optics' magnification: the object-plane pitch is
                      UM / M; default 1

Images:
  --cut rows|columns  a line of the cut is an image row (the mode varies along
                      it) or a column; default the direction of the mode's
                      narrow extent (the projection with fewer lines above
                      half-way from its minimum to its maximum)
  --line N            the middle line of the band (from 0, as image programs
                      number pixels); default the brightest
  --band N            the number of lines averaged; default 51 (all, in a
                      smaller frame); with --line the band shrinks to fit the
                      frame unless --band is given
  --luminance W       reduce an RGB, RGBA or palette image to luminance with
                      weights W, rec709 or rec601 (linear values; no gamma is
                      undone); default: colour images are refused
  --camera-bits B     the camera's significant bits in a 16-bit file (12 or
                      14, say): the saturation level is then 2^B - 1 unless
                      the file states its own (TIFF MaxSampleValue or
                      SMaxSampleValue, PNG sBIT); not for floating point
  --page N            the page of a multi-page TIFF to read, from 0; default
                      0, the first (the printout and prepare.json say which
                      page was read, and of how many)
  --dark-frame FILE   subtract this dark frame (an image stored as SOURCE
                      is: the same size, samples and pages; the same page is
                      read and reduced as SOURCE is) pixel by pixel
  --no-tilt-correction
                      average the lines as they are: the stripe's angle is
                      still measured and reported; default: lines are
                      shifted to follow a stripe whose angle is significant
                      (3 standard errors) and moves it by a tenth of a pixel
                      or more across the band, with positions then taken
                      across the stripe (the pitch times the angle's
                      cosine), and an angle beyond 30 degrees is refused

Tables:
  --columns X,I       the position and intensity columns, by header name or
                      1-based number, two different ones; default the first
                      two numeric columns, passing over a first column that
                      counts the rows (1, 2, 3 ...) when the next one is
                      evenly spaced (else the table is refused: give them)
  Lines may end in LF, CR LF or a lone CR. The separator is the one under
  which a row reads as numbers: ';', ',', tabs or blanks; with ';', tabs or
  blanks (or within quotes) a decimal comma is read, one mark per table. The
  positions must be equally spaced (to 1 % of a step). Their unit is the one
  the position column's name gives, in its brackets or as a word (x_um,
  Distance_(pixels)): nm, um, mm and cm are converted to um, px or pixels
  need --pixel; another unit in brackets is refused. With no unit named they
  are um, or pixels with --pixel; positions stepping by exactly 1 (0, 1,
  2 ...) count pixels and need --pixel (--pixel 1 reads them as um).

Both:
  --background line|constant
                      the background subtracted, from the far tails (the
                      samples farther than one half-maximum width beyond
                      the mode's half-maximum core): the line through the
                      two tails' medians (default), or one level, the
                      median of both; a warning says when the two tails
                      differ by more than 3 noise levels of the average
  --no-background     the source is already corrected: subtract nothing
  --saturation LEVEL  a sample at or above LEVEL is saturated; default for
                      images: the file's statement of its range, else
                      --camera-bits, else 255, 65535 or 2^32 - 1 (none for
                      floating point); tables are checked only with this
                      option
  --allow-saturated   go on with saturated samples that touch the mode's
                      crop (their count is still reported); default: refuse
                      them. In an image, saturated pixels outside the crop
                      are always left out of the average, and counted
  --surface UM        the surface's position in the measurement's coordinate
                      (pixel index times the object-plane pitch, or the
                      table's positions in um): reported positions are taken
                      from it (prepare.json, and profile.csv after
                      wgindex-refit)
  --surface-guide     the guide lies under air at the surface given by
                      --surface: the run starts there (the samples in the air
                      are dropped), so that the surface lies at wgindex's
                      x = 0 to within half a pixel; the mode must lie beyond
                      the surface in increasing position
  -h, --help          show this text
  --version           show the version

Values the run cannot hold are refused before anything is written: the run
stores every value as a 32-bit real, so --lambda, --nsub, --pixel and
--magnification, and the spacing, samples and start values made from them and
from SOURCE, must lie within 1.2e-38 to 3.4e38 and keep the run's arithmetic
finite (the reconstructed index differences 1 / (L^2 nSub k^2) of modes L
wide, from one spacing to the whole line, within 1.1e-19 to 4.1e17; the
brightest sample's amplitude at least 1e-4). An option is named with status 2,
a source's line with status 1.

Exit status: 0 on success, 2 for bad usage (options that do not fit the
source included: an image or a table in pixels without --pixel; also an
option value the run cannot hold), 1 for a source that cannot be used
(unreadable, corrupt, colour, saturated on the mode, no mode, a mode cut off
by the frame or too narrow for the pitch, a stripe tilted too far, unequal
spacing, values the run cannot hold), an existing DIR that is not empty, or a
file or the printout that cannot be written; then DIR is not
created.
)";

namespace {

using tools::finiteNumber;
using tools::numberAbove;
using tools::shownNumber;
using tools::wholeNumberWithin;

// A value that goes into the run's files, or into one that does: the run
// holds it as a 32-bit real (runfiles/run_range.hpp).
double runReal(const std::string& option, const std::string& text, double v) {
  // Takes the number already parsed and keeps the typed text beside it, so that the message can
  // quote what the user wrote rather than a reformatted value. The double is returned unrounded;
  // this is a test of range, not a conversion to 32 bits.
  if (!runfiles::holdsAsRunReal(v)) {
    throw UsageError(option + " " + text + " lies outside " + runfiles::runRealRange());
  }
  return v;
}

// Two tests in order: numberAbove with the bound 0, then the range of the run's reals. Being
// positive is not enough: 1e-40 is a valid double above zero, yet lies below the 1.2e-38 that the
// help gives as the smallest value.
double positiveRunReal(const std::string& option, const std::string& text) {
  return runReal(option, text, numberAbove(option, text, 0.0));
}

// The cast loses nothing as long as lo and hi themselves fit an int32_t, which a new call has to
// respect: the bounds are long long and the compiler will not object to larger ones.
int32_t wholeWithin(const std::string& option, const std::string& text, long long lo, long long hi) {
  return static_cast<int32_t>(wholeNumberWithin(option, text, lo, hi));
}

// What the values give together, before the source is read: the wave number
// and the reconstruction's divisor, and the object-plane pitch.
void checkRunRange(const PrepareCommand& c) {
  // Wavelength and index can each pass their own range test and still give a wave number the run
  // cannot use, so the pair is tested together here.
  if (const auto f = runfiles::waveNumberFault(c.lambda, c.nSub)) {
    std::string options;
    // Names the options behind the fault, joined by " and " when there are two, as in "--lambda
    // 1.55 and --nsub 3.2". Whatever is not Wavelength is written as --nsub, so a further RunValue
    // would need a branch of its own.
    for (const runfiles::RunValue v : f->values) {
      options += options.empty() ? "" : " and ";
      options += v == runfiles::RunValue::Wavelength ? "--lambda " + shownNumber(c.lambda)
                                                     : "--nsub " + shownNumber(c.nSub);
    }
    throw UsageError(options + ": " + f->what + "; " + f->inTheRun);
  }
  // Without a pitch there is nothing to divide. Whether the source needs one, or whether a
  // magnification was given in vain, is settled by prepareLine once the kind of source and its
  // units are known.
  if (!c.line.pixelPitch) return;
  // The quotient can leave the range although both operands lie within it: a pitch of 1e-30 over a
  // magnification of 1e20 gives 1e-50, which a double still holds but a 32-bit real does not. An
  // ordinary case is 6.5 / 20 = 0.325 um. An omitted magnification is 1 and leaves the pitch as
  // given.
  const double pitch = *c.line.pixelPitch / c.line.magnification;
  if (!runfiles::holdsAsRunReal(pitch)) {
    throw UsageError("--pixel " + shownNumber(*c.line.pixelPitch) + " and --magnification " +
                     shownNumber(c.line.magnification) + " make the object-plane pitch " + shownNumber(pitch) +
                     " um, outside " + runfiles::runRealRange());
  }
}

}  // namespace

// The callbacks capture c by reference and run later, during line.read, so the caller must keep c
// alive and at the same address until then. An option that is not given leaves its field at the
// default of PrepareOptions, which is how Automatic, Refuse and the empty optionals reach
// prepareLine.
void declarePrepareOptions(tools::CommandLine& line, PrepareCommand& c) {
  using tools::Presence;
  using Read = tools::CommandLine::ReadValue;
  line.positional("SOURCE", [&c](const std::string& v) { c.line.source = tools::nonEmpty("SOURCE", v, "a file"); });
  // Declared after SOURCE, in the order in which the usage line gives the two positional
  // arguments.
  tools::runDirectory(line, c.directory, tools::RunDirectory::Made);
  // Shorthand that makes an option optional unless its declaration says otherwise; --lambda and
  // --nsub are the ones marked Required.
  const auto valued = [&line](const char* name, Read read, Presence presence = Presence::Optional) {
    line.valued(name, std::move(read), presence);
  };
  valued("--lambda", [&c](const std::string& o, const std::string& v) { c.lambda = positiveRunReal(o, v); },
         Presence::Required);
  // The lower bound 1 is far above the smallest run real, so here runReal can refuse just at the
  // upper end.
  valued("--nsub", [&c](const std::string& o, const std::string& v) { c.nSub = runReal(o, v, numberAbove(o, v, 1.0)); },
         Presence::Required);
  // Not marked Required, because a table whose header names a length must come without it. The
  // field stays empty when the option is absent, and prepareLine tells the cases apart by that.
  valued("--pixel", [&c](const std::string& o, const std::string& v) { c.line.pixelPitch = positiveRunReal(o, v); });
  valued("--magnification",
         [&c](const std::string& o, const std::string& v) { c.line.magnification = positiveRunReal(o, v); });
  valued("--cut", [&c](const std::string& o, const std::string& v) {
    // choice gives the position of the word in the list, so the order of the words and the
    // comparison with 0 belong together: swapping "rows" and "columns" in the list would swap
    // their meaning. The same holds for --luminance and --background.
    c.line.cut = tools::choice(o, v, {"rows", "columns"}) == 0 ? CutLines::Rows : CutLines::Columns;
  });
  // Zero is allowed since lines are numbered from 0, whereas --band counts lines and starts at 1.
  // The upper bound is merely that of the type; the frame's size is not known yet.
  valued("--line", [&c](const std::string& o, const std::string& v) { c.line.line = wholeWithin(o, v, 0, INT32_MAX); });
  valued("--band",
         [&c](const std::string& o, const std::string& v) { c.line.bandLines = wholeWithin(o, v, 1, INT32_MAX); });
  valued("--luminance", [&c](const std::string& o, const std::string& v) {
    c.line.luminance = tools::choice(o, v, {"rec709", "rec601"}) == 0 ? Luminance::Rec709 : Luminance::Rec601;
  });
  // The bits lead to a saturation level of 2^B - 1: 12 gives 4095, 14 gives 16383, and 16 gives
  // 65535, the full range of a 16-bit file, hence the upper bound.
  valued("--camera-bits",
         [&c](const std::string& o, const std::string& v) { c.line.cameraBits = wholeWithin(o, v, 1, 16); });
  valued("--page", [&c](const std::string& o, const std::string& v) { c.line.page = wholeWithin(o, v, 0, INT32_MAX); });
  // Sets the path and the method together, since the path has a meaning with Background::DarkFrame
  // alone.
  valued("--dark-frame", [&c](const std::string& o, const std::string& v) {
    c.line.darkFrame = tools::nonEmpty(o, v, "a file");
    c.line.background = Background::DarkFrame;
  });
  valued("--columns", [&c](const std::string& o, const std::string& v) {
    const std::vector<std::string> parts = tools::commaList(o, v, 2);
    // An empty half, as in "x,", is refused here because it could name no column. The two parts
    // stay text: whether "2" is a number or a header name, and whether "x" and "1" are the same
    // column, can be told just from the table.
    if (parts[0].empty() || parts[1].empty()) throw UsageError(o + " needs two column names or numbers, not '" + v + "'");
    c.line.positionColumn = parts[0];
    c.line.intensityColumn = parts[1];
  });
  // Not passed through runReal: the level is compared with the source's samples and does not go
  // into the run's files.
  valued("--saturation",
         [&c](const std::string& o, const std::string& v) { c.line.saturationLevel = numberAbove(o, v, 0.0); });
  // A coordinate, so no lower bound is set: zero and negative positions are meaningful.
  valued("--surface", [&c](const std::string& o, const std::string& v) { c.line.surface = finiteNumber(o, v); });
  valued("--background", [&c](const std::string& o, const std::string& v) {
    // Changes the shape and leaves the method at its default, Tails. The shape has no effect with
    // another method, which is why checkPrepareCommand refuses those combinations.
    c.line.backgroundShape =
        tools::choice(o, v, {"line", "constant"}) == 0 ? BackgroundShape::Line : BackgroundShape::Constant;
  });
  // Writes the same field as --dark-frame, so with both given the later one would silently win if
  // checkPrepareCommand did not refuse the pair.
  line.flag("--no-background", [&c] { c.line.background = Background::None; });
  line.flag("--allow-saturated", c.line.allowSaturated);
  line.flag("--surface-guide", c.line.surfaceGuide);
  // Needs a callback, unlike the two flags above, because giving this option turns a field that
  // starts as true to false.
  line.flag("--no-tilt-correction", [&c] { c.line.followTilt = false; });
}

// Must follow line.read: it asks which options were given and relies on the values they left in c.
void checkPrepareCommand(const tools::CommandLine& line, const PrepareCommand& c) {
  // Asks the command line rather than c, because c.line.background holds one method and cannot
  // show that two were asked for.
  if (line.given("--no-background") && line.given("--dark-frame")) {
    throw UsageError("--no-background and --dark-frame exclude each other");
  }
  for (const char* other : {"--no-background", "--dark-frame"}) {
    if (line.given("--background") && line.given(other)) {
      throw UsageError(std::string("--background shapes the far tails' background: not with ") + other);
    }
  }
  // Tests whether a position is present, not its value, so --surface 0 satisfies it.
  if (c.line.surfaceGuide && !c.line.surface) throw UsageError("--surface-guide needs --surface");
  checkRunRange(c);
}

std::optional<PrepareCommand> parsePrepareCommand(const std::vector<std::string>& arguments) {
  // Declared before line, and so destroyed after it: the callbacks that line holds refer to c.
  PrepareCommand c;
  tools::CommandLine line(TOOL_NAME, HELP_TEXT);
  declarePrepareOptions(line, c);
  // When read returns false there is no command to carry out, and the empty result tells the
  // caller so. The checks are skipped then, since c may still lack its required values.
  if (!line.read(arguments)) return std::nullopt;
  checkPrepareCommand(line, c);
  return c;
}

}  // namespace wgindex::prepare
