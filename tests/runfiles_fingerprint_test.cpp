// A file's fingerprint: its size and the 64-bit FNV-1a hash of its bytes,
// checked against the hash's published test vectors (the FNV reference's
// values for "", "a" and "foobar").

#include "runfiles/fingerprint.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wgindex::runfiles {

TEST(Fingerprint, IsTheSizeAndTheFnv1a64HashOfTheBytes) {
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(fingerprintOf("foobar"), (Fingerprint{6, 0x85944171f73967e8ull}));
  // A byte above 0x7f counts as its unsigned value: "\xff" is 0xff xor the
  // offset basis 0xcbf29ce484222325 (0xcbf29ce4842223da), times the prime
  // 0x100000001b3 modulo 2^64.
  EXPECT_EQ(fnv1a64("\xff"), 0xcbf29ce4842223daull * 0x100000001b3ull);
  EXPECT_EQ(hashText(0x00a1b2c3d4e5f607ull), "00a1b2c3d4e5f607");
}

}  // namespace wgindex::runfiles
