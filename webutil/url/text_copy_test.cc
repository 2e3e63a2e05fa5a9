#include "webutil/url/text_copy.h"

#include <string>

#include "base/cpuid/cpuid.h"
#include "testing/test.h"

namespace {

typedef char* (*BlockCopy)(const char** src, size_t* n, char* dst);

// The copy, with the given block loop first when there is one.
std::string Copy(const std::string& in, BlockCopy blocks = nullptr) {
  std::string out(in.size(), '?');
  const char* src = in.data();
  size_t n = in.size();
  char* end = &out[0];
  if (blocks != nullptr) end = blocks(&src, &n, end);
  end = webutil_url::CopyWithoutTabsAndNewlines(src, n, end);
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

TEST_CASE("the input copy drops TAB, LF and CR anywhere and keeps other bytes") {
  struct Case {
    std::string input;
    std::string want;
  };
  const std::string plain(37, 'x');
  const std::string block(64, 'y');
  const Case cases[] = {
      {"h\tt\ntp://h/x", "http://h/x"},
      {plain, plain},
      {plain + "\r\n" + plain, plain + plain},
      {"abcdefgh\x0b\x0c\x0d\x0e" + plain, "abcdefgh\x0b\x0c\x0e" + plain},
      {std::string("a\0b\x01\x80\xff\t", 7), std::string("a\0b\x01\x80\xff", 6)},
      {"", ""},
      {block + block + "\t" + block + "\x01" + plain, block + block + block + "\x01" + plain},
      {block + "a\n", block + "a"},
  };
  const bool avx2 = base::TestCPUFeature(base::AVX2);
  for (const Case& c : cases) {
    CAPTURE(c.input);
    EXPECT(Copy(c.input) == c.want);
    EXPECT(Copy(c.input, webutil_url::text_copy_internal::CopyBlocksSse2) == c.want);
    if (avx2) EXPECT(Copy(c.input, webutil_url::text_copy_internal::CopyBlocksAvx2) == c.want);
  }
}

}  // namespace
