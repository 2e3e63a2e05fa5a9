#include "crypto/buf/buf.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "crypto/err/err.h"
#include "testing/test.h"

namespace {

TEST_CASE("BUF_MEM grows to 4 * ((len + 3) / 3) and zeroes what it adds") {
  struct Step {
    size_t len;
    size_t max;
  };
  // From empty: 10 -> 16, 20 -> 28; a shrink keeps the capacity.
  const Step steps[] = {{10, 16}, {20, 28}, {5, 28}, {28, 28}, {29, 40}};
  BUF_MEM* buf = BUF_MEM_new();
  REQUIRE(buf != nullptr);
  for (const Step& s : steps) {
    CAPTURE(s.len);
    const size_t old_length = buf->length;
    if (old_length > 0) memset(buf->data, 'x', old_length);
    EXPECT_EQ(BUF_MEM_grow(buf, s.len), s.len);
    EXPECT_EQ(buf->length, s.len);
    EXPECT_EQ(buf->max, s.max);
    for (size_t i = 0; i < s.len; i++) {
      EXPECT_EQ(buf->data[i], i < old_length ? 'x' : 0);
    }
  }
  BUF_MEM_free(buf);
  BUF_MEM_free(nullptr);
}

TEST_CASE("BUF_MEM capacities from empty, and zeroing on growth after a shrink") {
  const size_t cases[][2] = {{10, 16}, {12, 20}, {9, 16}, {1, 4}};
  for (const auto& c : cases) {
    CAPTURE(c[0]);
    BUF_MEM* buf = BUF_MEM_new();
    EXPECT_EQ(BUF_MEM_grow_clean(buf, c[0]), c[0]);
    EXPECT_EQ(buf->max, c[1]);
    BUF_MEM_free(buf);
  }
  BUF_MEM* buf = BUF_MEM_new();
  BUF_MEM_grow(buf, 10);
  memset(buf->data, 'y', 10);
  BUF_MEM_grow(buf, 4);
  EXPECT_EQ(buf->data[7], 'y');  // beyond the length, left alone
  BUF_MEM_grow(buf, 10);
  EXPECT_EQ(std::string(buf->data, 10), std::string("yyyy\0\0\0\0\0\0", 10));
  BUF_MEM_free(buf);
}

TEST_CASE("BUF_MEM_grow_clean keeps the contents when it moves them") {
  BUF_MEM* buf = BUF_MEM_new();
  BUF_MEM_grow_clean(buf, 10);
  memcpy(buf->data, "0123456789", 10);
  EXPECT_EQ(BUF_MEM_grow_clean(buf, 100), 100u);
  EXPECT_EQ(buf->max, 136u);
  EXPECT_EQ(std::string(buf->data, 12), std::string("0123456789\0\0", 12));
  BUF_MEM_free(buf);
}

TEST_CASE("BUF_MEM growth that overflows queues a malloc failure") {
  ERR_clear_error();
  BUF_MEM* buf = BUF_MEM_new();
  const size_t sizes[] = {SIZE_MAX, SIZE_MAX - 2, SIZE_MAX / 4 * 3 + 3};
  for (size_t len : sizes) {
    CAPTURE(len);
    EXPECT_EQ(BUF_MEM_grow(buf, len), 0u);
    EXPECT_EQ(buf->length, 0u);
    EXPECT_EQ(buf->data, nullptr);
    const char* file;
    int line;
    EXPECT_EQ(ERR_get_error_line(&file, &line), ERR_PACK(ERR_LIB_BUF, ERR_R_MALLOC_FAILURE));
    EXPECT_EQ(std::string(file), "crypto/buf/buf");
  }
  BUF_MEM_free(buf);
}

TEST_CASE("BUF_strlcpy and BUF_strlcat cut to the destination and report the full length") {
  struct Case {
    const char* dst;  // initial contents (for strlcat)
    const char* src;
    size_t size;
    bool cat;
    const char* result;
    size_t ret;
  };
  const Case cases[] = {
      {"", "hello", 4, false, "hel", 5},   {"", "hello", 6, false, "hello", 5},
      {"", "hello", 1, false, "", 5},      {"hel", "lo", 8, true, "hello", 5},
      {"hel", "lo", 4, true, "hel", 5},    {"hel", "lo", 5, true, "hell", 5},
      {"hel", "lo", 2, true, "hel", 4},  // no terminator within 2 bytes
  };
  for (const Case& c : cases) {
    CAPTURE(c.src);
    CAPTURE(c.size);
    CAPTURE(c.cat);
    char buf[16];
    memset(buf, 'z', sizeof(buf));
    strcpy(buf, c.dst);
    const size_t ret = c.cat ? BUF_strlcat(buf, c.src, c.size) : BUF_strlcpy(buf, c.src, c.size);
    EXPECT_EQ(ret, c.ret);
    EXPECT_EQ(std::string(buf), c.result);
  }
  char untouched[2] = {'q', 'q'};
  EXPECT_EQ(BUF_strlcpy(untouched, "hello", 0), 5u);
  EXPECT_EQ(untouched[0], 'q');
}

TEST_CASE("BUF_strndup stops at the size and at the first zero byte") {
  const char abc[] = {'a', 0, 'b'};
  char* s = BUF_strndup(abc, 3);
  EXPECT_EQ(std::string(s), "a");
  free(s);
  s = BUF_strndup("hello", 3);
  EXPECT_EQ(std::string(s), "hel");
  free(s);
  s = BUF_strdup("hello");
  EXPECT_EQ(std::string(s), "hello");
  free(s);
  EXPECT_EQ(BUF_strdup(nullptr), nullptr);
  EXPECT_EQ(BUF_strndup(nullptr, 4), nullptr);
  EXPECT_EQ(BUF_strnlen("hello", 3), 3u);
  EXPECT_EQ(BUF_strnlen("hi", 3), 2u);
}

TEST_CASE("BUF_memdup copies, and gives null for 0 bytes without an error") {
  ERR_clear_error();
  EXPECT_EQ(BUF_memdup("abc", 0), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  void* copy = BUF_memdup("abc", 3);
  REQUIRE(copy != nullptr);
  EXPECT_EQ(memcmp(copy, "abc", 3), 0);
  free(copy);
}

}  // namespace
