/*
 * Turns an image or a table into the samples of a run, together with a record of how they were
 * obtained. Both kinds of source are brought to the same MeasuredLine, which finishLine then crops
 * and bins; an image first goes through a cut, a band and an average, a table is one line already.
 * The options are checked against the kind of source before its data are read, and the helpers
 * fill the shared PrepareRecord as they go. The noise model comes last, because it needs the bin
 * factor that finishLine chose.
 */
#include "tools/prepare/prepare_line.hpp"

#include <cmath>
#include <sstream>

#include "tools/prepare/band_average.hpp"
#include "tools/prepare/frame.hpp"
#include "tools/prepare/image_cut.hpp"
#include "tools/prepare/line_noise.hpp"
#include "tools/prepare/line_scale.hpp"
#include "tools/prepare/line_table.hpp"
#include "tools/prepare/mode_line.hpp"
#include "tools/prepare/source_kind.hpp"

namespace wgindex::prepare {
namespace {

std::string shown(double v) {
  // Streams six significant digits at most, without trailing zeros: 0.13 stays 0.13, where
  // std::to_string would give 0.130000.
  std::ostringstream text;
  text << v;
  return text.str();
}

// Infinity and NaN are refused as well as zero and negative values.
bool positiveNumber(double v) { return std::isfinite(v) && v > 0.0; }

// µm per pixel in the object plane, when a pitch is given.
std::optional<double> objectPlanePitch(const PrepareOptions& options) {
  if (!options.pixelPitch) return std::nullopt;
  // A camera pitch of 6.5 µm at magnification 50 gives 0.13 µm. checkPitch must have passed before
  // this, or the division could be by zero.
  return *options.pixelPitch / options.magnification;
}

void checkPitch(const PrepareOptions& options) {
  if (options.pixelPitch && !positiveNumber(*options.pixelPitch)) {
    throw UsageError("the pixel pitch must be positive, not " + shown(*options.pixelPitch));
  }
  if (!positiveNumber(options.magnification)) {
    throw UsageError("the magnification must be positive, not " + shown(options.magnification));
  }
}

void checkImageOptions(const PrepareOptions& options) {
  // Checked first because measuredLine dereferences the object-plane pitch of an image without
  // asking whether there is one.
  if (!options.pixelPitch) throw UsageError("an image needs the pixel pitch in um");
  checkPitch(options);
  if (options.positionColumn || options.intensityColumn) throw UsageError("columns are chosen in a table, not in an image");
}

// A table in pixels takes the pitch as an image does; whether its positions
// are pixels is known once it is read.
void checkTableOptions(const PrepareOptions& options) {
  // A magnification of 1 cannot be told from one left unset, so it passes without a pitch.
  if (options.magnification != 1.0 && !options.pixelPitch) {
    throw UsageError("--magnification goes with --pixel: it takes a pixel pitch on the camera to the object plane");
  }
  checkPitch(options);
  if (options.cut != CutLines::Automatic || options.line || options.bandLines) {
    throw UsageError("a table is one line: rows, columns, a line or a band are chosen in an image");
  }
  if (options.luminance != Luminance::Refuse || options.cameraBits) {
    throw UsageError("luminance and camera bits belong to an image, not a table");
  }
  if (options.page) throw UsageError("a table has no pages: --page belongs to a multi-page TIFF");
  if (options.background == Background::DarkFrame) throw UsageError("a dark frame belongs to an image, not a table");
  if (!options.followTilt) throw UsageError("a table is one line: it has no tilt to follow or not");
}

void checkOptions(const PrepareOptions& options, SourceKind kind) {
  if (kind == SourceKind::Table) {
    checkTableOptions(options);
  } else {
    checkImageOptions(options);
  }
  // The two sides differ when one of the pair is given without the other: the background asked for
  // but no file, or a file with another background. For a table the first case has been refused
  // above, so the second is what remains.
  if ((options.background == Background::DarkFrame) != !options.darkFrame.empty()) {
    throw UsageError("a dark frame's file goes with, and only with, the background from a dark frame");
  }
  if (options.backgroundShape == BackgroundShape::Constant && options.background != Background::Tails) {
    throw UsageError("a constant background is the far tails' median: not with a dark frame or no background");
  }
  if (options.saturationLevel && !positiveNumber(*options.saturationLevel)) {
    throw UsageError("the saturation level must be positive, not " + shown(*options.saturationLevel));
  }
  if (options.surface && !std::isfinite(*options.surface)) throw UsageError("the surface position must be a number");
  if (options.surfaceGuide && !options.surface) throw UsageError("a guide under air needs the surface's position");
}

// Names where the saturation level came from, for the refusals' messages. bits enters the text for
// the storage range alone, so a table, whose level can only come from the option, passes 0.
std::string topSourceName(RangeTopSource source, int32_t bits) {
  switch (source) {
    case RangeTopSource::LevelOption: return "the level given";
    case RangeTopSource::MaxSampleValueTag: return "the file's MaxSampleValue tag";
    case RangeTopSource::SMaxSampleValueTag: return "the file's SMaxSampleValue tag";
    case RangeTopSource::SignificantBitsChunk: return "the file's sBIT chunk";
    case RangeTopSource::CameraBitsOption: return "the camera's bits given";
    case RangeTopSource::StorageRange: return "the file's " + std::to_string(bits) + "-bit range";
    case RangeTopSource::None: break;
  }
  return "nothing";
}

std::string placesOf(const std::vector<SaturatedPixel>& pixels, bool table) {
  std::string places;
  for (const SaturatedPixel& p : pixels) {
    places += (places.empty() ? "" : ", ") +
              (table ? "line " + std::to_string(p.row)
                     : "column " + std::to_string(p.column) + " row " + std::to_string(p.row));
  }
  return places;
}

const char* const GO_ON_SATURATED =
    "; saturation flattens the mode's peak: lower the exposure, or go on with them by --allow-saturated";

void refuseTableSaturation(const PrepareOptions& options, const SaturationFacts& s) {
  // A table is refused for a saturated sample anywhere in it, whereas an image is refused only for
  // those that reach the mode's crop. Without a level tableSaturation counts nothing, so past this
  // test s.level is set.
  if (s.count == 0 || options.allowSaturated) return;
  throw InputError(options.source.string() + ": " + std::to_string(s.count) + " saturated samples (at or above " +
                   shown(*s.level) + ", from " + topSourceName(s.source, 0) + "), first at " + placesOf(s.first, true) +
                   GO_ON_SATURATED);
}

std::string lineName(CutLines lines) { return lines == CutLines::Columns ? "column" : "row"; }

SourceFacts imageFacts(SourceKind kind, const ImageLayout& layout, const PrepareOptions& options) {
  SourceFacts facts;
  facts.kind = kind;
  facts.width = layout.width;
  facts.height = layout.height;
  facts.bitsPerSample = layout.bitsPerSample;
  facts.floatingPoint = layout.format == SampleFormat::FloatingPoint;
  facts.colour = colourName(layout.colour);
  // Luminance is recorded just where there are colours to combine: one channel, or gray with
  // alpha, leaves it unset.
  if (layout.channels >= 3) facts.luminance = options.luminance;
  facts.alphaIgnored = layout.alpha;
  facts.wholeImageRead = layout.wholeImage;
  facts.page = layout.page;
  facts.pages = layout.pages;
  facts.pageFromOption = options.page.has_value();
  return facts;
}

// The band as read, and the cut it was read by.
struct ReadBand {
  CutFacts cut;
  BandPixels pixels;
  SaturationFacts saturation;
  int32_t bits = 0;
};

// Two passes: the projections, unless the options fix the lines and the
// line, then the band.
ReadBand readImageBand(const PrepareOptions& options, SourceKind kind, PrepareRecord& record) {
  Frame frame(options, kind);
  const RangeTop top = rangeTop(frame.layout(), options);
  std::optional<Projections> projections;
  // Choosing either the direction of the cut or its line needs the projections; with both given,
  // the first pass is saved and chooseCut gets a null pointer.
  if (options.cut == CutLines::Automatic || !options.line) {
    projections = projectFrame(frame);
    // projectFrame has gone through the frame, and readBand is to go through it again.
    frame.restart();
  }
  ReadBand band;
  band.cut = chooseCut(projections ? &*projections : nullptr, frame.width(), frame.height(), options);
  band.pixels = readBand(frame, band.cut, top);
  band.bits = frame.layout().bitsPerSample;
  SaturationFacts& s = band.saturation;
  if (std::isfinite(top.level)) s.level = top.level;  // else nothing is checked
  s.source = top.source;
  s.fileTop = top.fileTop;
  // The count covers the whole band, while only the first MAX_SATURATED_SHOWN pixels are turned
  // into frame positions for the messages.
  s.count = static_cast<int64_t>(band.pixels.saturated.size());
  s.allowed = options.allowSaturated;
  for (std::size_t i = 0; i < band.pixels.saturated.size() && i < MAX_SATURATED_SHOWN; ++i) {
    s.first.push_back(framePixel(band.cut, band.pixels, band.pixels.saturated[i]));
  }
  record.sourceFacts = imageFacts(kind, frame.layout(), options);
  record.cut = band.cut;
  return band;
}

MeasuredLine measuredLine(const PrepareOptions& options, const CutFacts& cut, const AveragedBand& average) {
  MeasuredLine line;
  line.mean = average.mean;
  line.pairSquares = average.pairSquares;
  line.count = cut.count;
  line.differenceShare = average.differenceShare;
  // A line shifted to follow the stripe crosses it at the angle: its samples
  // lie pitch cos(angle) apart across the stripe.
  line.pitch = *objectPlanePitch(options) * average.tiltCosine;
  // Sample k lies at (firstSample + k) * pitch, so the coordinate counts from the source line's
  // sample 0 even if the average starts later: with firstSample 3 and a pitch of 0.1 µm, sample 0
  // lies at 0.3 µm.
  line.origin = average.firstSample * line.pitch;
  line.firstIndex = average.firstSample;
  line.source = options.source;
  // Samples run across the lines of the cut: along a column they are numbered by row, along a row
  // by column.
  const std::string sample = lineName(cut.lines == CutLines::Columns ? CutLines::Rows : CutLines::Columns);
  // The captures are copies, because the function is handed on in PreparedLine and outlives the
  // average and the cut.
  line.placeOf = [sample, first = average.firstSample](int32_t k) { return sample + " " + std::to_string(first + k); };
  line.end = "edge of the frame";
  return line;
}

LineFinish finishOf(const PrepareOptions& options, double tiltCosine) {
  LineFinish how;
  how.background = options.background;
  how.shape = options.backgroundShape;
  // The surface shrinks by the same cosine as the pitch and so stays at the same sample: 10 µm at
  // a pitch of 0.1 µm is sample 100, and with a cosine of 0.98 so is 9.8 µm at 0.098 µm.
  if (options.surface) how.surface = *options.surface * tiltCosine;
  how.startAtSurface = options.surfaceGuide;
  return how;
}

// The band's saturated pixels that enter the crop's samples of the average
// (both numbered as the band middle's samples).
std::vector<int64_t> saturatedInMode(const BandPixels& pixels, const AveragedBand& average, const PositionFacts& crop) {
  std::vector<int64_t> inMode;
  for (const int64_t i : pixels.saturated) {
    const SampleRun reach = reachOf(average, pixels, i);
    // Two runs overlap when each ends no earlier than the other begins. For a crop of 40 to 90, a
    // pixel that reaches samples 90 to 91 counts, one that reaches 91 to 92 does not.
    if (!reach.empty() && reach.last >= crop.cropFirst && reach.first <= crop.cropLast) inMode.push_back(i);
  }
  return inMode;
}

void refuseSaturatedMode(const PrepareOptions& options, const ReadBand& band, const std::vector<int64_t>& inMode,
                         const FinishedLine& finished, const MeasuredLine& line) {
  // Listed anew from inMode, since band.saturation.first may hold pixels outside the crop.
  std::vector<SaturatedPixel> first;
  for (std::size_t i = 0; i < inMode.size() && i < MAX_SATURATED_SHOWN; ++i) {
    first.push_back(framePixel(band.cut, band.pixels, inMode[i]));
  }
  const SaturationFacts& s = band.saturation;
  const int64_t outside = s.count - static_cast<int64_t>(inMode.size());
  throw InputError(options.source.string() + ": " + std::to_string(inMode.size()) +
                   " saturated pixels in the cut band (at or above " + shown(*s.level) + ", from " +
                   topSourceName(s.source, band.bits) + ") touch the mode's crop (" +
                   line.placeOf(finished.positions.cropFirst - line.firstIndex) + " to " +
                   line.placeOf(finished.positions.cropLast - line.firstIndex) +
                   "), first at " + placesOf(first, false) +
                   (outside > 0 ? "; " + std::to_string(outside) + " more lie outside it" : std::string()) +
                   GO_ON_SATURATED);
}

struct ImageLine {
  AveragedBand average;
  MeasuredLine line;
  FinishedLine finished;
};

ImageLine averagedImageLine(const PrepareOptions& options, const ReadBand& band, const BandAveraging& how) {
  ImageLine out;
  out.average = averageBand(band.pixels, how);
  out.line = measuredLine(options, band.cut, out.average);
  checkLineScale(out.line);
  out.finished = finishLine(out.line, finishOf(options, out.average.tiltCosine));
  return out;
}

// Saturated pixels outside the mode's crop are left out of the average;
// those in it refuse the frame, or with --allow-saturated are averaged as
// they are, which asks for the average again.
ImageLine imageLine(const PrepareOptions& options, const ReadBand& band, PrepareRecord& record) {
  // The empty list keeps no saturated pixel, so the first average is made without them.
  BandAveraging how{options.source, options.followTilt, {}};
  ImageLine image = averagedImageLine(options, band, how);
  // Which pixels matter is known only after finishLine has placed the crop, hence the average and
  // the finish come before the refusal.
  const std::vector<int64_t> inMode = saturatedInMode(band.pixels, image.average, image.finished.positions);
  if (!inMode.empty()) {
    if (!options.allowSaturated) refuseSaturatedMode(options, band, inMode, image.finished, image.line);
    how.keepSaturated = inMode;
    // Average, line and finished samples are replaced together, so that the noise and positions
    // recorded belong to the samples returned.
    image = averagedImageLine(options, band, how);
  }
  record.saturation = band.saturation;
  record.saturation.inMode = static_cast<int64_t>(inMode.size());
  record.saturation.outsideMode = band.saturation.count - record.saturation.inMode;
  record.tilt = image.average.tilt;
  record.averaging = image.average.averaging;
  return image;
}

SaturationFacts tableSaturation(const PrepareOptions& options, const LineTable& table) {
  SaturationFacts s;
  s.allowed = options.allowSaturated;
  // Without a level the count stays 0, and refuseTableSaturation lets the table pass.
  if (!options.saturationLevel) return s;
  s.level = options.saturationLevel;
  s.source = RangeTopSource::LevelOption;
  for (std::size_t k = 0; k < table.intensity.size(); ++k) {
    // A sample exactly at the level counts as saturated.
    if (table.intensity[k] < *s.level) continue;
    ++s.count;
    if (s.first.size() < MAX_SATURATED_SHOWN) s.first.push_back({table.facts.intensityColumn, table.fileLine[k]});
  }
  return s;
}

MeasuredLine tableLine(const PrepareOptions& options, PrepareRecord& record) {
  LineTable table =
      readLineTable(options.source, {options.positionColumn, options.intensityColumn, objectPlanePitch(options)});
  record.saturation = tableSaturation(options, table);
  refuseTableSaturation(options, record.saturation);
  record.sourceFacts.kind = SourceKind::Table;
  record.sourceFacts.width = table.facts.rows;
  record.sourceFacts.height = 1;
  record.table = table.facts;

  MeasuredLine line;
  // The intensities are moved out here, and the file's line numbers below, so tableSaturation must
  // have read both before.
  line.mean = std::move(table.intensity);
  // Intensities 2, 5, 4 give the squares 9 and 1, one fewer than the samples. Writing k + 1 <
  // size, not k < size - 1, keeps an empty line from wrapping the unsigned size.
  for (std::size_t k = 0; k + 1 < line.mean.size(); ++k) {
    const double d = line.mean[k + 1] - line.mean[k];
    line.pairSquares.push_back(d * d);
  }
  line.origin = table.position.front();
  line.pitch = table.spacing;
  line.source = options.source;
  line.placeOf = [fileLine = std::move(table.fileLine)](int32_t k) {
    return "line " + std::to_string(fileLine[static_cast<std::size_t>(k)]);
  };
  line.end = "end of the table";
  return line;
}

}  // namespace

// Runs the whole preparation. The kind of source is detected first because it decides which
// options are allowed; the two branches then leave the same things behind, a finished line with
// its noise model and a way to name places.
PreparedLine prepareLine(const PrepareOptions& options) {
  const SourceKind kind = detectSource(options.source);
  checkOptions(options, kind);
  PreparedLine prepared;
  PrepareRecord& record = prepared.record;
  record.source = options.source;
  FinishedLine finished;
  std::function<std::string(int32_t)> placeOf;
  if (kind == SourceKind::Table) {
    const MeasuredLine line = tableLine(options, record);
    checkLineScale(line);
    finished = finishLine(line, finishOf(options, 1.0));
    // A table has no lines to compare with each other, so its noise model rests on the tails, with
    // a line count of 1.
    finished.noise.model = tailsModel(finished.noise, finished.background.tailSamples, 1, finished.positions.binFactor);
    placeOf = line.placeOf;
  } else {
    const ReadBand band = readImageBand(options, kind, record);
    ImageLine image = imageLine(options, band, record);
    finished = std::move(image.finished);
    // The spread across the band's lines gives the model if the average carries a noise estimate;
    // otherwise the tails do, as for a table.
    finished.noise.model = image.average.noise
                               ? spreadModel(image.average, finished.noise, finished.positions.binFactor)
                               : tailsModel(finished.noise, finished.background.tailSamples, band.cut.count,
                                            finished.positions.binFactor);
    record.warnings = image.average.warnings;
    placeOf = image.line.placeOf;
  }
  // Needs the model set in either branch and the samples, which are moved out further down.
  finished.noise.sampleSigma = sampleSigmas(finished.noise.model, finished.samples);
  // Added before the warnings are copied into the record, or it would be lost. The averaging's own
  // warnings stand ahead of these.
  if (!finished.noise.model.agrees) finished.warnings.push_back(disagreementWarning(finished.noise));
  finished.background.darkFrame = options.darkFrame;
  record.background = finished.background;
  record.noise = finished.noise;
  record.mode = finished.mode;
  record.positions = finished.positions;
  record.warnings.insert(record.warnings.end(), finished.warnings.begin(), finished.warnings.end());
  prepared.samples = std::move(finished.samples);
  prepared.placeOf = std::move(placeOf);
  return prepared;
}

double measurementPosition(const PreparedLine& line, int32_t i) {
  // i counts from 1, so offset is the position one step before the first sample: with dx 0.2 and
  // offset 3, sample 1 lies at 3.2.
  return i * line.record.positions.dx + line.record.positions.offset;
}

}  // namespace wgindex::prepare
