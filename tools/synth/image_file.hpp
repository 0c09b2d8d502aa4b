#pragma once
// A grayscale camera frame written to a file, row by row, as a camera's
// software writes it: a TIFF through libtiff (uncompressed strips, min-is-black)
// or a PNG through libpng (not interlaced, big-endian 16-bit samples as PNG
// stores them). The format is told by the file's suffix: .tif or .tiff, .png
// (case ignored).
//
// imageFormatOf throws UsageError for any other suffix. openGrayImage starts
// the file beside it, as tools/common/output_file.hpp's ReplacingFile does;
// writeRow takes the rows in order, `width` samples of `bits` (8 or 16) each;
// finish writes the end of the file, closes it and renames it into place.
// Every step throws OutputError naming the file, with the library's or the
// system's words, when the file cannot be written, and finish checks the
// close. A writer destroyed before finish removes what it wrote, and the file
// keeps what it held. Ctrl-C, SIGTERM and SIGHUP wait while a writer lives
// (tools/common/interruption.hpp).
//
// Where wgindex-synth is built without libtiff or libpng, openGrayImage throws
// UsageError saying so.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace wgindex::synth {

enum class ImageFormat { Tiff, Png };

ImageFormat imageFormatOf(const std::filesystem::path& file);

class GrayImageWriter {
 public:
  virtual ~GrayImageWriter() = default;
  GrayImageWriter(const GrayImageWriter&) = delete;
  GrayImageWriter& operator=(const GrayImageWriter&) = delete;

  virtual void writeRow(std::span<const uint16_t> row) = 0;
  virtual void finish() = 0;

 protected:
  GrayImageWriter() = default;
};

std::unique_ptr<GrayImageWriter> openGrayImage(const std::filesystem::path& file, int32_t width, int32_t height,
                                               int32_t bits, ImageFormat format);

}  // namespace wgindex::synth
