// PNG rows through libpng; its errors come back as tools/common's
// image_library_messages.hpp says.

#include <png.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/image_library_messages.hpp"
#include "tools/prepare/image_reader.hpp"

namespace wgindex::prepare {
namespace {

// The open file and libpng's structures, released however the reader ends.
struct PngHandles {
  PngHandles() = default;
  // A copy would destroy the same libpng structures and close the same stream a second time.
  PngHandles(const PngHandles&) = delete;
  PngHandles& operator=(const PngHandles&) = delete;
  ~PngHandles() {
    // libpng's structures go before the stream they read from. info is still null if its own
    // creation failed, and then png alone is destroyed.
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (stream != nullptr) std::fclose(stream);
  }
  std::FILE* stream = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

// Decodes in one of three ways, settled in the constructor: an interlaced frame is held whole at
// once; a plain one is decoded as rows are asked for, into a buffer of the whole frame if the
// caller wants rows kept and they fit, else into a single row's buffer that the next row
// overwrites. In the last case rows must be asked for in rising order.
class PngReader final : public ImageReader {
 public:
  PngReader(const std::filesystem::path& file, bool keepRows, int32_t page) : file_(file) {
    open();
    checkPage(file_, page, 1);
    readLayout();
    // Needs readLayout first, since rowBytes_ counts a row after libpng's conversions. The product
    // is taken in 64 bits so that a large frame cannot overflow before it is compared with the
    // limit.
    const int64_t frameBytes = static_cast<int64_t>(rowBytes_) * layout_.height;
    if (layout_.wholeImage) {
      readWhole(frameBytes);
      return;
    }
    // A plain frame too large to keep is no error: it falls back to one row's buffer, and
    // revisitsRows tells the caller so.
    keepsRows_ = keepRows && frameBytes <= MAX_BUFFER_BYTES;
    stored_.resize(keepsRows_ ? static_cast<std::size_t>(frameBytes) : rowBytes_);
  }

  bool revisitsRows() const override { return layout_.wholeImage || keepsRows_; }

  std::span<const double> row(int32_t y) override {
    // With one row's buffer, asking for row 5 decodes rows 0 to 5 and leaves nextRow_ at 6, so
    // even row 5 is refused after that. This is a logic_error and not an InputError because the
    // caller is at fault, not the file.
    if (!revisitsRows() && y < nextRow_) throw std::logic_error("a PNG row was asked for again");
    if (!layout_.wholeImage) decodeThrough(y);
    widen(stored_.data() + (revisitsRows() ? static_cast<std::size_t>(y) * rowBytes_ : 0));
    // The span views samples_, which the next call of row overwrites.
    return samples_;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw InputError(file_.string() + ": " + what); }

  [[noreturn]] void failInLibpng(const std::string& what) const {
    fail(what + "; the file is truncated or corrupt (libpng: " + std::string(message_.text) + ")");
  }

  void open() {
    handles_.stream = std::fopen(file_.c_str(), "rb");
    if (handles_.stream == nullptr) fail(std::string("cannot open: ") + std::strerror(errno));
    handles_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message_, tools::keepPngError, tools::dropPngWarning);
    if (handles_.png != nullptr) handles_.info = png_create_info_struct(handles_.png);
    if (handles_.png == nullptr || handles_.info == nullptr) fail("libpng cannot start");
    // Set before png_read_info, so that libpng itself turns down a header with a larger side.
    png_set_user_limits(handles_.png, MAX_FRAME_SIDE, MAX_FRAME_SIDE);
    if (!tools::pngGuarded(handles_.png, [&] {
          png_init_io(handles_.png, handles_.stream);
          png_read_info(handles_.png, handles_.info);
        })) {
      failInLibpng("not a readable PNG");
    }
  }

