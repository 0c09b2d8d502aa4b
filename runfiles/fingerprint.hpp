#pragma once
// A file's fingerprint: its size in bytes and the 64-bit FNV-1a hash of its
// bytes (offset basis 14695981039346656037, prime 1099511628211). It tells a
// file from another made in its place (a later run's indy.dat, another
// console capture), which is what the records that name one need; it is no
// defence against a file made to match it. Stored records hold these
// numbers, and the calibration's seed is drawn from one: changing the hash
// breaks both.
//
// hashText gives the hash as the records write it: 16 lower-case hex digits.

#include <cstdint>
#include <string>
#include <string_view>

namespace wgindex::runfiles {

struct Fingerprint {
  uint64_t bytes = 0;
  uint64_t hash = 0;

  bool operator==(const Fingerprint&) const = default;
};

uint64_t fnv1a64(std::string_view bytes);
Fingerprint fingerprintOf(std::string_view bytes);
std::string hashText(uint64_t hash);

}  // namespace wgindex::runfiles
