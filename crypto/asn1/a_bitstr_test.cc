#include "crypto/asn1/a_bitstr.h"

#include <string>
#include <vector>

#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::ErrorCodes;
using crypto_test::Hex;
using crypto_test::Unhex;

TEST_CASE("BIT STRING contents read with the unused bits counted and cleared") {
  struct Case {
    const char* content;
    const char* data;  // or the queued code
    long flags;
  } cases[] = {
      {"0680", "80", 0x08 | 6},
      {"07ff", "80", 0x08 | 7},
      {"00a5ff", "a5ff", 0x08},
      {"00", "", 0x08},
      {"08ff", "12:139", 0},
      {"", "12:172", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.content);
    const std::string content = Unhex(c.content);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(content.data());
    ASN1_BIT_STRING* s = c2i_ASN1_BIT_STRING(nullptr, &p, static_cast<long>(content.size()));
    if (c.flags == 0) {
      EXPECT(s == nullptr);
      EXPECT(ErrorCodes() == std::vector<std::string>{c.data});
      continue;
    }
    REQUIRE(s != nullptr);
    EXPECT(s->type == V_ASN1_BIT_STRING);
    EXPECT(Hex(s->data, s->length) == c.data);
    EXPECT(s->flags == c.flags);
    EXPECT(p == reinterpret_cast<const unsigned char*>(content.data()) + content.size());
    ASN1_STRING_free(s);
  }
  // A string from the caller is reused, its other flags kept.
  ASN1_BIT_STRING* s = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
  REQUIRE(s != nullptr);
  s->flags = 0x100 | 0x0f;
  const unsigned char content[] = {0x01, 0xff};
  const unsigned char* p = content;
  ASN1_BIT_STRING* slot = s;
  EXPECT(c2i_ASN1_BIT_STRING(&slot, &p, 2) == s);
  EXPECT(s->flags == (0x100 | 0x08 | 1));
  EXPECT(Hex(s->data, s->length) == "fe");
  EXPECT(s->type == V_ASN1_BIT_STRING);
  ASN1_STRING_free(s);
}

TEST_CASE("BIT STRING contents write the kept count, or the named-bit form") {
  struct Case {
    const char* data;
    long flags;
    const char* want;
  } cases[] = {
      {"a5f0", 0x08 | 4, "04a5f0"},
      {"a5f1", 0x08 | 4, "04a5f0"},  // the unused bits are cleared
      {"a5f0", 0, "04a5f0"},         // named bits: trailing zero bits do not count
      {"a80000", 0, "03a8"},
      {"0000", 0, "00"},
      {"", 0x08 | 3, "00"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.data);
    ASN1_BIT_STRING* s = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
    REQUIRE(s != nullptr);
    const std::string data = Unhex(c.data);
    if (!data.empty()) REQUIRE(ASN1_STRING_set(s, data.data(), static_cast<int>(data.size())));
    s->flags = c.flags;
    const int n = i2c_ASN1_BIT_STRING(s, nullptr);
    unsigned char out[8];
    unsigned char* p = out;
    EXPECT(i2c_ASN1_BIT_STRING(s, &p) == n);
    EXPECT(p == out + n);
    EXPECT(Hex(out, static_cast<size_t>(n)) == c.want);
    ASN1_STRING_free(s);
  }
  EXPECT(i2c_ASN1_BIT_STRING(nullptr, nullptr) == 0);
}

// The content octets i2c_ASN1_BIT_STRING writes for str.
std::string Contents(const ASN1_BIT_STRING* str) {
  unsigned char buf[64];
  unsigned char* p = buf;
  const int len = i2c_ASN1_BIT_STRING(str, &p);
  return Hex(buf, static_cast<size_t>(len));
}

TEST_CASE("named bits set and cleared one by one grow and shrink the string") {
  ASN1_BIT_STRING* str = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  REQUIRE(str != nullptr);
  EXPECT_EQ(ASN1_BIT_STRING_set_bit(str, 15, 0), 1);  // clearing a missing bit
  EXPECT_EQ(str->length, 0);
  REQUIRE_EQ(ASN1_BIT_STRING_set_bit(str, 15, 1), 1);
  EXPECT_EQ(Hex(str->data, static_cast<size_t>(str->length)), "0001");
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(str, 15), 1);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(str, 14), 0);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(str, 16), 0);
  REQUIRE_EQ(ASN1_BIT_STRING_set_bit(str, 15, 0), 1);
  EXPECT_EQ(str->length, 0);
  // Bit 0 alone, then bits 0 and 9: the DER named-bit contents.
  REQUIRE_EQ(ASN1_BIT_STRING_set_bit(str, 0, 1), 1);
  EXPECT_EQ(Contents(str), "0780");
  REQUIRE_EQ(ASN1_BIT_STRING_set_bit(str, 9, 1), 1);
  EXPECT_EQ(Contents(str), "068040");
  // A string read with an explicit count becomes a named-bit string.
  const std::string in = Unhex("03ff");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
  REQUIRE(c2i_ASN1_BIT_STRING(&str, &p, 2) == str);
  EXPECT_EQ(Contents(str), "03f8");
  REQUIRE_EQ(ASN1_BIT_STRING_set_bit(str, 1, 0), 1);
  EXPECT_EQ(str->flags & 0x0f, 0);
  EXPECT_EQ(Contents(str), "03b8");
  ASN1_STRING_free(str);
  EXPECT_EQ(ASN1_BIT_STRING_set_bit(nullptr, 1, 1), 0);
  EXPECT_EQ(ASN1_BIT_STRING_get_bit(nullptr, 1), 0);
}

TEST_CASE("all-zero named bits encode as 00; set copies bytes") {
  ASN1_BIT_STRING* str = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  const unsigned char zeros[3] = {0, 0, 0};
  REQUIRE_EQ(ASN1_BIT_STRING_set(str, zeros, 3), 1);
  EXPECT_EQ(Contents(str), "00");
  REQUIRE_EQ(ASN1_BIT_STRING_set(str, reinterpret_cast<const unsigned char*>("ab"), -1), 1);
  EXPECT_EQ(Hex(str->data, 2), "6162");
  ASN1_STRING_free(str);
}

TEST_CASE("bits are checked against an allowed mask, bytes past it allowing nothing") {
  struct Case {
    const char* bits;
    const char* mask;
    int ok;
  } cases[] = {
      {"c0", "80", 0}, {"c0", "c0", 1}, {"80", "ff", 1}, {"8001", "ff", 0},
      {"8000", "ff", 1}, {"80", "", 0}, {"", "", 1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.bits);
    CAPTURE(c.mask);
    ASN1_BIT_STRING* str = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
    const std::string bits = Unhex(c.bits), mask = Unhex(c.mask);
    if (!bits.empty()) {
      REQUIRE(ASN1_BIT_STRING_set(str, reinterpret_cast<const unsigned char*>(bits.data()),
                                  static_cast<int>(bits.size())));
    }
    EXPECT_EQ(ASN1_BIT_STRING_check(str, reinterpret_cast<const unsigned char*>(mask.data()),
                                    static_cast<int>(mask.size())),
              c.ok);
    ASN1_STRING_free(str);
  }
  EXPECT_EQ(ASN1_BIT_STRING_check(nullptr, nullptr, 0), 1);
}

}  // namespace
