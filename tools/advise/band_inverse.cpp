#include "tools/advise/band_inverse.hpp"

#include <algorithm>
#include <cstddef>

namespace wgindex::advise {
namespace {

// Upper band storage: element (i, j), i <= j <= i + kd, at row kd + i - j of
// column j.
class Band {
 public:
  Band(std::vector<double>& storage, int superdiagonals) : storage_(storage), kd_(superdiagonals) {}
  double& operator()(int i, int j) {
    if (i > j) std::swap(i, j);
    return storage_[static_cast<std::size_t>(kd_ + i - j + j * (kd_ + 1))];
  }

 private:
  std::vector<double>& storage_;
  int kd_;
};

}  // namespace

std::vector<double> inverseBand(const std::vector<double>& factor, int order, int superdiagonals) {
  std::vector<double> factorCopy = factor;
  std::vector<double> inverse(factor.size(), 0.0);
  Band u(factorCopy, superdiagonals);
  Band z(inverse, superdiagonals);
  for (int i = order - 1; i >= 0; --i) {
    const int edge = std::min(i + superdiagonals, order - 1);
    for (int j = edge; j >= i; --j) {
      double sum = 0.0;
      for (int k = i + 1; k <= edge; ++k) sum += u(i, k) * z(k, j);
      z(i, j) = ((i == j ? 1.0 / u(i, i) : 0.0) - sum) / u(i, i);
    }
  }
  return inverse;
}

}  // namespace wgindex::advise
