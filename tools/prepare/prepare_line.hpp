#pragma once
// From a measured source to the one line of intensities a run takes in.
//
// prepareLine reads the SOURCE named in the options, a camera image of the
// guide's output facet or a line scan exported as a table, and returns the
// samples of one line across the guide with a record of every choice it made
// and every figure it measured (PrepareRecord, below), among them dx and the
// offset back to the measurement's own coordinate (its positions).
//
// The kind of source is told by its first bytes, never by its name: a TIFF
// (libtiff), a PNG (libpng) or, when the bytes are text, a table. Images are
// grayscale: from a TIFF unsigned integers of 8, 16 or 32 bits or floating
// point of 32 or 64 bits, in strips or tiles under any compression libtiff is
// built with, from its first page or the one the options name; from a PNG 8 or
// 16 bits. Values are taken as stored (image_reader.hpp). An alpha channel is
// left out and the record says so. RGB, RGBA and palette images are refused
// unless the options ask for their luminance (Rec. 709 or Rec. 601 weights).
//
// For an image:
//  1. What a measured line is. The cut runs across the guide. A planar guide's
//     mode is a stripe: narrow across the guide, long along it. The cut runs in
//     the direction of the narrow extent unless the options say rows or
//     columns. The narrow direction is that of the projection (the frame summed
//     along rows, and along columns) with fewer samples above half-way from its
//     minimum to its maximum; on a tie the lines are rows.
//  2. Which lines. A band of neighbouring lines is averaged: the mode does not
//     change along a planar guide, and the average's noise is the single
//     line's over the square root of their number. Without options the band
//     holds DEFAULT_BAND_LINES lines (all of them when the frame has fewer)
//     and lies where it holds the most light (the largest sum of the
//     projection over lines); its middle line is the peak line. A given line
//     is the band's middle line; without a given count the band then shrinks
//     until it fits the frame, a given count that does not fit is refused.
//     Lines and samples are numbered from 0, as image programs number pixels.
//  3. Two passes over the frame, row by row: the projections, then the band
//     (one, when the options give both the lines and the line). libtiff
//     decodes a TIFF's strips or tiles again for the second pass, the one
//     that holds the current row kept; a PNG's rows, which libpng can only
//     decode from the start, are kept as decoded (an interlaced PNG is
//     decoded whole). The band is kept whole, and its average keeps the lines
//     as shifted beside it: some 11 bytes a pixel of the band (2.3 MB for the
//     default 51 lines of 4096). Beyond that, memory is a few rows and a few
//     arrays of the frame's side: with the default band, at most the frame's
//     size and a little (bench/prepare_bench.cpp measures a 4096 x 4096
//     16-bit frame), and never more than the file's bytes can give
//     (image_reader.hpp).
//  4. Dark frame. With one (an image of the same size, samples and pages,
//     read from the same page and reduced to one intensity per pixel as the
//     source is; frame.hpp) every pixel has its dark pixel subtracted before
//     anything else is measured.
//  5. Saturation. A pixel of the band at or above the top of the range (the
//     brightest channel of a colour pixel) is saturated. The top is, in this
//     order: the level given by option; the file's own statement of its
//     range (TIFF MaxSampleValue or SMaxSampleValue, PNG sBIT); the camera's
//     bits given by option (2^B - 1); the file's storage range (255, 65535 or
//     2^32 - 1). Floating-point samples have no storage range: without the
//     level or SMaxSampleValue nothing is saturated (and the camera's bits
//     are refused for them). A camera-bits option that contradicts the
//     file's statement is refused: give the level instead. Saturated pixels
//     that enter the samples of the mode's crop (step 10) make prepareLine
//     refuse, naming --allow-saturated; with it they are averaged as they
//     are. Saturated pixels elsewhere (a hot pixel) are counted and left out
//     of the average.
//  6. The band's average (band_average.hpp): the stripe's tilt against the
//     lines measured and, when significant, followed by shifting each line
//     along itself (an angle beyond TILT_LIMIT_DEG is refused); each line
//     scaled to the band's mean profile; pixels farther than CLIP_SIGMAS
//     noise levels from their line's share of it (hot pixels, cosmic rays)
//     replaced; the camera's noise sigma^2 = a + b S fitted to the lines'
//     spread about each other. With a tilt followed, positions are taken
//     across the stripe: the pitch (and a given surface) times the angle's
//     cosine.
//
// For a table: one row per sample, positions in the object plane in the unit
// its header names (nm, µm, mm, cm: converted to µm) or in pixels, which take
// the pixel pitch (and magnification) by option as an image does; positions
// with no unit named are µm, unless the pitch is given or they step by exactly
// 1 (they count pixels, and the pitch is asked for). The positions must be
// equally spaced. A first column that counts the rows is passed over (see
// line_table.hpp). Saturation is checked only against a level given by option,
// and any saturated sample is refused unless allowed.
//
// Then, for both, on the line (see mode_line.hpp for the thresholds):
//  7. Background: subtracted from the dark frame, or from the far tails (the
//     samples farther than one half-maximum width beyond the mode's
//     half-maximum core) a line through the two tails' medians or, with
//     BackgroundShape::Constant, their median; or none when the options say
//     the source is already corrected. A warning when the two tails differ
//     by more than SIDES_DIFFER noise levels of the average.
//  8. Noise: in the far tails, the root mean square of neighbouring
//     differences over sqrt(2), for one line (pooled over the band's lines)
//     and for their average: the cross-check of the band's noise model,
//     with a warning when the two disagree (noise_model.hpp). The model, or
//     for a table or a band of fewer than MIN_SPREAD_LINES lines the tails'
//     noise alone (b = 0), is carried through the averaging and the binning
//     to the run's samples: record.noise.sampleSigma.
//  9. Refusals: a flat cut or a peak of less than NO_MODE_SNR noise levels
//     (no mode), a mode that leaves too few tail samples or whose extent
//     reaches the frame's edge; and first, a line with a value that is not a
//     finite number or that spreads it beyond what a run's 32-bit reals hold
//     (line_scale.hpp).
// 10. Crop to the mode's extent with a margin of the extent's own length on
//     each side, bin by the smallest integer factor that leaves at most
//     MAX_POINTS samples, and set samples below zero to zero, counting them.
//     For a guide under air (surfaceGuide) the crop starts at the surface
//     instead, which then lies at the program's x = 0 to within half a line
//     sample (mode_line.hpp).
//
// Positions. Sample i (1 to samples.size()) lies at x = i * dx, the program's
// convention. The measurement's own coordinate u (pixel index times the pixel
// pitch in the object plane, or the table's positions in µm) of that sample is
// u = x + offset. With a surface position s given in u, the reported
// coordinate is u - s = x + reportedOffset. With a tilt followed, u is
// across the stripe: the pixel index times the pitch times the angle's
// cosine, and a surface given as pixel index times the pitch is taken to u
// likewise (record.positions.surface holds it so).
//
// Errors: InputError, whose text names the file and what is wrong (the line of
// a table, the pixels of a saturated mode, the angle of a stripe tilted too
// far, libtiff's or libpng's own words for a truncated or corrupt file, a
// header that claims more than the file holds), for a source that cannot be
// used; UsageError for options that do not fit the source (no pixel size for
// an image or a table in pixels, a pixel size for a table whose header names
// a length, a magnification without a pixel size, columns for an image, the
// same column twice, a line or a page outside the frame or the file, a guide
// under air without the surface's position). libtiff's process-wide warning and
// error handlers are silenced on first use: libtiff and libpng print nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/tool_errors.hpp"

