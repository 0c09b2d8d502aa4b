#include "tools/prepare/prepare_line.hpp"

#include <cmath>
#include <sstream>

#include "tools/prepare/frame.hpp"
#include "tools/prepare/image_cut.hpp"
#include "tools/prepare/line_scale.hpp"
#include "tools/prepare/line_table.hpp"
#include "tools/prepare/mode_line.hpp"
#include "tools/prepare/source_kind.hpp"

namespace wgindex::prepare {
namespace {

std::string shown(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

bool positiveNumber(double v) { return std::isfinite(v) && v > 0.0; }

// µm per pixel in the object plane, when a pitch is given.
std::optional<double> objectPlanePitch(const PrepareOptions& options) {
  if (!options.pixelPitch) return std::nullopt;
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
  if (!options.pixelPitch) throw UsageError("an image needs the pixel pitch in um");
  checkPitch(options);
  if (options.positionColumn || options.intensityColumn) throw UsageError("columns are chosen in a table, not in an image");
}

// A table in pixels takes the pitch as an image does; whether its positions
// are pixels is known once it is read.
void checkTableOptions(const PrepareOptions& options) {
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
}

void checkOptions(const PrepareOptions& options, SourceKind kind) {
  if (kind == SourceKind::Table) {
    checkTableOptions(options);
  } else {
    checkImageOptions(options);
  }
  if ((options.background == Background::DarkFrame) != !options.darkFrame.empty()) {
    throw UsageError("a dark frame's file goes with, and only with, the background from a dark frame");
  }
  if (options.saturationLevel && !positiveNumber(*options.saturationLevel)) {
    throw UsageError("the saturation level must be positive, not " + shown(*options.saturationLevel));
  }
  if (options.surface && !std::isfinite(*options.surface)) throw UsageError("the surface position must be a number");
  if (options.surfaceGuide && !options.surface) throw UsageError("a guide under air needs the surface's position");
}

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

void refuseSaturation(const PrepareOptions& options, const SaturationFacts& s, int32_t bits, bool table) {
  if (s.count == 0 || options.allowSaturated) return;
  std::string places;
  for (const SaturatedPixel& p : s.first) {
    places += (places.empty() ? "" : ", ") +
              (table ? "line " + std::to_string(p.row)
                     : "column " + std::to_string(p.column) + " row " + std::to_string(p.row));
  }
  throw InputError(options.source.string() + ": " + std::to_string(s.count) + " saturated " +
                   (table ? "samples" : "pixels in the cut band") + " (at or above " + shown(*s.level) + ", from " +
                   topSourceName(s.source, bits) + "), first at " + places +
                   "; saturation flattens the mode's peak: lower the exposure, or allow them by option");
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
  if (layout.channels >= 3) facts.luminance = options.luminance;
  facts.alphaIgnored = layout.alpha;
  facts.wholeImageRead = layout.wholeImage;
  facts.page = layout.page;
  facts.pages = layout.pages;
  facts.pageFromOption = options.page.has_value();
  return facts;
}

// Two passes: the projections, unless the options fix the lines and the
// line, then the band.
MeasuredLine imageLine(const PrepareOptions& options, SourceKind kind, PrepareRecord& record) {
  Frame frame(options, kind);
  const RangeTop top = rangeTop(frame.layout(), options);
  std::optional<Projections> projections;
  if (options.cut == CutLines::Automatic || !options.line) {
    projections = projectFrame(frame);
    frame.restart();
  }
  const CutFacts cut = chooseCut(projections ? &*projections : nullptr, frame.width(), frame.height(), options);
  BandLine band = averageBand(frame, cut, top);
  band.saturation.allowed = options.allowSaturated;
  refuseSaturation(options, band.saturation, frame.layout().bitsPerSample, false);

  record.sourceFacts = imageFacts(kind, frame.layout(), options);
  record.cut = cut;
  record.saturation = band.saturation;
  record.background.darkFrame = options.darkFrame;

  MeasuredLine line;
  line.mean = std::move(band.mean);
  line.pairSquares = std::move(band.pairSquares);
  line.count = band.count;
  line.pitch = *objectPlanePitch(options);
  line.source = options.source;
  const std::string sample = lineName(cut.lines == CutLines::Columns ? CutLines::Rows : CutLines::Columns);
  line.placeOf = [sample](int32_t k) { return sample + " " + std::to_string(k); };
  line.end = "edge of the frame";
  return line;
}

SaturationFacts tableSaturation(const PrepareOptions& options, const LineTable& table) {
  SaturationFacts s;
  s.allowed = options.allowSaturated;
  if (!options.saturationLevel) return s;
  s.level = options.saturationLevel;
  s.source = RangeTopSource::LevelOption;
  for (std::size_t k = 0; k < table.intensity.size(); ++k) {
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
  refuseSaturation(options, record.saturation, 0, true);
  record.sourceFacts.kind = SourceKind::Table;
  record.sourceFacts.width = table.facts.rows;
  record.sourceFacts.height = 1;
  record.table = table.facts;

  MeasuredLine line;
  line.mean = std::move(table.intensity);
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

PreparedLine prepareLine(const PrepareOptions& options) {
  const SourceKind kind = detectSource(options.source);
  checkOptions(options, kind);
  PreparedLine prepared;
  PrepareRecord& record = prepared.record;
  record.source = options.source;
  const MeasuredLine line = kind == SourceKind::Table ? tableLine(options, record) : imageLine(options, kind, record);
  checkLineScale(line);
  FinishedLine finished = finishLine(line, options.background, options.surface, options.surfaceGuide);
  finished.background.darkFrame = record.background.darkFrame;
  record.background = finished.background;
  record.noise = finished.noise;
  record.mode = finished.mode;
  record.positions = finished.positions;
  prepared.samples = std::move(finished.samples);
  prepared.placeOf = line.placeOf;
  return prepared;
}

double measurementPosition(const PreparedLine& line, int32_t i) {
  return i * line.record.positions.dx + line.record.positions.offset;
}

}  // namespace wgindex::prepare
