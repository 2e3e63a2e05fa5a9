#include "crypto/asn1/a_bytes.h"

#include <string.h>

#include <string>
#include <vector>

#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/asn1_reasons.h"
#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::ErrorCodes;
using crypto_test::Hex;
using crypto_test::Unhex;

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

std::string Data(const ASN1_STRING* s) {
  return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

TEST_CASE("d2i_ASN1_bytes joins the pieces of a constructed string") {
  struct Case {
    const char* der;
    int tag;
    const char* data;  // hex, or the queued codes when null is expected
    size_t consumed;
  } cases[] = {
      {"0403414243", 4, "414243", 5},
      {"0400", 4, "", 2},
      {"2406040141040142", 4, "4142", 8},
      {"24800402414204014300002020", 4, "414243", 11},
      {"2409040241422403040143", 4, "414243", 11},
      {"2400", 4, "", 2},
      {"0c0268690500", 12, "6869", 4},
      // A piece of another tag.
      {"2403050100", 4, "12:185 12:12", 0},
      // Pieces running past the declared length.
      {"2402040141", 4, "12:100", 0},
      // Input ending before the end-of-contents octets.
      {"2480040141", 4, "12:150", 0},
      {"0403", 4, "12:175 12:103", 0},
      {"0201", 4, "12:175 12:103", 0},
      {"0201ff", 4, "12:185", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.der);
    const std::string der = Unhex(c.der);
    const unsigned char* p = Bytes(der);
    ASN1_STRING* s = d2i_ASN1_bytes(nullptr, &p, static_cast<long>(der.size()), c.tag, 0);
    if (c.consumed == 0) {
      EXPECT(s == nullptr);
      EXPECT(p == Bytes(der));
      EXPECT(crypto_test::JoinedErrorCodes() == c.data);
      ERR_clear_error();
      continue;
    }
    REQUIRE(s != nullptr);
    EXPECT(Hex(s->data, static_cast<size_t>(s->length)) == c.data);
    EXPECT(s->type == c.tag);
    EXPECT(static_cast<size_t>(p - Bytes(der)) == c.consumed);
    if (s->length > 0) EXPECT(s->data[s->length] == 0);
    ASN1_STRING_free(s);
  }
}

// inner as the one piece of a constructed OCTET STRING.
std::string Wrap(const std::string& inner) {
  return std::string("\x24") + static_cast<char>(inner.size()) + inner;
}

TEST_CASE("d2i_ASN1_bytes refuses pieces nested past five levels") {
  // Five constructed levels around a primitive piece read; a sixth does not.
  std::string der5 = Unhex("040141");
  for (int i = 0; i < 5; i++) der5 = Wrap(der5);
  const unsigned char* p = Bytes(der5);
  ASN1_STRING* s = d2i_ASN1_bytes(nullptr, &p, static_cast<long>(der5.size()), 4, 0);
  REQUIRE(s != nullptr);
  EXPECT(Data(s) == "A");
  ASN1_STRING_free(s);

  const std::string der6 = Wrap(der5);
  p = Bytes(der6);
  EXPECT(d2i_ASN1_bytes(nullptr, &p, static_cast<long>(der6.size()), 4, 0) == nullptr);
  EXPECT(ErrorCodes().front() == "12:157");
  ERR_clear_error();

  // A long run of indefinite headers ends in the same refusal, not deep
  // recursion.
  std::string deep;
  for (int i = 0; i < 100000; i++) deep += "\x24\x80";
  p = Bytes(deep);
  EXPECT(d2i_ASN1_bytes(nullptr, &p, static_cast<long>(deep.size()), 4, 0) == nullptr);
  ERR_clear_error();
}

TEST_CASE("d2i_ASN1_bytes reuses the caller's string and keeps it on failure") {
  ASN1_STRING* s = ASN1_STRING_new();
  REQUIRE(ASN1_STRING_set(s, "old", 3));
  ASN1_STRING* slot = s;
  const std::string bad = Unhex("2402040141");
  const unsigned char* p = Bytes(bad);
  EXPECT(d2i_ASN1_bytes(&slot, &p, static_cast<long>(bad.size()), 4, 0) == nullptr);
  EXPECT(slot == s);
  EXPECT(Data(s) == "old");
  ERR_clear_error();

  const std::string good = Unhex("24800401410401420000");
  p = Bytes(good);
  EXPECT(d2i_ASN1_bytes(&slot, &p, static_cast<long>(good.size()), 4, 0) == s);
  EXPECT(Data(s) == "AB");
  ASN1_STRING_free(s);
}

TEST_CASE("asn1_collate_primitive refuses a null string with the context's reason") {
  ASN1_LEGACY_CTX ctx = {};
  EXPECT(asn1_collate_primitive(nullptr, &ctx) == 0);
  EXPECT(ErrorCodes() == std::vector<std::string>{"12:67"});
  ERR_clear_error();
}

TEST_CASE("d2i_ASN1_type_bytes reads the element types its mask allows") {
  struct Case {
    const char* der;
    unsigned long mask;
    const char* data;  // hex, or the queued code when null is expected
    int type;
  } cases[] = {
      {"1303414243", B_ASN1_PRINTABLESTRING, "414243", 19},
      {"0c00", B_ASN1_UTF8STRING | B_ASN1_PRINTABLESTRING, "", 12},
      // Constructed contents are copied as they are.
      {"2403040141", B_ASN1_OCTET_STRING, "040141", 4},
      {"03020780", B_ASN1_BIT_STRING, "80", 3},
      {"1303414243", B_ASN1_UTF8STRING, "12:186", 0},
      {"1f2001ff", ~0ul, "12:173", 0},
      {"13", ~0ul, "12:121 12:103", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.der);
    const std::string der = Unhex(c.der);
    const unsigned char* p = Bytes(der);
    ASN1_STRING* s = d2i_ASN1_type_bytes(nullptr, &p, static_cast<long>(der.size()),
                                         static_cast<int>(c.mask));
    if (c.type == 0) {
      EXPECT(s == nullptr);
      EXPECT(p == Bytes(der));
      EXPECT(crypto_test::JoinedErrorCodes() == c.data);
      ERR_clear_error();
      continue;
    }
    REQUIRE(s != nullptr);
    EXPECT(Hex(s->data, static_cast<size_t>(s->length)) == c.data);
    EXPECT(s->type == c.type);
    EXPECT(p == Bytes(der) + der.size());
    ASN1_STRING_free(s);
  }
}

TEST_CASE("i2d_ASN1_bytes writes one definite element of the tag and class") {
  struct Case {
    int tag, tag_class;
    const char* der;
  } cases[] = {
      {16, V_ASN1_UNIVERSAL, "3003616263"},
      {17, V_ASN1_UNIVERSAL, "3103616263"},
      {4, V_ASN1_UNIVERSAL, "0403616263"},
      {2, V_ASN1_CONTEXT_SPECIFIC, "8203616263"},
      {3, V_ASN1_UNIVERSAL, "030400616263"},
  };
  ASN1_STRING* s = ASN1_STRING_new();
  REQUIRE(ASN1_STRING_set(s, "abc", 3));
  for (const Case& c : cases) {
    CAPTURE(c.tag);
    const int len = i2d_ASN1_bytes(s, nullptr, c.tag, c.tag_class);
    REQUIRE(len == static_cast<int>(strlen(c.der) / 2));
    std::string out(static_cast<size_t>(len), '\0');
    unsigned char* p = reinterpret_cast<unsigned char*>(out.data());
    EXPECT(i2d_ASN1_bytes(s, &p, c.tag, c.tag_class) == len);
    EXPECT(p == reinterpret_cast<unsigned char*>(out.data()) + len);
    EXPECT(Hex(out.data(), out.size()) == c.der);
  }
  ASN1_STRING_free(s);
  EXPECT(i2d_ASN1_bytes(nullptr, nullptr, 4, 0) == 0);
}

}  // namespace
