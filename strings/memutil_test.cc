#include "strings/memutil.h"

#include <stdlib.h>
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

TEST_CASE("memcasecmp compares lower-cased bytes as unsigned values") {
  EXPECT_LT(memcasecmp("ABC", "abd", 3), 0);
  EXPECT_EQ(memcasecmp("ABC", "abd", 2), 0);
  EXPECT_GT(memcasecmp("\xe0", "a", 1), 0);
}

TEST_CASE("memdup, memrchr, memspn, memcspn and mempbrk over counted ranges") {
  const char data[] = "ab\0cab";
  char* copy = memdup(data, 6);
  REQUIRE(copy != nullptr);
  EXPECT_EQ(memcmp(copy, data, 6), 0);
  free(copy);
  copy = memdup(data, 0);
  EXPECT(copy != nullptr);
  free(copy);

  EXPECT(memrchr(data, 'a', 6) == data + 4);
  EXPECT(memrchr(data, 'a', 4) == data);
  EXPECT(memrchr(data, 0, 6) == data + 2);
  EXPECT(memrchr(data, 'z', 6) == nullptr);
  EXPECT(memrchr("\xff", 0xFF, 1) != nullptr);

  EXPECT_EQ(memspn("aabxa", 5, "ab"), 3u);
  EXPECT_EQ(memspn("aab", 2, "ab"), 2u);
  EXPECT_EQ(memcspn(data, 6, "c"), 3u);
  EXPECT_EQ(memcspn(data, 6, "z"), 6u);
  EXPECT(mempbrk(data, 6, "cb") == data + 1);
  EXPECT(mempbrk(data, 1, "cb") == nullptr);
}

TEST_CASE("int_memmatch restarts one byte after a failed start") {
  const char* aaab = "aaab";
  EXPECT(int_memmatch<true>(aaab, 4, "aab", 3) == aaab + 1);
  EXPECT(int_memmatch<true>(aaab, 3, "aab", 3) == nullptr);
  EXPECT(int_memmatch<true>(aaab, 4, "", 0) == aaab);
  EXPECT(int_memmatch<false>("xAaC", 4, "aab", 3) == nullptr);
  const char* mixed = "xxAaB";
  EXPECT(int_memmatch<false>(mixed, 5, "aAb", 3) == mixed + 2);
  EXPECT(memstr(mixed, 5, "aB") == mixed + 3);
  EXPECT(memstr(mixed, 5, "ab") == nullptr);
  EXPECT(memcasestr(mixed, 5, "ab") == mixed + 3);
  EXPECT(memmatch("", 0, "", 0) != nullptr);
}

}  // namespace
