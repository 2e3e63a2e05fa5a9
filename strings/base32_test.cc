#include "strings/base32.h"

#include <string.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("Base32 encodes whole padded groups") {
  struct Case {
    const char* in;
    const char* standard;
    const char* extended_hex;
  } cases[] = {
      {"", "", ""},
      {"f", "MY======", "CO======"},
      {"fo", "MZXQ====", "CPNG===="},
      {"foo", "MZXW6===", "CPNMU==="},
      {"foob", "MZXW6YQ=", "CPNMUOG="},
      {"fooba", "MZXW6YTB", "CPNMUOJ1"},
      {"foobar", "MZXW6YTBOI======", "CPNMUOJ1E8======"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    std::string out = "junk";
    EXPECT(strings::Base32Escape(c.in, &out));
    EXPECT_EQ(out, c.standard);
    EXPECT(strings::Base32HexEscape(c.in, &out));
    EXPECT_EQ(out, c.extended_hex);
    EXPECT_EQ(strings::CalculateBase32EscapedLen(strlen(c.in)),
              strlen(c.standard));
  }
}

TEST_CASE("Base32 buffer encoders need room for each group of eight") {
  const unsigned char* in = reinterpret_cast<const unsigned char*>("foobar");
  char buf[16];
  EXPECT_EQ(strings::Base32Escape(in, 0, buf, 16), 0u);
  EXPECT_EQ(strings::Base32Escape(in, 6, buf, 16), 16u);
  EXPECT_EQ(strings::Base32Escape(in, 6, buf, 15), 0u);
  EXPECT_EQ(strings::Base32Escape(in, 1, buf, 7), 0u);
  EXPECT_EQ(strings::Base32HexEscape(in, 5, buf, 8), 8u);
  EXPECT_EQ(std::string(buf, 8), "CPNMUOJ1");
}

TEST_CASE("Base32 decodes each group on its own") {
  struct Case {
    const char* in;
    bool ok;
    std::string out;
  } cases[] = {
      {"my======", true, "f"},
      {"MY", true, "f"},
      {"MY======MZXQ====", true, "ffo"},
      {"MZXW6YTBOI======", true, "foobar"},
      {"MZXW6YTB", true, "fooba"},
      {"", true, ""},
      {"M1======", false, ""},
      {"MY====== ", false, ""},
      {"A=BC", false, ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    std::string out = "junk";
    EXPECT_EQ(strings::Base32Unescape(c.in, static_cast<ptrdiff_t>(strlen(c.in)),
                                      &out),
              c.ok);
    EXPECT_EQ(out, c.out);
  }
  char buf[8];
  EXPECT_EQ(strings::Base32Unescape("MZXW6YTB", 8, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "fooba");
  EXPECT_EQ(strings::Base32Unescape("MZXW6YTB", 8, buf, 4), -1);
  EXPECT_EQ(strings::Base32Unescape("MZXW6YTB", -1, buf, 8), -1);
}

TEST_CASE("Base32 digit helpers") {
  EXPECT(strings::ValidBase32Byte('A'));
  EXPECT(strings::ValidBase32Byte('7'));
  EXPECT(strings::ValidBase32Byte('='));
  EXPECT_FALSE(strings::ValidBase32Byte('a'));
  EXPECT_FALSE(strings::ValidBase32Byte('1'));
  EXPECT_FALSE(strings::ValidBase32Byte('8'));

  const unsigned char five[5] = {0x12, 0x34, 0x56, 0x78, 0x9a};
  char eight[8];
  strings::FiveBytesToEightBase32Digits(five, eight);
  unsigned char back[5];
  strings::EightBase32DigitsToFiveBytes(eight, back);
  EXPECT_EQ(memcmp(back, five, 5), 0);
  char hex[10];
  strings::EightBase32DigitsToTenHexDigits(eight, hex);
  EXPECT_EQ(std::string(hex, 10), "123456789a");
  char digits[8];
  strings::TenHexDigitsToEightBase32Digits("123456789A", digits);
  EXPECT_EQ(std::string(digits, 8), std::string(eight, 8));
}

}  // namespace
