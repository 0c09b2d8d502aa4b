#include "tools/prepare/source_kind.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace wgindex::prepare {
namespace {

struct Signature {
  std::string_view bytes;
  const char* name;
};

using namespace std::string_view_literals;

// Formats a lab's camera or image program may write that are not read here.
constexpr std::array<Signature, 7> UNSUPPORTED = {{
    {"\xFF\xD8\xFF"sv, "JPEG"},
    {"GIF8"sv, "GIF"},
    {"BM"sv, "BMP"},
    {"P5"sv, "PGM"},
    {"P6"sv, "PPM"},
    {"\0\0\0\x0CjP  "sv, "JPEG 2000"},
    {"\xFF\x4F\xFF\x51"sv, "JPEG 2000"},
}};

bool startsWith(std::string_view head, std::string_view prefix) { return head.substr(0, prefix.size()) == prefix; }

// Text: no control bytes but the blanks and line ends; bytes from 0x80 are
// let through for UTF-8 (a header may say "x (µm)").
bool isText(std::string_view head) {
  return std::none_of(head.begin(), head.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != '\v';
  });
}

std::string headOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError("cannot open " + file.string() + ": " + std::strerror(errno));
  std::string head(SNIFF_BYTES, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

}  // namespace

SourceKind detectSource(const std::filesystem::path& file) {
  if (std::filesystem::is_directory(file)) throw InputError(file.string() + " is a directory, not an image or a table");
  const std::string head = headOf(file);
  if (head.empty()) throw InputError(file.string() + " is empty");
  for (const std::string_view tiff : {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv}) {
    if (startsWith(head, tiff)) return SourceKind::Tiff;
  }
  if (startsWith(head, "\x89PNG\r\n\x1A\n"sv)) return SourceKind::Png;
  if (isText(head)) return SourceKind::Table;
  for (const Signature& other : UNSUPPORTED) {
    if (startsWith(head, other.bytes)) {
      throw InputError(file.string() + " is a " + other.name +
                       " image; give a TIFF or a PNG (8- or 16-bit grayscale) or a text table");
    }
  }
  throw InputError(file.string() + " is neither a TIFF, a PNG nor a text table (it holds binary bytes)");
}

}  // namespace wgindex::prepare