  void readLayout() {
    const png_uint_32 width = png_get_image_width(handles_.png, handles_.info);
    const png_uint_32 height = png_get_image_height(handles_.png, handles_.info);
    checkFrameSize(file_, width, height);
    layout_.width = static_cast<int32_t>(width);
    layout_.height = static_cast<int32_t>(height);
    const int bits = png_get_bit_depth(handles_.png, handles_.info);
    const int type = png_get_color_type(handles_.png, handles_.info);
    readColour(type, bits);
    // Comes before png_read_update_info, while png_get_rowbytes still gives the stored row's size,
    // and before a buffer is sized from the header's figures.
    checkClaim();
    readSignificantBits(type);
    // PNG stores 16-bit samples high byte first; swapped here on a little-endian machine, they can
    // be copied straight into a uint16_t by widen.
    if (layout_.bitsPerSample == 16 && std::endian::native == std::endian::little) png_set_swap(handles_.png);
    layout_.wholeImage = png_get_interlace_type(handles_.png, handles_.info) != PNG_INTERLACE_NONE;
    if (layout_.wholeImage) png_set_interlace_handling(handles_.png);
    // The conversions asked for above enter info here, so channels and row bytes must be read
    // after this call. A palette image then has 3 channels, or 4 with transparency.
    if (!tools::pngGuarded(handles_.png, [&] { png_read_update_info(handles_.png, handles_.info); })) failInLibpng("the image's layout cannot be read");
    layout_.channels = png_get_channels(handles_.png, handles_.info);
    layout_.alpha = layout_.channels == 2 || layout_.channels == 4;  // a palette's transparency becomes alpha
    rowBytes_ = png_get_rowbytes(handles_.png, handles_.info);
    const std::size_t bytesPerSample = static_cast<std::size_t>(layout_.bitsPerSample / 8);
    // widen takes samples_.size() samples from a row of rowBytes_ bytes, so the two must agree.
    // For a palette image 100 pixels wide with transparency both sides are 100 * 4 * 1 = 400.
    if (rowBytes_ != width * static_cast<std::size_t>(layout_.channels) * bytesPerSample) {
      fail("the rows' size does not match the image's layout");
    }
    samples_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(layout_.channels));
  }

  void readColour(int type, int bits) {
    switch (type) {
      case PNG_COLOR_TYPE_PALETTE:
        // Every palette depth becomes 8-bit RGB, or RGBA with a transparency chunk.
        png_set_palette_to_rgb(handles_.png);
        layout_.colour = Colour::Palette;
        layout_.bitsPerSample = 8;
        return;
      case PNG_COLOR_TYPE_GRAY: layout_.colour = Colour::Gray; break;
      case PNG_COLOR_TYPE_GRAY_ALPHA: layout_.colour = Colour::GrayAlpha; break;
      case PNG_COLOR_TYPE_RGB: layout_.colour = Colour::Rgb; break;
      case PNG_COLOR_TYPE_RGB_ALPHA: layout_.colour = Colour::Rgba; break;
      default: fail("PNG colour type " + std::to_string(type) + " is not read");
    }
    // Palette images have returned by now, so their indices of 1, 2 or 4 bits are accepted, while
    // gray samples of those depths are refused here.
    if (bits != 8 && bits != 16) fail(std::to_string(bits) + "-bit samples are not read; give 8 or 16 bits");
    layout_.bitsPerSample = bits;
  }

  // The image data is one deflate stream of every row, each after its filter
  // byte, split over the file's IDAT chunks: the rows the header claims must
  // come from fewer bytes than the whole file at deflate's largest expansion.
  void checkClaim() const {
    const png_uint_32 height = png_get_image_height(handles_.png, handles_.info);
    // The added 1 is the filter byte: 1000 x 1000 pixels of 16-bit gray make 1000 * (2000 + 1) =
    // 2001000 bytes.
    const int64_t stream = int64_t{height} * (static_cast<int64_t>(png_get_rowbytes(handles_.png, handles_.info)) + 1);
    const int64_t size = fileBytes(file_);
    if (stream <= size * DEFLATE_LARGEST_EXPANSION) return;
    fail("its header claims " + std::to_string(layout_.width) + " x " + std::to_string(layout_.height) + " pixels of " +
         std::to_string(png_get_bit_depth(handles_.png, handles_.info)) + " bits (" +
         std::to_string(stream) + " bytes of rows), more than its " + std::to_string(size) +
         " bytes can hold (deflate gives at most " + std::to_string(DEFLATE_LARGEST_EXPANSION) +
         " bytes for each); the file is truncated or corrupt");
  }

