#pragma once
// The band of lines as read, kept whole: the robust average, the noise model
// and the tilt all need every line at every sample. Line j (from 0) is line
// firstLine + j of the frame; sample k runs along it, across the guide.
// Memory: 4 bytes a pixel, lines x samples (0.8 MB for 51 lines of 4096).

#include <cstdint>
#include <span>
#include <vector>

namespace wgindex::prepare {

struct BandPixels {
  int32_t lines = 0, samples = 0;
  std::vector<float> values;       // [j * samples + k], intensities after the dark frame
  std::vector<int64_t> saturated;  // indices j * samples + k, in the frame's reading order

  std::span<const float> line(int32_t j) const {
    return {values.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(samples),
            static_cast<std::size_t>(samples)};
  }
};

}  // namespace wgindex::prepare
