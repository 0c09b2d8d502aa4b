/*
 * Takes the median of each far tail and subtracts nothing itself: the result is a line through
 * both medians or one pooled level.
 */
#include "tools/prepare/tail_background.hpp"

#include "tools/prepare/robust_statistics.hpp"

namespace wgindex::prepare {

BackgroundFit fitBackground(const std::vector<double>& line, const LineTails& tails, BackgroundShape shape) {
  BackgroundFit fit;
  std::vector<double> left = samplesOf(line, tails.left), right = samplesOf(line, tails.right);
  if (!left.empty()) fit.leftMedian = median(left);
  if (!right.empty()) fit.rightMedian = median(right);
  // The line branch dereferences both medians, and a side without samples has none.
  const bool bothSides = tails.left.length() >= MIN_SIDE_SAMPLES && tails.right.length() >= MIN_SIDE_SAMPLES;
  if (shape == BackgroundShape::Line && bothSides) {
    fit.shape = BackgroundShape::Line;
    fit.slope = (*fit.rightMedian - *fit.leftMedian) / (tails.right.middle() - tails.left.middle());
    // Medians 10 and 30 at middles 5 and 45 give slope 0.5 and level 7.5.
    fit.level = *fit.leftMedian - fit.slope * tails.left.middle();
    return fit;
  }
  // Pooled, so the longer tail weighs more.
  left.insert(left.end(), right.begin(), right.end());
  fit.level = median(std::move(left));
  return fit;
}

}  // namespace wgindex::prepare
