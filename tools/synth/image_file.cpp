// Camera frames through libtiff and libpng.
//
// Both libraries' errors come back as tools/common's
// image_library_messages.hpp says.

#include <fcntl.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/common/image_library_messages.hpp"
#include "tools/common/output_file.hpp"
#include "tools/synth/image_file.hpp"
#include "tools/synth/run_files.hpp"

namespace wgindex::synth {
namespace {

// libtiff gathers this many rows into a strip and the last strip takes the remainder, so 40 rows
// make strips of 16, 16 and 8.
constexpr uint32_t ROWS_PER_STRIP = 16;

using tools::LibraryMessage;

// Packs one row at a time into a byte buffer and hands it to libtiff as a scanline. The rows go to
// the replacement file, which is committed only in finish, once the TIFF handle is closed.
class TiffWriter final : public GrayImageWriter {
 public:
  TiffWriter(const std::filesystem::path& file, int32_t width, int32_t height, int32_t bits)
      : file_(file), replacing_(file, file.string()), width_(width), bits_(bits) {
    // libtiff closes its descriptor without a word on failure: it gets a
    // duplicate, and the close of the last one, the replacement's, is
    // checked at its commit.
    const int duplicate = ::fcntl(replacing_.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) fail(std::string("cannot be created: ") + std::strerror(errno));
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // libtiff reports errors into message_ through this address, so message_ has to live as long
    // as the handle does; fail adds its text to the exception.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tools::keepTiffError, &message_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tools::dropTiffWarning, nullptr);
    tiff_ = TIFFFdOpenExt(duplicate, file.c_str(), "w", options);
    TIFFOpenOptionsFree(options);
    // When the open fails, libtiff leaves the descriptor to its caller, so the duplicate is closed
    // here. After a successful open TIFFClose closes it.
    if (tiff_ == nullptr) {
      ::close(duplicate);
      fail("cannot be created");
    }
    // The layout has to be complete before the first scanline, since libtiff fixes it when writing
    // begins. The chain stops at the first tag refused.
    const bool set = TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) == 1 &&
                     TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) == 1 &&
                     TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits)) == 1 &&
                     TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1)) == 1 &&
                     TIFFSetField(tiff_, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(SAMPLEFORMAT_UINT)) == 1 &&
                     TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_MINISBLACK)) == 1 &&
                     TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG)) == 1 &&
                     TIFFSetField(tiff_, TIFFTAG_COMPRESSION, static_cast<uint16_t>(COMPRESSION_NONE)) == 1 &&
                     TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, ROWS_PER_STRIP) == 1;
    if (!set) fail("its layout cannot be written");
    // Holds one row: 1000 samples take 1000 bytes at 8 bits and 2000 at 16.
    packed_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(bits / 8));
  }

  // Closes the handle if finish has not. This body runs before the members are destroyed, so
  // libtiff lets go of its duplicate before replacing_ goes.
  ~TiffWriter() override {
    if (tiff_ != nullptr) TIFFClose(tiff_);
  }

  void writeRow(std::span<const uint16_t> row) override {
    for (std::size_t i = 0; i < static_cast<std::size_t>(width_); ++i) {
      if (bits_ == 8) {
        // The cast keeps the low byte, so the caller must hold 8-bit samples within 255: 300 would
        // be stored as 44.
        packed_[i] = static_cast<uint8_t>(row[i]);
      } else {
        std::memcpy(&packed_[2 * i], &row[i], 2);  // libtiff writes the machine's byte order
      }
    }
    // row_ starts at 0 and advances with each call, so the order of the calls alone decides where
    // a row lands.
    if (TIFFWriteScanline(tiff_, packed_.data(), static_cast<uint32_t>(row_++), 0) != 1) fail("a row cannot be written");
  }

  // TIFFClose returns no status, so the flush before it is what reveals a failed write. The member
  // is cleared before the close to keep the destructor from closing the handle again, and a failed
  // flush throws only after the handle is released, leaving the replacement uncommitted.
  void finish() override {
    const bool flushed = TIFFFlush(tiff_) == 1;
    TIFF* tiff = tiff_;
    tiff_ = nullptr;
    TIFFClose(tiff);
    if (!flushed) fail("cannot be written to its end");
    replacing_.commit();
  }

 private:
  // An empty text means that the library reported nothing, as when fcntl fails before libtiff is
  // involved; the reason in brackets is then left out.
  [[noreturn]] void fail(const std::string& what) const {
    const std::string why = message_.text[0] != '\0' ? " (libtiff: " + std::string(message_.text) + ")" : "";
    throw OutputError("cannot write " + file_.string() + ": " + what + why);
  }

  std::filesystem::path file_;
  tools::ReplacingFile replacing_;
  int32_t width_;
  int32_t bits_;
  int32_t row_ = 0;
  LibraryMessage message_;
  TIFF* tiff_ = nullptr;
  std::vector<uint8_t> packed_;
};

