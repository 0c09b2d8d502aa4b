/*
 * Renders one preparation, its run description and its advice as a single JSON object in text
 * form. prepareRecordJson is the entry point: it hands each part of the record to a helper that
 * returns a finished JSON fragment as a string, and it nests those fragments as values under its
 * own keys. Leaf values are rendered before they are added, by number, stored, whole, truth or
 * json::text. The argument of text() is the nesting depth: 0 for the outer object, 1 for its
 * members, 2 for objects inside those. No state is kept between calls.
 */
#include "tools/prepare/prepare_record_json.hpp"

#include <optional>
#include <vector>

#include "runfiles/json_record.hpp"
#include "runfiles/prepare_record.hpp"
#include "tools/prepare/line_table.hpp"

namespace wgindex::prepare {
namespace {

namespace json = runfiles::json;
using json::Object;
using json::stored;
using json::truth;
using json::whole;

// Doubles get the digit count that the record's format sets, so precision is changed there and not
// at the single keys. The run's own values go through stored instead.
std::string number(double v) { return json::number(v, runfiles::PREPARE_NUMBER_DIGITS); }

// An absent value becomes NONE under its key, so the key does not vanish from the object. The test
// is for presence, not for zero: an optional holding 0 is written as 0. The text function is
// called only when there is a value.
template <class T, class Text>
std::string optional(const std::optional<T>& v, const Text& text) {
  return v ? text(*v) : json::NONE;
}

// The switch has no default, so a compiler that checks enumerations can point at a newly added
// kind. Table leaves by break, which gives the function a return on every path. The other name
// functions with a switch follow the same pattern.
std::string kindName(SourceKind k) {
  switch (k) {
    case SourceKind::Tiff: return "tiff";
    case SourceKind::Png: return "png";
    case SourceKind::Table: break;
  }
  return "table";
}

// Here "none" is a luminance value that was recorded. A source without a recorded luminance never
// gets this far, because optional writes NONE for it.
std::string luminanceName(Luminance l) { return l == Luminance::Rec601 ? "rec601" : l == Luminance::Rec709 ? "rec709" : "none"; }

// Its one caller, saturationFacts, writes NONE itself when the source is None, so the word "none"
// from here does not reach the record.
std::string topSourceName(RangeTopSource s) {
  switch (s) {
    case RangeTopSource::LevelOption: return "level option";
    case RangeTopSource::MaxSampleValueTag: return "MaxSampleValue tag";
    case RangeTopSource::SMaxSampleValueTag: return "SMaxSampleValue tag";
    case RangeTopSource::SignificantBitsChunk: return "sBIT chunk";
    case RangeTopSource::CameraBitsOption: return "camera bits option";
    case RangeTopSource::StorageRange: return "storage range";
    case RangeTopSource::None: break;
  }
  return "none";
}

std::string backgroundName(Background b) {
  switch (b) {
    case Background::Tails: return "tails";
    case Background::DarkFrame: return "dark frame";
    case Background::None: break;
  }
  return "none";
}

// A table has no sample format and no pages, so these three keys are NONE for it. Width, height
// and the other keys are written for each kind, with whatever the facts hold.
std::string sourceFacts(const SourceFacts& f) {
  const bool image = f.kind != SourceKind::Table;
  return Object()
      .add("width", whole(f.width))
      .add("height", whole(f.height))
      .add("bits_per_sample", whole(f.bitsPerSample))
      .add("sample_format", image ? json::text(f.floatingPoint ? "floating point" : "unsigned integer") : json::NONE)
      .add("colour", json::text(f.colour))
      .add("luminance", optional(f.luminance, [](Luminance l) { return json::text(luminanceName(l)); }))
      .add("alpha_ignored", truth(f.alphaIgnored))
      .add("whole_image_read", truth(f.wholeImageRead))
      .add("page", image ? whole(f.page) : json::NONE)
      .add("pages", image ? whole(f.pages) : json::NONE)
      .add("page_from_option", truth(f.pageFromOption))
      .text(1);
}

// The two mode extents may be absent and are then NONE. cutLine in the console summary reads both
// without a test unless the line direction came from an option, so they must be set in that case.
std::string cutFacts(const CutFacts& c) {
  return Object()
      .add("lines", json::text(c.lines == CutLines::Columns ? "columns" : "rows"))
      .add("lines_from_option", truth(c.linesFromOption))
      .add("mode_height_rows", optional(c.modeHeightRows, whole))
      .add("mode_width_columns", optional(c.modeWidthColumns, whole))
      .add("peak_line", whole(c.peakLine))
      .add("peak_line_from_option", truth(c.peakLineFromOption))
      .add("first_line", whole(c.firstLine))
      .add("last_line", whole(c.lastLine))
      .add("count", whole(c.count))
      .add("count_from_option", truth(c.countFromOption))
      .text(1);
}

std::string lineEndsName(LineEnds e) {
  switch (e) {
    case LineEnds::CrLf: return "CR LF";
    case LineEnds::Cr: return "CR";
    case LineEnds::Mixed: return "mixed";
    case LineEnds::Lf: break;
  }
  return "LF";
}

// These words belong to the record. The console summary takes its own from tableSeparatorName, so
// a change of wording there leaves stored records alone.
std::string separatorName(TableSeparator s) {
  switch (s) {
    case TableSeparator::Comma: return "comma";
    case TableSeparator::Semicolon: return "semicolon";
    case TableSeparator::Tab: return "tab";
    case TableSeparator::Blanks: break;
  }
  return "blanks";
}

std::string unitSourceName(UnitSource s) {
  switch (s) {
    case UnitSource::Header: return "header";
    case UnitSource::PixelOption: return "pixel option";
    case UnitSource::Assumed: break;
  }
  return "assumed";
}

// A column without a name is written as an empty text, not as NONE; only the row number column can
// be absent.
std::string tableFacts(const TableFacts& t) {
  return Object()
      .add("rows", whole(t.rows))
      .add("header", truth(t.header))
      .add("line_ends", json::text(lineEndsName(t.lineEnds)))
      .add("separator", json::text(separatorName(t.separator)))
      .add("decimal_mark", json::text(t.decimalComma ? "comma" : "point"))
      .add("position_column", whole(t.positionColumn))
      .add("intensity_column", whole(t.intensityColumn))
      .add("position_name", json::text(t.positionName))
      .add("intensity_name", json::text(t.intensityName))
      .add("row_number_column", optional(t.rowNumberColumn, whole))
      .add("position_unit", json::text(positionUnitSymbol(t.unit)))
      .add("unit_from", json::text(unitSourceName(t.unitFrom)))
      .add("um_per_unit", number(t.umPerUnit))
      .add("spacing_tolerance", number(t.spacingTolerance))
      .text(1);
}

// The count comes from the facts and not from the length of the pixel list, so a reader must not
// take the list for all the saturated samples. Without a level the key is NONE, which means that
// saturation was not checked, whereas a count of 0 beside a level means that none was found.
std::string saturationFacts(const SaturationFacts& s) {
  json::Array first;
  for (const auto& pixel : s.first) {
    first.add(Object().add("column", whole(pixel.column)).add("row", whole(pixel.row)).inlineText());
  }
  return Object()
      .add("level", optional(s.level, number))
      .add("source", s.source == RangeTopSource::None ? json::NONE : json::text(topSourceName(s.source)))
      .add("file_top", optional(s.fileTop, number))
      .add("count", whole(s.count))
      .add("first", first.inlineText())
      .add("allowed", truth(s.allowed))
      .add("in_mode", whole(s.inMode))
      .add("outside_mode", whole(s.outsideMode))
      .text(1);
}

// Only the tails method has a shape to tell. A line through the tails gives method "tails" and
// model "line"; a dark frame gives "dark frame" for both.
std::string backgroundModel(const BackgroundFacts& b) {
  if (b.method != Background::Tails) return backgroundName(b.method);
  return b.shape == BackgroundShape::Line ? "line" : "constant";
}

// The tail medians are written whatever the method, since they can be known even when nothing was
// subtracted from them. An empty dark frame path means that no frame was used and becomes NONE.
std::string backgroundFacts(const BackgroundFacts& b) {
  return Object()
      .add("method", json::text(backgroundName(b.method)))
      .add("model", json::text(backgroundModel(b)))
      .add("dark_frame", b.darkFrame.empty() ? json::NONE : json::text(b.darkFrame.string()))
      .add("value", number(b.value))
      .add("left_median", optional(b.leftMedian, number))
      .add("right_median", optional(b.rightMedian, number))
      .add("left_level", optional(b.leftLevel, number))
      .add("right_level", optional(b.rightLevel, number))
      .add("slope_per_um", number(b.slopePerUm))
      .add("sides_differ", truth(b.sidesDiffer))
      .add("tail_samples", whole(b.tailSamples))
      .add("negatives_clipped", whole(b.negativesClipped))
      .text(1);
}

// a and b give the variance of a source sample, sigma^2 = a + b S, with S above the background: a
// = 4, b = 0.5 and S = 100 give 54, a sigma of about 7.35. run_a and run_b are the same pair for a
// sample of the run's profile. The depth is 2 because this object sits inside the noise object.
std::string noiseModel(const NoiseModel& m) {
  return Object()
      .add("method", json::text(m.method))
      .add("a", number(m.a))
      .add("b", number(m.b))
      .add("run_a", number(m.runA))
      .add("run_b", number(m.runB))
      .add("fit_samples", whole(m.fitSamples))
      .add("lines", whole(m.lines))
      .add("tail_ratio", number(m.tailRatio))
      .add("agrees", truth(m.agrees))
      .add("agreement_factor", number(m.agreementFactor))
      .text(2);
}

std::string numberList(const std::vector<double>& values) {
  json::Array list;
  for (const double v : values) list.add(number(v));
  return list.inlineText();
}

// The model and the sigma list are JSON already and are added as they are; passing them through
// json::text would turn them into quoted strings.
std::string noiseFacts(const NoiseFacts& n) {
  return Object()
      .add("one_line", number(n.oneLine))
      .add("averaged", number(n.averaged))
      .add("tail_pairs", whole(n.tailPairs))
      .add("model", noiseModel(n.model))
      .add("sample_sigma", numberList(n.sampleSigma))
      .text(1);
}

std::string tiltFacts(const TiltFacts& t) {
  return Object()
      .add("angle_deg", number(t.angleDeg))
      .add("sigma_deg", number(t.sigmaDeg))
      .add("corrected", truth(t.corrected))
      .add("limit_deg", number(t.limitDeg))
      .add("lines_used", whole(t.linesUsed))
      .text(1);
}

// The method is a plain string that averagingLine also compares with "mean", so its spelling
// matters beyond this record.
std::string averagingFacts(const AveragingFacts& a) {
  return Object().add("method", json::text(a.method)).add("replaced_pixels", whole(a.replacedPixels)).text(1);
}

std::string textList(const std::vector<std::string>& texts) {
  json::Array list;
  for (const std::string& t : texts) list.add(json::text(t));
  return list.inlineText();
}

// The sample numbers count along the line before cropping and binning; they are not indices into
// the run's samples.
std::string modeFacts(const ModeFacts& m) {
  return Object()
      .add("peak_sample", whole(m.peakSample))
      .add("peak_value", number(m.peakValue))
      .add("core_first", whole(m.coreFirst))
      .add("core_last", whole(m.coreLast))
      .add("extent_threshold", number(m.extentThreshold))
      .add("extent_first", whole(m.extentFirst))
      .add("extent_last", whole(m.extentLast))
      .text(1);
}

// offset_um takes the program's x to the measurement's position, u = x + offset. The reported
// offset is written even without a surface, although the console shows it only with one.
std::string positionFacts(const PositionFacts& p) {
  return Object()
      .add("pitch_um", number(p.pitch))
      .add("crop_first", whole(p.cropFirst))
      .add("crop_last", whole(p.cropLast))
      .add("margin", whole(p.margin))
      .add("bin_factor", whole(p.binFactor))
      .add("dx_um", number(p.dx))
      .add("offset_um", number(p.offset))
      .add("surface_um", optional(p.surface, number))
      .add("surface_guide", truth(p.surfaceGuide))
      .add("reported_offset_um", number(p.reportedOffset))
      .text(1);
}

// The array carries no names, so its order is the contract: a change of order in the run
// description would put values under the wrong keys here without any error. Start values and steps
// share this order.
std::string fitValues(const std::array<float, 4>& v) {
  return Object()
      .add("baseline", stored(v[0]))
      .add("index_difference", stored(v[1]))
      .add("distribution_length_um", stored(v[2]))
      .add("centre_um", stored(v[3]))
      .text(2);
}

std::string runFacts(const runfiles::RunDescription& d) {
  return Object()
      .add("samples", whole(d.npts))
      .add("dx_um", stored(d.dx))
      .add("lambda_um", stored(d.lambda))
      .add("n_sub", stored(d.nSub))
      .add("start", fitValues(d.start))
      .add("steps", fitValues(d.step))
      .text(1);
}

// s and increment appear twice, as the text the advisor worded and as the number, so that a script
// need not parse the text. prepareRun refuses a range whose nn1 is 0 before it asks for this
// record.
std::string adviceFacts(const advise::Advice& a) {
  return Object()
      .add("s", json::text(a.sText))
      .add("increment", json::text(a.incrementText))
      .add("s_value", stored(a.s))
      .add("increment_value", stored(a.increment))
      .add("grid_points", whole(a.gridPoints))
      .add("nn1", whole(a.range.nn1))
      .add("nn2", whole(a.range.nn2))
      .add("x1_um", stored(a.range.x1))
      .add("x2_um", stored(a.range.x2))
      .add("noise", number(a.smoothing.noise.value))
      .text(1);
}

}  // namespace

// The four optional parts are tested before they are dereferenced and become NONE when absent, so
// the set of top-level keys is the same for a table and an image. The closing newline ends the
// file's last line.
std::string prepareRecordJson(const PreparedLine& line, const runfiles::RunDescription& run,
                              const advise::Advice& advice) {
  const PrepareRecord& r = line.record;
  return Object()
             .add("format", json::text(runfiles::formatText(runfiles::PREPARE_FORMAT)))
             .add("source", json::text(r.source.string()))
             .add("source_kind", json::text(kindName(r.sourceFacts.kind)))
             .add("source_facts", sourceFacts(r.sourceFacts))
             .add("cut", r.cut ? cutFacts(*r.cut) : json::NONE)
             .add("table", r.table ? tableFacts(*r.table) : json::NONE)
             .add("tilt", r.tilt ? tiltFacts(*r.tilt) : json::NONE)
             .add("averaging", r.averaging ? averagingFacts(*r.averaging) : json::NONE)
             .add("saturation", saturationFacts(r.saturation))
             .add("background", backgroundFacts(r.background))
             .add("noise", noiseFacts(r.noise))
             .add("mode", modeFacts(r.mode))
             .add("positions", positionFacts(r.positions))
             .add("run", runFacts(run))
             .add("advice", adviceFacts(advice))
             .add("warnings", textList(r.warnings))
             .text(0) +
         "\n";
}

}  // namespace wgindex::prepare
