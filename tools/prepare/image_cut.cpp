#include "tools/prepare/image_cut.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace wgindex::prepare {
namespace {

std::string lineName(CutLines lines) { return lines == CutLines::Columns ? "column" : "row"; }

// How many values lie at or above half-way from the smallest to the largest.
int32_t countAboveHalfway(const std::vector<double>& profile) {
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
  cut.modeHeightRows = countAboveHalfway(projections->rowSums);
  cut.modeWidthColumns = countAboveHalfway(projections->columnSums);
  if (!cut.linesFromOption) {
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

class BandAccumulator {
 public:
  BandAccumulator(std::size_t samples, const RangeTop& top, int32_t count) : top_(top) {
    line_.mean.assign(samples, 0.0);
    line_.pairSquares.assign(samples > 0 ? samples - 1 : 0, 0.0);
    line_.count = count;
    if (std::isfinite(top.level)) line_.saturation.level = top.level;  // else nothing is checked
    line_.saturation.source = top.source;
    line_.saturation.fileTop = top.fileTop;
  }

  void checkSaturation(double brightest, int32_t column, int32_t row) {
    if (brightest < top_.level) return;
    ++line_.saturation.count;
    if (line_.saturation.first.size() < MAX_SATURATED_SHOWN) line_.saturation.first.push_back({column, row});
  }

  BandLine& line() { return line_; }

  BandLine finish() {
    for (double& v : line_.mean) v /= line_.count;
    return std::move(line_);
  }

 private:
  RangeTop top_;
  BandLine line_;
};

// Lines are rows: each row of the band adds itself along x.
BandLine averageRows(Frame& frame, const CutFacts& cut, const RangeTop& top) {
  BandAccumulator band(static_cast<std::size_t>(frame.width()), top, cut.count);
  std::vector<double>& sum = band.line().mean;
  std::vector<double>& squares = band.line().pairSquares;
  for (int32_t y = cut.firstLine; y <= cut.lastLine; ++y) {
    const FrameRow row = frame.row(y);
    for (std::size_t x = 0; x < sum.size(); ++x) {
      sum[x] += row.intensity[x];
      band.checkSaturation(row.brightest[x], static_cast<int32_t>(x), y);
    }
    for (std::size_t x = 0; x + 1 < sum.size(); ++x) {
      const double d = double{row.intensity[x + 1]} - row.intensity[x];
      squares[x] += d * d;
    }
  }
  return band.finish();
}

// Lines are columns: each row adds the band's pixels to sample y.
BandLine averageColumns(Frame& frame, const CutFacts& cut, const RangeTop& top) {
  BandAccumulator band(static_cast<std::size_t>(frame.height()), top, cut.count);
  std::vector<double>& sum = band.line().mean;
  std::vector<double>& squares = band.line().pairSquares;
  const auto first = static_cast<std::size_t>(cut.firstLine), last = static_cast<std::size_t>(cut.lastLine);
  std::vector<float> previous(last - first + 1);
  for (int32_t y = 0; y < frame.height(); ++y) {
    const FrameRow row = frame.row(y);
    double rowSum = 0.0, rowSquares = 0.0;
    for (std::size_t x = first; x <= last; ++x) {
      rowSum += row.intensity[x];
      band.checkSaturation(row.brightest[x], static_cast<int32_t>(x), y);
      const double d = double{row.intensity[x]} - previous[x - first];
      rowSquares += d * d;
      previous[x - first] = row.intensity[x];
    }
    sum[static_cast<std::size_t>(y)] = rowSum;
    if (y > 0) squares[static_cast<std::size_t>(y - 1)] = rowSquares;
  }
  return band.finish();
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

BandLine averageBand(Frame& frame, const CutFacts& cut, const RangeTop& top) {
  return cut.lines == CutLines::Columns ? averageColumns(frame, cut, top) : averageRows(frame, cut, top);
}

}  // namespace wgindex::prepare
