#include "strings/hex.h"

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("b2a_hex writes two lower-case digits per byte") {
  EXPECT_EQ(strings::b2a_hex(StringPiece("\x00\x0a\xff", 3)), "000aff");
  EXPECT_EQ(strings::b2a_hex("AZ", 2), "415a");
  EXPECT_EQ(strings::b2a_hex(StringPiece()), "");
  std::string to = "junk";
  strings::b2a_hex(reinterpret_cast<const unsigned char*>("\x12\x34"), &to, 2);
  EXPECT_EQ(to, "1234");
}

TEST_CASE("a2b_hex reads pairs without validation") {
  EXPECT_EQ(strings::a2b_hex("zz"), std::string("\0", 1));
  EXPECT_EQ(strings::a2b_hex("0aFF"), "\x0a\xff");
  EXPECT_EQ(strings::a2b_hex("414"), "A");
  std::string to;
  strings::a2b_hex("4142", &to, 2);
  EXPECT_EQ(to, "AB");
  char buf[2];
  strings::a2b_hex("ff00", buf, 2);
  EXPECT_EQ(std::string(buf, 2), std::string("\xff\0", 2));
}

TEST_CASE("ByteStringToAscii and ByteStringFromAscii") {
  std::string to;
  strings::ByteStringToAscii("\x01\x02\x03", 2, &to);
  EXPECT_EQ(to, "0102");
  strings::ByteStringToAscii("\x01", 10, &to);
  EXPECT_EQ(to, "01");
  EXPECT_DEATH(strings::ByteStringToAscii("x", -1, &to),
               "Check failed: bytes_to_read >= 0");

  EXPECT(strings::ByteStringFromAscii("0aFF", &to));
  EXPECT_EQ(to, "\x0a\xff");
  EXPECT_FALSE(strings::ByteStringFromAscii("0g12", &to));
  EXPECT_EQ(to, "");
  EXPECT_FALSE(strings::ByteStringFromAscii("410g", &to));
  EXPECT_EQ(to, "A");
  EXPECT_FALSE(strings::ByteStringFromAscii("abc", &to));
  EXPECT_EQ(to, "");
  EXPECT(strings::ByteStringFromAscii("", &to));
}

TEST_CASE("Binary digit strings") {
  EXPECT_EQ(strings::b2a_bin("A", true), "01000001");
  EXPECT_EQ(strings::b2a_bin("A", false), "10000010");
  EXPECT_EQ(strings::a2b_bin("1", true), "\x80");
  EXPECT_EQ(strings::a2b_bin("1", false), "\x01");
  EXPECT_EQ(strings::a2b_bin("01000001", true), "A");
  EXPECT_EQ(strings::a2b_bin("10000010", false), "A");
  EXPECT_EQ(strings::a2b_bin("0x000001" "1", true), std::string("A\x80", 2));
  EXPECT_EQ(strings::a2b_bin(std::string("11\0" "1111111111", 13), true),
            std::string("\xc0\0", 2));
  EXPECT_EQ(strings::a2b_bin("", true), "");
}

}  // namespace
