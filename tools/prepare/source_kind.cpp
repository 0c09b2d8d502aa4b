#include "tools/prepare/source_kind.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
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

// A file shorter than a signature that it begins is an image cut short: its
// reader says so, where a table's would speak of rows.
bool beginsAs(std::string_view head, std::string_view signature) {
  return head.size() < signature.size() ? startsWith(signature, head) : startsWith(head, signature);
}

constexpr std::array<std::string_view, 4> TIFF_SIGNATURES = {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv};
constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1A\n"sv;

// Text: no control bytes but the blanks and line ends; bytes from 0x80 are
// let through for UTF-8 (a header may say "x (µm)").
bool isText(std::string_view head) {
  return std::none_of(head.begin(), head.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != '\v';
  });
}

// What a source that is not a regular file is, by its kind; nothing for a
// regular file or one that is not there (its opening says so).
std::optional<std::string> notAFile(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code error;
  switch (fs::status(file, error).type()) {
    case fs::file_type::directory: return "a directory";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::regular:
    case fs::file_type::not_found:
    case fs::file_type::none: return std::nullopt;
    default: return "a file of an unknown kind";
  }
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
  // Opening a FIFO would wait for its writer, and a device may never end.
  if (const auto kind = notAFile(file)) throw InputError(file.string() + " is " + *kind + ", not an image or a table");
  const std::string head = headOf(file);
  if (head.empty()) throw InputError(file.string() + " is empty");
  for (const std::string_view tiff : TIFF_SIGNATURES) {
    if (beginsAs(head, tiff)) return SourceKind::Tiff;
  }
  if (beginsAs(head, PNG_SIGNATURE)) return SourceKind::Png;
  if (isText(head)) return SourceKind::Table;
  for (const Signature& other : UNSUPPORTED) {
    if (startsWith(head, other.bytes)) {
      throw InputError(file.string() + " is a " + other.name +
                       " image; give a grayscale TIFF or PNG or a text table");
    }
  }
  throw InputError(file.string() + " is neither a TIFF, a PNG nor a text table (it holds binary bytes)");
}

}  // namespace wgindex::prepare
