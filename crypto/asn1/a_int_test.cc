#include "crypto/asn1/a_int.h"

#include <limits.h>
#include <stdlib.h>

#include <string>

#include "crypto/asn1/tasn_typ.h"
#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::ErrorCodes;
using crypto_test::Hex;
using crypto_test::Unhex;

// The value read from content octets, as "type:magnitude".
std::string ReadContent(const std::string& content) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(content.data());
  ASN1_INTEGER* a = c2i_ASN1_INTEGER(nullptr, &p, static_cast<long>(content.size()));
  if (a == nullptr) return "null";
  std::string out = std::to_string(a->type) + ":" + Hex(a->data, a->length);
  EXPECT(p == reinterpret_cast<const unsigned char*>(content.data()) + content.size());
  ASN1_INTEGER_free(a);
  return out;
}

std::string WriteContent(int type, const std::string& magnitude) {
  ASN1_INTEGER* a = ASN1_STRING_type_new(type);
  REQUIRE(a != nullptr);
  if (!magnitude.empty()) REQUIRE(ASN1_STRING_set(a, magnitude.data(), int(magnitude.size())));
  const int n = i2c_ASN1_INTEGER(a, nullptr);
  std::string out(static_cast<size_t>(n) + 1, '\x55');
  unsigned char* p = reinterpret_cast<unsigned char*>(out.data());
  EXPECT(i2c_ASN1_INTEGER(a, &p) == n);
  EXPECT(p == reinterpret_cast<unsigned char*>(out.data()) + n);
  EXPECT(out.back() == '\x55');  // nothing written past the count
  ASN1_INTEGER_free(a);
  out.pop_back();
  return Hex(out.data(), out.size());
}

TEST_CASE("content octets read into a sign and a magnitude") {
  struct Case {
    const char* content;
    const char* want;
  } cases[] = {
      {"ff", "258:01"},         {"80", "258:80"},     {"ff7f", "258:81"},
      {"ff0000", "258:010000"}, {"00", "2:00"},       {"0080", "2:80"},
      {"", "2:"},               {"7f", "2:7f"},       {"ffff01", "258:00ff"},
      {"0000", "2:00"},         {"000001", "2:0001"}, {"8001", "258:7fff"},
      {"ff00", "258:0100"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.content);
    EXPECT(ReadContent(Unhex(c.content)) == c.want);
  }
}

TEST_CASE("a sign and a magnitude write as minimal two's complement") {
  struct Case {
    int type;
    const char* magnitude;
    const char* want;
  } cases[] = {
      {2, "", "00"},         {2, "80", "0080"},       {258, "80", "80"},
      {258, "8001", "ff7fff"}, {258, "01", "ff"},     {258, "010000", "ff0000"},
      {258, "8000", "8000"}, {258, "81", "ff7f"},     {2, "7f", "7f"},
      {258, "ff", "ff01"},   {2, "010203", "010203"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.magnitude);
    CAPTURE(c.type);
    EXPECT(WriteContent(c.type, Unhex(c.magnitude)) == c.want);
  }
  EXPECT(i2c_ASN1_INTEGER(nullptr, nullptr) == 0);
}

TEST_CASE("every minimal encoding of one and two octets survives c2i then i2c") {
  for (int len = 1; len <= 2; len++) {
    for (int v = 0; v < (len == 1 ? 256 : 65536); v++) {
      std::string content;
      if (len == 2) {
        content.push_back(static_cast<char>(v >> 8));
        // Minimal: the first nine bits are not all equal.
        const int top9 = v >> 7;
        if (top9 == 0 || top9 == 0x1ff) continue;
      }
      content.push_back(static_cast<char>(v));
      const unsigned char* p = reinterpret_cast<const unsigned char*>(content.data());
      ASN1_INTEGER* a = c2i_ASN1_INTEGER(nullptr, &p, len);
      REQUIRE(a != nullptr);
      unsigned char out[4];
      unsigned char* q = out;
      const int n = i2c_ASN1_INTEGER(a, &q);
      if (std::string(reinterpret_cast<char*>(out), n) != content) {
        CAPTURE(Hex(content.data(), content.size()));
        FAIL("round trip differs: " << Hex(out, n));
      }
      ASN1_INTEGER_free(a);
    }
  }
}

TEST_CASE("c2i reuses the caller's value and never frees it") {
  ASN1_INTEGER* a = ASN1_INTEGER_new();
  REQUIRE(a != nullptr);
  REQUIRE(ASN1_INTEGER_set(a, 5));
  const std::string content = Unhex("ff00");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(content.data());
  ASN1_INTEGER* slot = a;
  EXPECT(c2i_ASN1_INTEGER(&slot, &p, 2) == a);
  EXPECT(slot == a);
  EXPECT(ASN1_INTEGER_get(a) == -256);
  EXPECT(c2i_ASN1_INTEGER(&slot, &p, -1) == nullptr);
  EXPECT(ErrorCodes() == std::vector<std::string>{"12:175"});
  EXPECT(slot == a);
  ASN1_INTEGER_free(a);
}

