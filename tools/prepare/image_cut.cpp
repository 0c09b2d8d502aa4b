/*
 * Chooses the band of neighbouring rows or columns that cuts across the mode, and copies its
 * pixels out of the frame. projectFrame sums rows and columns in a first pass, chooseCut turns
 * those sums and the options into CutFacts, and readBand collects the band in a second pass, with
 * Frame::restart due between the two. The direction is settled before the band, because it decides
 * whether the frame's width or its height limits the lines. The band is stored line after line in
 * either direction, which framePixel relies on to find a pixel's place again.
 */
#include "tools/prepare/image_cut.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace wgindex::prepare {
namespace {

std::string lineName(CutLines lines) { return lines == CutLines::Columns ? "column" : "row"; }

// How many values lie at or above half-way from the smallest to the largest.
int32_t countAboveHalfway(const std::vector<double>& profile) {
  // Measuring from the smallest value keeps an even background from counting: 10, 12, 30, 28, 10
  // has its half-way at 20 and gives 2. A flat profile counts in full, and an empty one must not
  // come here, since both iterators are dereferenced.
  const auto [low, high] = std::minmax_element(profile.begin(), profile.end());
  const double halfway = *low + 0.5 * (*high - *low);
  return static_cast<int32_t>(std::count_if(profile.begin(), profile.end(), [&](double v) { return v >= halfway; }));
}

// The mode's narrow extent is across the guide; the cut follows it.
void chooseLines(const Projections* projections, const PrepareOptions& options, CutFacts& cut) {
  if (options.cut != CutLines::Automatic) {
    cut.lines = options.cut;
    cut.linesFromOption = true;
  }
  if (projections == nullptr) return;
  // The extents are recorded even where the option has fixed the direction.
  cut.modeHeightRows = countAboveHalfway(projections->rowSums);
  cut.modeWidthColumns = countAboveHalfway(projections->columnSums);
  if (!cut.linesFromOption) {
    // A mode 8 rows high and 60 columns wide is cut along columns; equal extents fall to rows.
    cut.lines = *cut.modeHeightRows < *cut.modeWidthColumns ? CutLines::Columns : CutLines::Rows;
  }
}

int32_t firstOfBand(int32_t middle, int32_t count) { return middle - (count - 1) / 2; }

bool bandFits(int32_t middle, int32_t count, int32_t lines) {
  return firstOfBand(middle, count) >= 0 && firstOfBand(middle, count) + count - 1 <= lines - 1;
}

// The band of `count` lines that holds the most light, by a running sum.
int32_t brightestBand(const std::vector<double>& lineSums, int32_t count) {
  double sum = 0.0;
  for (int32_t k = 0; k < count; ++k) sum += lineSums[static_cast<std::size_t>(k)];
  double best = sum;
  int32_t bestFirst = 0;
  for (int32_t first = 1; first + count - 1 < static_cast<int32_t>(lineSums.size()); ++first) {
    sum += lineSums[static_cast<std::size_t>(first + count - 1)] - lineSums[static_cast<std::size_t>(first - 1)];
    if (sum > best) {
      best = sum;
      bestFirst = first;
    }
  }
  return bestFirst;
}

// Without a line option the projections are dereferenced, so they may be null only when the line
// is given.
void chooseBand(const Projections* projections, int32_t lines, const PrepareOptions& options, CutFacts& cut) {
  const std::string name = lineName(cut.lines);
  const std::string frame = " (" + name + "s 0 to " + std::to_string(lines - 1) + ")";
  if (options.bandLines && (*options.bandLines < 1 || *options.bandLines > lines)) {
    throw UsageError("the band must hold 1 to " + std::to_string(lines) + " " + name + "s, not " +
                     std::to_string(*options.bandLines));
  }
  cut.countFromOption = options.bandLines.has_value();
  cut.count = options.bandLines.value_or(std::min(DEFAULT_BAND_LINES, lines));
  if (!options.line) {
    const std::vector<double>& lineSums = cut.lines == CutLines::Columns ? projections->columnSums : projections->rowSums;
    cut.firstLine = brightestBand(lineSums, cut.count);
    // This is the band's middle by the same rounding as firstOfBand, not necessarily its brightest
    // line.
    cut.peakLine = cut.firstLine + (cut.count - 1) / 2;
  } else {
    cut.peakLine = *options.line;
    cut.peakLineFromOption = true;
    if (cut.peakLine < 0 || cut.peakLine >= lines) {
      throw UsageError(name + " " + std::to_string(cut.peakLine) + " is outside the frame" + frame);
    }
    if (!cut.countFromOption) {
      while (cut.count > 1 && !bandFits(cut.peakLine, cut.count, lines)) --cut.count;
    } else if (!bandFits(cut.peakLine, cut.count, lines)) {
      throw InputError(options.source.string() + ": a band of " + std::to_string(cut.count) + " " + name +
                       "s around " + name + " " + std::to_string(cut.peakLine) + " reaches beyond the frame" + frame);
    }
    cut.firstLine = firstOfBand(cut.peakLine, cut.count);
  }
  cut.lastLine = cut.firstLine + cut.count - 1;
}

BandPixels emptyBand(int32_t lines, int32_t samples) {
  BandPixels band;
  band.lines = lines;
  band.samples = samples;
  // Each factor is widened before the product, which could overflow 32 bits.
  band.values.resize(static_cast<std::size_t>(lines) * static_cast<std::size_t>(samples));
  return band;
}

// Lines are rows: row firstLine + j is line j.
BandPixels readRows(Frame& frame, const CutFacts& cut, const RangeTop& top) {
  BandPixels band = emptyBand(cut.count, frame.width());
  for (int32_t j = 0; j < cut.count; ++j) {
    const FrameRow row = frame.row(cut.firstLine + j);
    const int64_t start = static_cast<int64_t>(j) * band.samples;
    for (std::size_t x = 0; x < row.intensity.size(); ++x) {
      band.values[static_cast<std::size_t>(start) + x] = row.intensity[x];
      // Saturation is judged on the stored channel, since a dark frame's subtraction would lower a
      // full pixel's intensity below the top.
      if (row.brightest[x] >= top.level) band.saturated.push_back(start + static_cast<int64_t>(x));
    }
  }
  return band;
}

// Lines are columns: row y gives every line its sample y.
BandPixels readColumns(Frame& frame, const CutFacts& cut, const RangeTop& top) {
  BandPixels band = emptyBand(cut.count, frame.height());
  const auto first = static_cast<std::size_t>(cut.firstLine);
  for (int32_t y = 0; y < frame.height(); ++y) {
    const FrameRow row = frame.row(y);
    for (int32_t j = 0; j < cut.count; ++j) {
      const int64_t at = static_cast<int64_t>(j) * band.samples + y;
      band.values[static_cast<std::size_t>(at)] = row.intensity[first + static_cast<std::size_t>(j)];
      if (row.brightest[first + static_cast<std::size_t>(j)] >= top.level) band.saturated.push_back(at);
    }
  }
  return band;
}

}  // namespace

