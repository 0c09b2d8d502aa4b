#pragma once
// The truth of a camera image that wgindex-synth wrote (truth.txt beside it):
// its "key value" lines, and its table of the pixels across the guide.
// Throws std::runtime_error when the file or a key is missing.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace wgindex::analyse::testing {

struct TruthPixel {
  int k = 0;
  double x = 0.0;      // um
  double index = 0.0;  // n(x)
  double light = 0.0;  // counts above the dark level, without noise
};

struct ImageTruth {
  std::map<std::string, std::string> values;
  std::vector<TruthPixel> pixels;

  double number(const std::string& key) const;
};

ImageTruth readImageTruth(const std::filesystem::path& file);

}  // namespace wgindex::analyse::testing
