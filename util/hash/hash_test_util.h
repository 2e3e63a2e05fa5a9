// Test support for the byte hashes: checks that a hash reads exactly the
// bytes it is given, at any alignment, and that each of them changes the
// result.
#ifndef UTIL_HASH_HASH_TEST_UTIL_H_
#define UTIL_HASH_HASH_TEST_UTIL_H_

#include <stddef.h>

#include <string>

#include "testing/test.h"

namespace hash_testing {

// Fixed bytes covering every byte value, from a fixed recurrence.
inline std::string PatternBytes(size_t n) {
  std::string s(n, '\0');
  unsigned x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245 + 12345;
    s[i] = static_cast<char>(x >> 16);
  }
  return s;
}

// For a hash h(const char*, size_t) and a length: the result is the same
// from an unaligned copy, the bytes around the input do not matter, and
// changing any one input byte changes the result.
template <typename Hash>
void CheckReadsExactlyItsBytes(const Hash& h, size_t len) {
  CAPTURE(len);
  const std::string data = PatternBytes(len + 16);
  const char* in = data.data() + 5;
  const auto expected = h(in, len);
  std::string aligned(in, len);
  EXPECT_EQ(h(aligned.data(), len), expected);
  std::string around = data;
  around[4] ^= 0x5A;
  around[5 + len] ^= 0x5A;
  EXPECT_EQ(h(around.data() + 5, len), expected);
  for (size_t i = 0; i < len; ++i) {
    for (int bit : {0, 7}) {
      std::string changed = data;
      changed[5 + i] ^= static_cast<char>(1 << bit);
      if (h(changed.data() + 5, len) == expected) {
        FAIL_CHECK("byte " << i << " bit " << bit << " does not count");
      }
    }
  }
}

}  // namespace hash_testing

#endif  // UTIL_HASH_HASH_TEST_UTIL_H_