Projections projectFrame(Frame& frame) {
  Projections p;
  p.rowSums.assign(static_cast<std::size_t>(frame.height()), 0.0);
  p.columnSums.assign(static_cast<std::size_t>(frame.width()), 0.0);
  for (int32_t y = 0; y < frame.height(); ++y) {
    const FrameRow row = frame.row(y);
    double sum = 0.0;
    for (std::size_t x = 0; x < p.columnSums.size(); ++x) {
      sum += row.intensity[x];
      p.columnSums[x] += row.intensity[x];
    }
    p.rowSums[static_cast<std::size_t>(y)] = sum;
  }
  return p;
}

CutFacts chooseCut(const Projections* projections, int32_t width, int32_t height, const PrepareOptions& options) {
  CutFacts cut;
  chooseLines(projections, options, cut);
  chooseBand(projections, cut.lines == CutLines::Columns ? width : height, options, cut);
  return cut;
}

BandPixels readBand(Frame& frame, const CutFacts& cut, const RangeTop& top) {
  return cut.lines == CutLines::Columns ? readColumns(frame, cut, top) : readRows(frame, cut, top);
}

SaturatedPixel framePixel(const CutFacts& cut, const BandPixels& band, int64_t index) {
  const auto line = static_cast<int32_t>(index / band.samples) + cut.firstLine;
  const auto sample = static_cast<int32_t>(index % band.samples);
  return cut.lines == CutLines::Columns ? SaturatedPixel{line, sample} : SaturatedPixel{sample, line};
}

}  // namespace wgindex::prepare