namespace wgindex::prepare {

using tools::InputError;
using tools::UsageError;

// Odd, so that the band has a middle line; its noise is a seventh of one line's.
inline constexpr int32_t DEFAULT_BAND_LINES = 51;
inline constexpr std::size_t MAX_SATURATED_SHOWN = 5;

enum class SourceKind { Tiff, Png, Table };
enum class CutLines { Automatic, Rows, Columns };  // a line is an image row (x varies) or column (y varies)
enum class Luminance { Refuse, Rec709, Rec601 };
enum class Background { Tails, DarkFrame, None };
enum class BackgroundShape { Line, Constant };  // of the background from the far tails

struct PrepareOptions {
  std::filesystem::path source;

  // Images, and tables whose positions are pixels.
  std::optional<double> pixelPitch;  // µm per pixel on the camera, or in the object plane
  double magnification = 1.0;        // object-plane pitch = pixelPitch / magnification

  // Images.
  CutLines cut = CutLines::Automatic;
  std::optional<int32_t> line;       // the band's middle line
  std::optional<int32_t> bandLines;  // how many lines are averaged
  Luminance luminance = Luminance::Refuse;
  std::optional<int32_t> cameraBits;  // significant bits of a camera's 16-bit file
  std::optional<int32_t> page;        // of a multi-page TIFF, from 0; default the first
  bool followTilt = true;             // shift the lines to follow a tilted stripe

