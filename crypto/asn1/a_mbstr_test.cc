#include "crypto/asn1/a_mbstr.h"

#include <string>
#include <vector>

#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::Unhex;

TEST_CASE("text converts to the first allowed type that holds every character") {
  struct Case {
    const char* hex;
    int inform;
    unsigned long mask;
    int type;          // or -1
    const char* want;  // content, or the queued code
  } cases[] = {
      {"48656c6c6f", MBSTRING_ASC, 0x2806, 19, "48656c6c6f"},
      {"612a62", MBSTRING_ASC, 0x2806, 20, "612a62"},
      {"612a62", MBSTRING_ASC, 0x2816, 22, "612a62"},
      {"612a62", MBSTRING_ASC, 0, 20, "612a62"},  // 0 stands for the directory types
      {"e9", MBSTRING_ASC, 0x2806, 20, "e9"},
      {"e9", MBSTRING_ASC, 0x2800, 30, "00e9"},
      {"e9", MBSTRING_ASC, 0x2000, 12, "c3a9"},
      {"c3a9", MBSTRING_UTF8, 0x0802, 30, "00e9"},
      {"c3a9", MBSTRING_UTF8, 0x2000, 12, "c3a9"},
      {"c3a9", MBSTRING_UTF8, 0x0004, 20, "e9"},
      {"f09f9880", MBSTRING_UTF8, 0x0800, -1, "12:124"},
      {"f09f9880", MBSTRING_UTF8, 0x0900, 28, "0001f600"},
      {"f09f9880", MBSTRING_UTF8, 0x0001, 12, "f09f9880"},  // only NumericString: UTF-8
      {"610062", MBSTRING_ASC, 0x0002, -1, "12:124"},
      {"004100e9", MBSTRING_BMP, 0x2806, 20, "41e9"},
      {"004120ac", MBSTRING_BMP, 0x2000, 12, "41e282ac"},
      {"000041", MBSTRING_BMP, 0x2806, -1, "12:140"},
      {"0000004100010000", MBSTRING_UNIV, 0x0800, -1, "12:124"},
      {"0000004100010000", MBSTRING_UNIV, 0x2800, 12, "41f0908080"},
      {"000041", MBSTRING_UNIV, 0x2800, -1, "12:147"},
      {"c080", MBSTRING_UTF8, 0x2800, -1, "12:148"},
      {"41", 0x1003, 0x2800, -1, "12:180"},
      {"", MBSTRING_UTF8, 0x2806, 19, ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    CAPTURE(c.mask);
    const std::string in = Unhex(c.hex);
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    EXPECT(ASN1_mbstring_copy(nullptr, bytes, int(in.size()), c.inform, c.mask) == c.type);
    ASN1_STRING* s = nullptr;
    const int type = ASN1_mbstring_copy(&s, bytes, int(in.size()), c.inform, c.mask);
    const std::string codes = crypto_test::JoinedErrorCodes();
    EXPECT(type == c.type);
    if (type < 0) {
      EXPECT(s == nullptr);
      EXPECT(codes == std::string(c.want) + " " + c.want);  // the measuring call's, then this
      continue;
    }
    REQUIRE(s != nullptr);
    EXPECT(s->type == c.type);
    EXPECT(Hex(s->data, s->length) == c.want);
    EXPECT(s->data[s->length] == 0);
    ASN1_STRING_free(s);
  }
}

TEST_CASE("character counts outside the bounds are refused with the bound as data") {
  struct Case {
    const char* text;
    long min, max;
    int reason;
    const char* data;
  } cases[] = {
      {"USA", 2, 2, ASN1_R_STRING_TOO_LONG, "maxsize=2"},
      {"U", 2, 2, ASN1_R_STRING_TOO_SHORT, "minsize=2"},
      {"US", 2, 2, 0, ""},
      {"", -1, -1, 0, ""},
      {"\xc3\xa9\xc3\xa9", 1, 2, 0, ""},  // UTF-8 counts characters, not bytes
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    ASN1_STRING* s = nullptr;
    const int type = ASN1_mbstring_ncopy(&s, reinterpret_cast<const unsigned char*>(c.text), -1,
                                         MBSTRING_UTF8, 0x2000, c.min, c.max);
    if (c.reason == 0) {
      EXPECT(type == V_ASN1_UTF8STRING);
      ASN1_STRING_free(s);
      continue;
    }
    EXPECT(type == -1);
    const char* data = nullptr;
    int flags = 0;
    const uint32_t e = ERR_peek_last_error_line_data(nullptr, nullptr, &data, &flags);
    EXPECT(ERR_GET_REASON(e) == c.reason);
    REQUIRE(data != nullptr);
    EXPECT(std::string(data) == c.data);
    ERR_clear_error();
  }
}

TEST_CASE("a string in the slot is reused with its old content replaced") {
  ASN1_STRING* s = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
  REQUIRE(s != nullptr);
  REQUIRE(ASN1_STRING_set(s, "old content", -1));
  ASN1_STRING* slot = s;
  EXPECT(ASN1_mbstring_copy(&slot, reinterpret_cast<const unsigned char*>("\xe9"), 1,
                            MBSTRING_ASC, B_ASN1_BMPSTRING) == V_ASN1_BMPSTRING);
  EXPECT(slot == s);
  EXPECT(s->type == V_ASN1_BMPSTRING);
  EXPECT(Hex(s->data, s->length) == "00e9");
  ASN1_STRING_free(s);
}

TEST_CASE("byte strings classify as printable, IA5 or T61") {
  struct Case {
    const char* text;
    int len;
    int type;
  } cases[] = {
      {"Hello, World (1+1=2)?", -1, 19}, {"a*b", 0, 22},  {"a\xe9", 0, 20},
      {"ab*", 2, 19},                    {"a@b\xff", 3, 22}, {"", 0, 19},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT(ASN1_PRINTABLE_type(reinterpret_cast<const unsigned char*>(c.text), c.len) == c.type);
  }
  EXPECT(ASN1_PRINTABLE_type(nullptr, 5) == 19);
}

TEST_CASE("a UniversalString of bytes narrows in place, anything else is left") {
  struct Case {
    const char* hex;
    int type;
    int result;
    const char* want;
    int want_type;
  } cases[] = {
      {"0000004100000042", 28, 1, "4142", 19},
      {"000000410000002a", 28, 1, "412a", 22},
      {"00000141", 28, 0, "00000141", 28},
      {"000041", 28, 0, "000041", 28},
      {"00000041", 12, 0, "00000041", 12},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    ASN1_STRING* s = ASN1_STRING_type_new(c.type);
    const std::string bytes = Unhex(c.hex);
    REQUIRE(ASN1_STRING_set(s, bytes.data(), int(bytes.size())));
    EXPECT(ASN1_UNIVERSALSTRING_to_string(s) == c.result);
    EXPECT(Hex(s->data, s->length) == c.want);
    EXPECT(s->type == c.want_type);
    ASN1_STRING_free(s);
  }
}

TEST_CASE("universal tags map to their type bits") {
  const unsigned long want[31] = {0,       0,      0,      0x400,  0x200,  0,      0,     0x1000,
                                  0x1000,  0x1000, 0x1000, 0x1000, 0x2000, 0x1000, 0x1000, 0x1000,
                                  0x10000, 0,      0x1,    0x2,    0x4,    0x8,    0x10,  0x4000,
                                  0x8000,  0x20,   0x40,   0x80,   0x100,  0x1000, 0x800};
  for (int tag = 0; tag <= 30; tag++) {
    CAPTURE(tag);
    EXPECT(ASN1_tag2bit(tag) == want[tag]);
  }
  EXPECT(ASN1_tag2bit(-1) == 0);
  EXPECT(ASN1_tag2bit(31) == 0);
}

}  // namespace
