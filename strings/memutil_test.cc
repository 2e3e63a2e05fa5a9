#include "strings/memutil.h"

#include <string.h>

#include <string>

#include "strings/fastmem.h"
#include "testing/test.h"

namespace {

TEST_CASE("memeq agrees with memcmp at every length and difference position") {
  char a[160];
  char b[160];
  for (size_t i = 0; i < sizeof a; ++i) a[i] = static_cast<char>('a' + i % 23);
  for (size_t n = 0; n <= 150; ++n) {
    CAPTURE(n);
    memcpy(b, a, sizeof b);
    EXPECT(strings::memeq(a, b, n));
    for (size_t pos = 0; pos < n; ++pos) {
      b[pos] ^= 0x40;
      if (strings::memeq(a, b, n)) {
        FAIL_CHECK("difference at " << pos << " missed");
      }
      b[pos] ^= 0x40;
    }
    // Differences past the length do not count.
    b[n] ^= 0x40;
    EXPECT(strings::memeq(a, b, n));
  }
  EXPECT(strings::memeq(nullptr, nullptr, 0));
}

TEST_CASE("memeq reads unaligned ranges") {
  const std::string s = "xx0123456789abcdefghijklmnop";
  const std::string t = "y0123456789abcdefghijklmnop";
  EXPECT(strings::memeq(s.data() + 2, t.data() + 1, 26));
  EXPECT_FALSE(strings::memeq(s.data() + 2, t.data(), 26));
}

TEST_CASE("memcasecmp compares after ASCII lower-casing") {
  EXPECT_LT(memcasecmp("ABC", "abd", 3), 0);
  EXPECT_EQ(memcasecmp("ABC", "abd", 2), 0);
  EXPECT_EQ(memcasecmp("Hello", "hELLO", 5), 0);
  EXPECT_EQ(memcasecmp("b", "a", 1), 1);
  EXPECT_EQ(memcasecmp("a", "z", 1), -25);
  // Bytes above 0x7f are not folded and compare as unsigned values.
  EXPECT_GT(memcasecmp("\xc4", "a", 1), 0);
  EXPECT_NE(memcasecmp("\xc4", "\xe4", 1), 0);
  EXPECT_EQ(memcasecmp("x", "y", 0), 0);
}

TEST_CASE("memmatch finds the first occurrence") {
  const char hay[] = "abcabcab\0c";
  const size_t n = sizeof hay - 1;
  EXPECT(memmatch(hay, n, "", 0) == hay);
  EXPECT(memmatch(hay, 0, "", 0) == hay);
  EXPECT(memmatch(hay, n, "abc", 3) == hay);
  EXPECT(memmatch(hay, n, "cab", 3) == hay + 2);
  EXPECT(memmatch(hay, n, "b\0c", 3) == hay + 7);
  EXPECT(memmatch(hay, n, "abd", 3) == nullptr);
  EXPECT(memmatch(hay, 2, "abc", 3) == nullptr);
  EXPECT(memmatch(hay, 3, "abc", 3) == hay);
  // A failed candidate does not skip an overlapping match.
  const char* aaab = "aaab";
  EXPECT(memmatch(aaab, 4, "aab", 3) == aaab + 1);
}

TEST_CASE("memcpy_inlined copies every length from 0 to 40 exactly") {
  char src[48];
  for (int i = 0; i < 48; ++i) src[i] = static_cast<char>('a' + i % 26);
  for (size_t n = 0; n <= 40; ++n) {
    CAPTURE(n);
    char dst[48];
    memset(dst, '#', sizeof dst);
    EXPECT(strings::memcpy_inlined(dst + 1, src + 3, n) == dst + 1);
    EXPECT(memcmp(dst + 1, src + 3, n) == 0);
    // Nothing around the destination range is written.
    EXPECT_EQ(dst[0], '#');
    EXPECT_EQ(dst[n + 1], '#');
  }
}

}  // namespace