  // Tables: a column's header name or its 1-based number, as text.
  std::optional<std::string> positionColumn;
  std::optional<std::string> intensityColumn;

  // Both.
  Background background = Background::Tails;
  BackgroundShape backgroundShape = BackgroundShape::Line;  // with Background::Tails
  std::filesystem::path darkFrame;           // with Background::DarkFrame
  std::optional<double> saturationLevel;     // a sample at or above it is saturated
  bool allowSaturated = false;
  std::optional<double> surface;             // µm in the measurement's coordinate
  bool surfaceGuide = false;                 // the guide lies under air at the surface: the run starts there
};

enum class RangeTopSource {
  None,
  LevelOption,
  MaxSampleValueTag,
  SMaxSampleValueTag,
  SignificantBitsChunk,
  CameraBitsOption,
  StorageRange
};

struct SourceFacts {
  SourceKind kind = SourceKind::Table;
  int32_t width = 0;   // pixels; for a table its number of samples
  int32_t height = 0;  // pixels; 1 for a table
  int32_t bitsPerSample = 0;
  bool floatingPoint = false;      // samples stored as floating point, taken as stored
  std::string colour;              // "grayscale", "RGB", "RGBA", "grayscale with alpha", "palette colour"
  std::optional<Luminance> luminance;  // the weights, when the colour was reduced
  bool alphaIgnored = false;       // the image has an alpha channel, left out
  bool wholeImageRead = false;     // an interlaced PNG
  int32_t page = 0;                // the page read, from 0
  int32_t pages = 1;               // the file's pages
  bool pageFromOption = false;
};

struct CutFacts {
  CutLines lines = CutLines::Rows;  // Rows or Columns
  bool linesFromOption = false;
  // Rows (columns) whose sum lies at or above half-way from the smallest row
  // (column) sum to the largest; none when the options decided everything.
  std::optional<int32_t> modeHeightRows;
  std::optional<int32_t> modeWidthColumns;
  int32_t peakLine = 0;
  bool peakLineFromOption = false;
  int32_t firstLine = 0, lastLine = 0;
  int32_t count = 1;
  bool countFromOption = false;
};

struct SaturatedPixel {
  int32_t column = 0;  // for a table: the intensity column (1-based)
  int32_t row = 0;     // for a table: the line of the file
};

struct SaturationFacts {
  std::optional<double> level;  // none: not checked
  RangeTopSource source = RangeTopSource::None;
  std::optional<double> fileTop;  // the file's own statement of its range, if any
  int64_t count = 0;
  std::vector<SaturatedPixel> first;  // at most MAX_SATURATED_SHOWN, in reading order
  bool allowed = false;
  int64_t inMode = 0;       // entering the crop's samples of the average (a table: all)
  int64_t outsideMode = 0;  // left out of the average
};

struct BackgroundFacts {
  Background method = Background::Tails;
  BackgroundShape shape = BackgroundShape::Line;  // as subtracted, with Background::Tails
  std::filesystem::path darkFrame;
  double value = 0.0;                      // subtracted from the line at the mode's peak
  std::optional<double> leftMedian, rightMedian;  // of each tail as measured, when it has samples
  std::optional<double> leftLevel, rightLevel;    // subtracted, at each tail's middle (0 without Tails)
  double slopePerUm = 0.0;                 // of what is subtracted
  bool sidesDiffer = false;                // the medians differ by more than SIDES_DIFFER noise levels
  int32_t tailSamples = 0;
  int32_t negativesClipped = 0;            // delivered samples set to zero
};

inline constexpr double SIDES_DIFFER = 3.0;

// sigma^2(S) = a + b S for one sample of the source at S above the background;
// runA + runB y for a sample y of the run (noise_model.hpp).
struct NoiseModel {
  std::string method;  // "band spread", or "tails" (b = 0, a from the far tails)
  double a = 0.0, b = 0.0, runA = 0.0, runB = 0.0;
  int32_t fitSamples = 0, lines = 1;
  double tailRatio = 1.0;  // the model's sigma of the average in the tails over the far tails' estimate
  bool agrees = true;      // tailRatio within agreementFactor of 1, either way
  double agreementFactor = 1.0;
};

struct NoiseFacts {
  double oneLine = 0.0;   // in the source's units, in the far tails
  double averaged = 0.0;  // of one sample of the band's average, same place
  int32_t tailPairs = 0;  // neighbouring pairs the estimates use
  NoiseModel model;
  std::vector<double> sampleSigma;  // of each run sample, from the model
};

struct TiltFacts {
  double angleDeg = 0.0, sigmaDeg = 0.0;  // the stripe against the lines
  bool corrected = false;                 // the lines were shifted to follow it
  double limitDeg = 0.0;
  int32_t linesUsed = 0;                  // whose centroids the angle rests on
};

struct AveragingFacts {
  std::string method;  // "clipped mean", or "mean" for fewer than three lines
  int64_t replacedPixels = 0;
};

struct ModeFacts {
  int32_t peakSample = 0;  // along the full line, from 0
  double peakValue = 0.0;  // after the background
  int32_t coreFirst = 0, coreLast = 0;      // at or above half-way from the line's minimum to its maximum
  double extentThreshold = 0.0;
  int32_t extentFirst = 0, extentLast = 0;  // above the threshold, around the peak
};

struct PositionFacts {
  double pitch = 0.0;  // µm between neighbouring samples of the full line
  int32_t cropFirst = 0, cropLast = 0;  // samples of the full line kept, from 0
  int32_t margin = 0;
  int32_t binFactor = 1;
  double dx = 0.0;
  double offset = 0.0;  // u = i * dx + offset
  std::optional<double> surface;
  bool surfaceGuide = false;    // the crop starts at the surface
  double reportedOffset = 0.0;  // u - surface = i * dx + reportedOffset
};

enum class LineEnds { Lf, CrLf, Cr, Mixed };
enum class TableSeparator { Comma, Semicolon, Tab, Blanks };  // Blanks: runs of spaces and tabs
enum class PositionUnit { Nanometre, Micrometre, Millimetre, Centimetre, Pixel };
enum class UnitSource { Header, PixelOption, Assumed };  // Assumed: µm, no unit named

struct TableFacts {
  int32_t rows = 0;
  bool header = false;
  LineEnds lineEnds = LineEnds::Lf;
  TableSeparator separator = TableSeparator::Blanks;
  bool decimalComma = false;
  int32_t positionColumn = 0, intensityColumn = 0;  // 1-based
  std::string positionName, intensityName;          // from the header, if any
  std::optional<int32_t> rowNumberColumn;           // 1-based: it counts the rows and was passed over
  PositionUnit unit = PositionUnit::Micrometre;
  UnitSource unitFrom = UnitSource::Assumed;
  double umPerUnit = 1.0;         // µm in the object plane = the table's position * umPerUnit
  double spacingTolerance = 0.0;  // relative
};

struct PrepareRecord {
  std::filesystem::path source;
  SourceFacts sourceFacts;
  std::optional<CutFacts> cut;      // images
  std::optional<TableFacts> table;  // tables
  SaturationFacts saturation;
  BackgroundFacts background;
  NoiseFacts noise;
  ModeFacts mode;
  PositionFacts positions;
  std::optional<TiltFacts> tilt;            // images of MIN_TILT_LINES lines or more
  std::optional<AveragingFacts> averaging;  // images
  std::vector<std::string> warnings;        // one sentence each
};

struct PreparedLine {
  std::vector<float> samples;  // intensities, sample i at i * record.positions.dx
  PrepareRecord record;
  std::function<std::string(int32_t)> placeOf;  // where sample k of the full line lies in the source: "row 17", "line 23"
};

PreparedLine prepareLine(const PrepareOptions& options);

// The measurement's coordinate of sample i (1-based).
double measurementPosition(const PreparedLine& line, int32_t i);

}  // namespace wgindex::prepare
