/*
 * Hashes a byte string in one pass, pairs the hash with the length, and spells hashes as
 * fixed-width text.
 */
#include "runfiles/fingerprint.hpp"

#include <cstdio>

namespace wgindex::runfiles {

uint64_t fnv1a64(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // Without the cast, a signed char above 0x7F would sign-extend and flip the hash's upper bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

Fingerprint fingerprintOf(std::string_view bytes) { return {bytes.size(), fnv1a64(bytes)}; }

std::string hashText(uint64_t hash) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace wgindex::runfiles
