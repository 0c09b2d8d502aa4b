#pragma once
// What a source file holds, told by its first bytes and never by its name: a
// camera's file is often renamed, and a table exported as .txt may be a TIFF.
//
// detectSource reads at most SNIFF_BYTES. A TIFF starts "II*\0" or "MM\0*"
// (BigTIFF "II+\0", "MM\0+"), a PNG with its eight-byte signature; a file
// shorter than a signature that it begins ("II*", cut after 3 bytes) is that
// image cut short, which its reader refuses as truncated. Bytes without
// control characters other than blanks and line ends are a text table.
// Other image formats a lab may meet (JPEG, GIF, BMP, binary PGM/PPM, JPEG
// 2000) are refused by name, anything else binary as neither image nor text.
//
// Throws InputError naming the file when it is not a regular file ("SOURCE is
// a FIFO, not an image or a table": a directory, a FIFO, whose opening would
// wait for a writer, a device or a socket), cannot be opened, is empty or is
// of a kind the preparation does not read.

#include <filesystem>

#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

inline constexpr std::size_t SNIFF_BYTES = 4096;

SourceKind detectSource(const std::filesystem::path& file);

}  // namespace wgindex::prepare
