#include "crypto/asn1/a_utf8.h"

#include <string>

#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::Unhex;

TEST_CASE("UTF8_getc reads sequences of one to six bytes and names each fault") {
  struct Case {
    const char* hex;
    int result;
    unsigned long value;
  } cases[] = {
      {"41", 1, 0x41},
      {"c3a9", 2, 0xe9},
      {"e282ac", 3, 0x20ac},
      {"eda080", 3, 0xd800},  // surrogates are taken
      {"f09f9880", 4, 0x1f600},
      {"f888808080", 5, 0x200000},
      {"fdbfbfbfbfbf", 6, 0x7fffffff},
      {"c080", -4, 0},
      {"e08080", -4, 0},
      {"f08080bf", -4, 0},
      {"f8878080bf", -4, 0},
      {"fc8380808080", -4, 0},
      {"80", -2, 0},
      {"fe", -2, 0},
      {"ff", -2, 0},
      {"e282", -1, 0},
      {"e228a1", -3, 0},
      {"c341", -3, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    const std::string bytes = Unhex(c.hex);
    unsigned long value = 12345;
    EXPECT(UTF8_getc(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                     &value) == c.result);
    EXPECT(value == (c.result > 0 ? c.value : 12345));
    if (c.result > 0) {
      // What reads writes back to the same bytes.
      unsigned char out[6];
      EXPECT(UTF8_putc(nullptr, 0, c.value) == c.result);
      EXPECT(UTF8_putc(out, 6, c.value) == c.result);
      EXPECT(Hex(out, c.result) == std::string(c.hex));
      EXPECT(UTF8_putc(out, c.result - 1, c.value) == -1);
    }
  }
}

TEST_CASE("UTF8_putc picks the length at each boundary") {
  struct Case {
    unsigned long value;
    int len;
  } cases[] = {{0x7f, 1},       {0x80, 2},        {0x7ff, 2},        {0x800, 3},
               {0xffff, 3},     {0x10000, 4},     {0x1fffff, 4},     {0x200000, 5},
               {0x3ffffff, 5},  {0x4000000, 6},   {0x7fffffff, 6}};
  for (const Case& c : cases) {
    CAPTURE(c.value);
    EXPECT(UTF8_putc(nullptr, 0, c.value) == c.len);
    unsigned char out[6];
    EXPECT(UTF8_putc(out, 6, c.value) == c.len);
    unsigned long back = 0;
    EXPECT(UTF8_getc(out, c.len, &back) == c.len);
    EXPECT(back == c.value);
  }
  unsigned char out[1];
  EXPECT(UTF8_putc(out, 0, 0x41) == -1);
}

}  // namespace