TEST_CASE("d2i_ASN1_UINTEGER keeps the content as an unsigned magnitude") {
  struct Case {
    const char* der;
    const char* want;  // magnitude, or the queued code
  } cases[] = {
      {"020200ff", "ff"},
      {"0201ff", "ff"},  // the sign bit is not looked at
      {"020100", "00"},
      {"0203000001", "0001"},
      {"a20101", "01"},  // class and constructed bit are not checked
      {"0401ff", "12:113"},
      {"0202ff", "12:175 12:103"},
      {"02", "12:121 12:103"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.der);
    const std::string der = Unhex(c.der);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    ASN1_INTEGER* a = d2i_ASN1_UINTEGER(nullptr, &p, static_cast<long>(der.size()));
    if (a == nullptr) {
      EXPECT(crypto_test::JoinedErrorCodes() == c.want);
      continue;
    }
    EXPECT(a->type == V_ASN1_INTEGER);
    EXPECT(Hex(a->data, a->length) == c.want);
    EXPECT(p == reinterpret_cast<const unsigned char*>(der.data()) + der.size());
    ASN1_INTEGER_free(a);
  }
}

TEST_CASE("longs set and get through the magnitude, with the ENUMERATED quirk") {
  struct Case {
    long v;
    int type;
    const char* magnitude;
  } cases[] = {
      {0, 2, ""},
      {-1, 258, "01"},
      {255, 2, "ff"},
      {-65536, 258, "010000"},
      {LONG_MAX, 2, "7fffffffffffffff"},
      {LONG_MIN, 258, "8000000000000000"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.v);
    ASN1_INTEGER* a = ASN1_INTEGER_new();
    REQUIRE(a != nullptr);
    REQUIRE(ASN1_INTEGER_set(a, c.v) == 1);
    EXPECT(a->type == c.type);
    EXPECT(Hex(a->data, a->length) == c.magnitude);
    EXPECT(ASN1_INTEGER_get(a) == c.v);
    ASN1_ENUMERATED* e = ASN1_ENUMERATED_new();
    REQUIRE(e != nullptr);
    REQUIRE(ASN1_ENUMERATED_set(e, c.v) == 1);
    EXPECT(e->type == c.type + 8);
    EXPECT(ASN1_ENUMERATED_get(e) == c.v);
    EXPECT(ASN1_INTEGER_get(e) == -1);  // another type
    ASN1_ENUMERATED_free(e);
    ASN1_INTEGER_free(a);
  }
  ASN1_INTEGER* big = ASN1_INTEGER_new();
  REQUIRE(big != nullptr);
  REQUIRE(ASN1_STRING_set(big, "\x01\x00\x00\x00\x00\x00\x00\x00\x00", 9));
  EXPECT(ASN1_INTEGER_get(big) == -1);
  big->type = V_ASN1_ENUMERATED;
  EXPECT(ASN1_ENUMERATED_get(big) == 4294967295L);
  // A buffer of 9 bytes or more is kept.
  unsigned char* buffer = big->data;
  REQUIRE(ASN1_INTEGER_set(big, 7));
  EXPECT(big->data == buffer);
  EXPECT(ASN1_INTEGER_get(big) == 7);
  ASN1_INTEGER_free(big);
  EXPECT(ASN1_INTEGER_get(nullptr) == 0);
}

TEST_CASE("big numbers convert both ways, zero differing between INTEGER and ENUMERATED") {
  const char* numbers[] = {"0", "1", "-1", "128", "-129", "123456789012345678901234567890",
                           "-340282366920938463463374607431768211456"};
  for (const char* text : numbers) {
    CAPTURE(text);
    BIGNUM* bn = nullptr;
    REQUIRE(BN_dec2bn(&bn, text) != 0);
    ASN1_INTEGER* a = BN_to_ASN1_INTEGER(bn, nullptr);
    REQUIRE(a != nullptr);
    EXPECT(a->type == (text[0] == '-' ? 258 : 2));
    BIGNUM* back = ASN1_INTEGER_to_BN(a, nullptr);
    REQUIRE(back != nullptr);
    EXPECT(BN_cmp(bn, back) == 0);
    ASN1_ENUMERATED* e = BN_to_ASN1_ENUMERATED(bn, nullptr);
    REQUIRE(e != nullptr);
    REQUIRE(ASN1_ENUMERATED_to_BN(e, back) == back);
    EXPECT(BN_cmp(bn, back) == 0);
    if (BN_is_zero(bn)) {
      EXPECT(a->length == 1);
      EXPECT(a->data[0] == 0);
      EXPECT(e->length == 0);
      EXPECT(e->type == V_ASN1_ENUMERATED);
    }
    ASN1_ENUMERATED_free(e);
    BN_free(back);
    ASN1_INTEGER_free(a);
    BN_free(bn);
  }
}

TEST_CASE("ASN1_INTEGER_cmp orders by sign, then magnitude") {
  struct Case {
    long x, y;
    int sign;
  } cases[] = {{-5, 3, -1}, {3, -5, 1}, {-5, -3, -1}, {300, 5, 1}, {7, 7, 0}, {-7, -7, 0}};
  for (const Case& c : cases) {
    CAPTURE(c.x);
    CAPTURE(c.y);
    ASN1_INTEGER* x = ASN1_INTEGER_new();
    ASN1_INTEGER* y = ASN1_INTEGER_new();
    REQUIRE(ASN1_INTEGER_set(x, c.x));
    REQUIRE(ASN1_INTEGER_set(y, c.y));
    const int r = ASN1_INTEGER_cmp(x, y);
    EXPECT((r > 0) - (r < 0) == c.sign);
    ASN1_INTEGER* d = ASN1_INTEGER_dup(x);
    REQUIRE(d != nullptr);
    EXPECT(ASN1_INTEGER_cmp(d, x) == 0);
    ASN1_INTEGER_free(d);
    ASN1_INTEGER_free(x);
    ASN1_INTEGER_free(y);
  }
}

}  // namespace
