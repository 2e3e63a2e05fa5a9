#include "crypto/mem.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "testing/test.h"

namespace {

TEST_CASE("CRYPTO_memcmp: zero for equal ranges, the OR of the XORs otherwise") {
  struct Case {
    const char* a;
    const char* b;
    size_t len;
    int result;
  };
  const Case cases[] = {
      {"abcd", "abcd", 4, 0}, {"abcd", "xyzw", 0, 0}, {"abcd", "abce", 4, 'd' ^ 'e'},
      {"abcd", "bbcd", 4, 'a' ^ 'b'}, {"\x01\x10", "\x00\x00", 2, 0x11},
      {"abcd", "abce", 3, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.a);
    CAPTURE(c.len);
    EXPECT_EQ(CRYPTO_memcmp(c.a, c.b, c.len), c.result);
  }
}

TEST_CASE("TESSEL_hash32 is 32-bit FNV-1a") {
  EXPECT_EQ(TESSEL_hash32("", 0), 0x811C9DC5u);
  EXPECT_EQ(TESSEL_hash32("a", 1), 0xE40C292Cu);
  EXPECT_EQ(TESSEL_hash32("foobar", 6), 0xBF9CF968u);
}

TEST_CASE("TESSEL_cleanse zeroes the range only") {
  char buf[8];
  memset(buf, 'x', sizeof(buf));
  TESSEL_cleanse(buf + 2, 4);
  EXPECT_EQ(std::string(buf, 8), std::string("xx\0\0\0\0xx", 8));
}

TEST_CASE("TESSEL_realloc_clean copies, refuses to shrink and keeps the old block then") {
  char* p = static_cast<char*>(TESSEL_realloc_clean(nullptr, 0, 4));
  REQUIRE(p != nullptr);
  memcpy(p, "abcd", 4);
  EXPECT_EQ(TESSEL_realloc_clean(p, 4, 0), nullptr);
  EXPECT_EQ(TESSEL_realloc_clean(p, 4, 3), nullptr);
  EXPECT_EQ(std::string(p, 4), "abcd");  // still usable
  char* q = static_cast<char*>(TESSEL_realloc_clean(p, 4, 16));
  REQUIRE(q != nullptr);
  EXPECT_EQ(std::string(q, 4), "abcd");
  free(q);
}

TEST_CASE("string helpers") {
  EXPECT_EQ(TESSEL_strnlen("abc", 10), 3u);
  EXPECT_EQ(TESSEL_strnlen("abcdef", 4), 4u);
  EXPECT_EQ(TESSEL_strcasecmp("AbC", "aBc"), 0);
  EXPECT_EQ(TESSEL_strncasecmp("AbCx", "aBcy", 3), 0);
  EXPECT_NE(TESSEL_strncasecmp("AbCx", "aBcy", 4), 0);
  char* copy = TESSEL_strdup("text");
  EXPECT_EQ(std::string(copy), "text");
  free(copy);
  char buf[8];
  EXPECT_EQ(BIO_snprintf(buf, sizeof(buf), "%s-%d", "abcdef", 42), 9);
  EXPECT_EQ(std::string(buf), "abcdef-");
}

}  // namespace