  // sBIT: how many of the stored bits the source really had, e.g. 12 for a
  // camera's 16-bit file. For colour the brightest channel's count.
  void readSignificantBits(int type) {
    png_color_8p significant = nullptr;
    if (png_get_sBIT(handles_.png, handles_.info, &significant) == 0 || significant == nullptr) return;
    const bool gray = (type & PNG_COLOR_MASK_COLOR) == 0;
    const int bits = gray ? significant->gray : std::max({significant->red, significant->green, significant->blue});
    if (bits < 1 || bits > layout_.bitsPerSample) return;  // libpng accepts no such chunk; kept out all the same
    // 12 significant bits give a top of 4095, in place of the 65535 that 16-bit storage would
    // suggest.
    layout_.statedTop = static_cast<double>((1u << bits) - 1u);
    layout_.statedBy = RangeTopSource::SignificantBitsChunk;
  }

  // Rows are decoded in order; kept rows stay where they are, others share one buffer.
  void decodeThrough(int32_t y) {
    // Rows that are skipped over are decoded too, since libpng delivers them in file order. For a
    // kept row asked for again, y lies before nextRow_ and nothing is decoded.
    for (; nextRow_ <= y; ++nextRow_) {
      png_bytep into = stored_.data() + (keepsRows_ ? static_cast<std::size_t>(nextRow_) * rowBytes_ : 0);
      if (!tools::pngGuarded(handles_.png, [&] { png_read_row(handles_.png, into, nullptr); })) {
        failInLibpng("row " + std::to_string(nextRow_) + " cannot be read");
      }
    }
  }

  // Interlaced rows arrive in passes over the whole frame, so it is held whole.
  void readWhole(int64_t total) {
    if (total > MAX_BUFFER_BYTES) fail("an interlaced PNG of this size is beyond what is read; save it without interlacing");
    stored_.resize(static_cast<std::size_t>(total));
    std::vector<png_bytep> rows(static_cast<std::size_t>(layout_.height));
    // The pointers lead into one block without gaps, so that row finds row y at y * rowBytes_,
    // just as it does with kept rows.
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = stored_.data() + y * rowBytes_;
    png_bytepp rowPointers = rows.data();
    if (!tools::pngGuarded(handles_.png, [&] { png_read_image(handles_.png, rowPointers); })) failInLibpng("the image cannot be read");
  }

  void widen(const png_byte* stored) {
    if (layout_.bitsPerSample == 8) {
      std::copy_n(stored, samples_.size(), samples_.begin());
      return;
    }
    for (std::size_t i = 0; i < samples_.size(); ++i) {
      uint16_t v;
      // Copied by memcpy because reading the byte buffer through a uint16_t pointer would break
      // the language's aliasing rules.
      std::memcpy(&v, stored + 2 * i, sizeof v);
      samples_[i] = v;
    }
  }

  std::filesystem::path file_;
  tools::LibraryMessage message_;
  PngHandles handles_;  // after message_, which libpng's error function writes
  std::size_t rowBytes_ = 0;
  bool keepsRows_ = false;
  int32_t nextRow_ = 0;
  std::vector<png_byte> stored_;
  std::vector<double> samples_;
};

}  // namespace

std::unique_ptr<ImageReader> openPng(const std::filesystem::path& file, bool keepRows, int32_t page) {
  return std::make_unique<PngReader>(file, keepRows, page);
}

}  // namespace wgindex::prepare
