#include "tools/prepare/prepare_record_json.hpp"

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "runfiles/value_text.hpp"
#include "tools/prepare/line_table.hpp"

namespace wgindex::prepare {
namespace {

// A JSON value's text.
std::string number(double v) {
  if (!std::isfinite(v)) return "null";
  char text[40];
  std::snprintf(text, sizeof text, "%.12g", v);
  return text;
}

// A 32-bit value as a run file holds it: the shortest text that reads back as it.
std::string stored(float v) { return std::isfinite(v) ? runfiles::floatText(v) : "null"; }

std::string whole(int64_t v) { return std::to_string(v); }
std::string truth(bool v) { return v ? "true" : "false"; }

std::string quoted(const std::string& s) {
  std::string text = "\"";
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      text += escape;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text + "\"";
}

template <class T, class Text>
std::string optional(const std::optional<T>& v, const Text& text) {
  return v ? text(*v) : "null";
}

// An object's members, written one a line at a depth.
class Object {
 public:
  Object& add(const std::string& key, std::string value) {
    members_.emplace_back(key, std::move(value));
    return *this;
  }
  std::string text(int depth) const {
    const std::string inner(static_cast<std::size_t>(2 * (depth + 1)), ' ');
    std::string t = "{\n";
    for (std::size_t i = 0; i < members_.size(); ++i) {
      t += inner + quoted(members_[i].first) + ": " + members_[i].second + (i + 1 < members_.size() ? ",\n" : "\n");
    }
    return t + std::string(static_cast<std::size_t>(2 * depth), ' ') + "}";
  }

 private:
  std::vector<std::pair<std::string, std::string>> members_;
};

std::string kindName(SourceKind k) {
  switch (k) {
    case SourceKind::Tiff: return "tiff";
    case SourceKind::Png: return "png";
    case SourceKind::Table: break;
  }
  return "table";
}

std::string luminanceName(Luminance l) { return l == Luminance::Rec601 ? "rec601" : l == Luminance::Rec709 ? "rec709" : "none"; }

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

std::string sourceFacts(const SourceFacts& f) {
  const bool image = f.kind != SourceKind::Table;
  return Object()
      .add("width", whole(f.width))
      .add("height", whole(f.height))
      .add("bits_per_sample", whole(f.bitsPerSample))
      .add("sample_format", image ? quoted(f.floatingPoint ? "floating point" : "unsigned integer") : "null")
      .add("colour", quoted(f.colour))
      .add("luminance", optional(f.luminance, [](Luminance l) { return quoted(luminanceName(l)); }))
      .add("alpha_ignored", truth(f.alphaIgnored))
      .add("whole_image_read", truth(f.wholeImageRead))
      .add("page", image ? whole(f.page) : "null")
      .add("pages", image ? whole(f.pages) : "null")
      .add("page_from_option", truth(f.pageFromOption))
      .text(1);
}

std::string cutFacts(const CutFacts& c) {
  return Object()
      .add("lines", quoted(c.lines == CutLines::Columns ? "columns" : "rows"))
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

std::string tableFacts(const TableFacts& t) {
  return Object()
      .add("rows", whole(t.rows))
      .add("header", truth(t.header))
      .add("line_ends", quoted(lineEndsName(t.lineEnds)))
      .add("separator", quoted(separatorName(t.separator)))
      .add("decimal_mark", quoted(t.decimalComma ? "comma" : "point"))
      .add("position_column", whole(t.positionColumn))
      .add("intensity_column", whole(t.intensityColumn))
      .add("position_name", quoted(t.positionName))
      .add("intensity_name", quoted(t.intensityName))
      .add("row_number_column", optional(t.rowNumberColumn, whole))
      .add("position_unit", quoted(positionUnitSymbol(t.unit)))
      .add("unit_from", quoted(unitSourceName(t.unitFrom)))
      .add("um_per_unit", number(t.umPerUnit))
      .add("spacing_tolerance", number(t.spacingTolerance))
      .text(1);
}

std::string saturationFacts(const SaturationFacts& s) {
  std::string first = "[";
  for (std::size_t i = 0; i < s.first.size(); ++i) {
    first += (i == 0 ? "" : ", ") + std::string("{\"column\": ") + whole(s.first[i].column) +
             ", \"row\": " + whole(s.first[i].row) + "}";
  }
  first += "]";
  return Object()
      .add("level", optional(s.level, number))
      .add("source", s.source == RangeTopSource::None ? "null" : quoted(topSourceName(s.source)))
      .add("file_top", optional(s.fileTop, number))
      .add("count", whole(s.count))
      .add("first", first)
      .add("allowed", truth(s.allowed))
      .add("in_mode", whole(s.inMode))
      .add("outside_mode", whole(s.outsideMode))
      .text(1);
}

std::string backgroundModel(const BackgroundFacts& b) {
  if (b.method != Background::Tails) return backgroundName(b.method);
  return b.shape == BackgroundShape::Line ? "line" : "constant";
}

std::string backgroundFacts(const BackgroundFacts& b) {
  return Object()
      .add("method", quoted(backgroundName(b.method)))
      .add("model", quoted(backgroundModel(b)))
      .add("dark_frame", b.darkFrame.empty() ? "null" : quoted(b.darkFrame.string()))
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

std::string noiseModel(const NoiseModel& m) {
  return Object()
      .add("method", quoted(m.method))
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
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : ", ") + number(values[i]);
  return text + "]";
}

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

std::string averagingFacts(const AveragingFacts& a) {
  return Object().add("method", quoted(a.method)).add("replaced_pixels", whole(a.replacedPixels)).text(1);
}

std::string textList(const std::vector<std::string>& texts) {
  std::string list = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) list += (i == 0 ? "" : ", ") + quoted(texts[i]);
  return list + "]";
}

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

std::string adviceFacts(const advise::Advice& a) {
  return Object()
      .add("s", quoted(a.sText))
      .add("increment", quoted(a.incrementText))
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

std::string prepareRecordJson(const PreparedLine& line, const runfiles::RunDescription& run,
                              const advise::Advice& advice) {
  const PrepareRecord& r = line.record;
  return Object()
             .add("source", quoted(r.source.string()))
             .add("source_kind", quoted(kindName(r.sourceFacts.kind)))
             .add("source_facts", sourceFacts(r.sourceFacts))
             .add("cut", r.cut ? cutFacts(*r.cut) : "null")
             .add("table", r.table ? tableFacts(*r.table) : "null")
             .add("tilt", r.tilt ? tiltFacts(*r.tilt) : "null")
             .add("averaging", r.averaging ? averagingFacts(*r.averaging) : "null")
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