// Follows the same scheme with a stdio stream between libpng and the replacement file. The calls
// that write run inside pngGuarded, and its false result becomes an OutputError.
class PngWriter final : public GrayImageWriter {
 public:
  PngWriter(const std::filesystem::path& file, int32_t width, int32_t height, int32_t bits)
      : file_(file), replacing_(file, file.string()) {
    // The stream has a duplicate of the replacement's descriptor, whose own
    // close is checked at its commit.
    const int duplicate = ::fcntl(replacing_.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (duplicate >= 0) stream_ = ::fdopen(duplicate, "wb");
    if (stream_ == nullptr) {
      // The close below may change errno, so the reason is saved first.
      const int failure = errno;
      if (duplicate >= 0) ::close(duplicate);
      fail(std::string("cannot be created: ") + std::strerror(failure));
    }
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message_, tools::keepPngError, tools::dropPngWarning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (png_ == nullptr || info_ == nullptr) fail("libpng cannot start");
    png_structp png = png_;
    png_infop info = info_;
    std::FILE* stream = stream_;
    if (!tools::pngGuarded(png, [&] {
          png_init_io(png, stream);
          png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bits,
                       PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
          png_write_info(png, info);
          // libpng takes 16-bit rows big-endian, as PNG stores them.
          if (bits == 16 && std::endian::native == std::endian::little) png_set_swap(png);
        })) {
      fail("its layout cannot be written");
    }
    packed_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(bits / 8));
    bits_ = bits;
  }

  ~PngWriter() override {
    // libpng does not own a stream given through png_init_io, so destroying its structures leaves
    // the stream to be closed separately. info_ is still null if creating it failed.
    if (png_ != nullptr) png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
    if (stream_ != nullptr) std::fclose(stream_);
  }

  void writeRow(std::span<const uint16_t> row) override {
    // The width is recovered from the buffer: 2000 bytes at 16 bits are 1000 samples. The row must
    // hold at least that many.
    for (std::size_t i = 0; i < packed_.size() / static_cast<std::size_t>(bits_ / 8); ++i) {
      if (bits_ == 8) {
        packed_[i] = static_cast<png_byte>(row[i]);
      } else {
        // Samples are copied in the machine's byte order; the swap set in the constructor makes
        // libpng turn them where needed.
        std::memcpy(&packed_[2 * i], &row[i], 2);
      }
    }
    png_structp png = png_;
    png_bytep data = packed_.data();
    if (!tools::pngGuarded(png, [&] { png_write_row(png, data); })) fail("a row cannot be written");
  }

  void finish() override {
    png_structp png = png_;
    png_infop info = info_;
    if (!tools::pngGuarded(png, [&] { png_write_end(png, info); })) fail("cannot be written to its end");
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (std::ferror(stream) != 0 || std::fclose(stream) != 0) fail(std::string("cannot be closed: ") + std::strerror(errno));
    // By now fclose has pushed stdio's buffered bytes to the descriptor, so the commit covers the
    // whole image.
    replacing_.commit();
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    const std::string why = message_.text[0] != '\0' ? " (libpng: " + std::string(message_.text) + ")" : "";
    throw OutputError("cannot write " + file_.string() + ": " + what + why);
  }

  std::filesystem::path file_;
  tools::ReplacingFile replacing_;
  LibraryMessage message_;
  std::FILE* stream_ = nullptr;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  int32_t bits_ = 8;
  std::vector<png_byte> packed_;
};

}  // namespace

std::unique_ptr<GrayImageWriter> openGrayImage(const std::filesystem::path& file, int32_t width, int32_t height,
                                               int32_t bits, ImageFormat format) {
  // Construction already creates the replacement file and sets the layout, so an OutputError can
  // come from here, before a row is written.
  if (format == ImageFormat::Tiff) return std::make_unique<TiffWriter>(file, width, height, bits);
  return std::make_unique<PngWriter>(file, width, height, bits);
}

}  // namespace wgindex::synth
