#include "crypto/asn1/a_object.h"

#include <string.h>

#include <string>
#include <vector>

#include "crypto/bio/bio.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::ErrorCodes;
using crypto_test::Hex;
using crypto_test::Unhex;

// Content octets of the text, or the error codes when it is refused.
std::string Encode(const char* text) {
  const int len = a2d_ASN1_OBJECT(nullptr, 0, text, -1);
  if (len <= 0) {
    std::string errors;
    for (const std::string& e : ErrorCodes()) errors += "error " + e;
    return errors;
  }
  std::vector<unsigned char> out(static_cast<size_t>(len));
  EXPECT(a2d_ASN1_OBJECT(out.data(), len, text, -1) == len);
  return Hex(out.data(), out.size());
}

TEST_CASE("dotted text encodes to content octets or gives its reason") {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"1.2.840.113549", "2a864886f70d"},
      {"2.999", "8837"},
      {"1 2 3", "2a03"},
      {"1.2..3", "2a0003"},
      {"1.2.", "2a"},
      {"0.0", "00"},
      {"2.5.4.3", "550403"},
      // 2^64 - 1 and 2^64 take the big-number path.
      {"1.2.18446744073709551615", "2a81ffffffffffffffff7f"},
      {"1.2.18446744073709551616", "2a82808080808080808000"},
      {"2.18446744073709551535", "81ffffffffffffffff7f"},
      {"1.40", "error 12:165"},
      {"0.99999999999999999999999", "error 12:165"},
      {"3.1", "error 12:120"},
      {"12.3", "error 12:145"},
      {"1.2a", "error 12:141"},
      {"1", "error 12:152"},
      {"1.", ""},
      {"12", ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT(Encode(c.text) == c.want);
  }
  EXPECT(a2d_ASN1_OBJECT(nullptr, 0, "", 0) == 0);
  EXPECT(ErrorCodes().empty());
}

TEST_CASE("a2d measures without a buffer and refuses one that is too small") {
  EXPECT(a2d_ASN1_OBJECT(nullptr, 0, "1.2.840", -1) == 3);
  unsigned char out[2];
  EXPECT(a2d_ASN1_OBJECT(out, sizeof(out), "1.2.840", -1) == 0);
  EXPECT(ErrorCodes() == std::vector<std::string>{"12:107"});
  // Only the given length of the text is read.
  unsigned char three[3];
  EXPECT(a2d_ASN1_OBJECT(three, sizeof(three), "1.2.840.5", 7) == 3);
  EXPECT(Hex(three, 3) == "2a8648");
}

TEST_CASE("content octets: a final continuation and 0x80 starting an arc are refused") {
  struct Case {
    const char* hex;
    bool ok;
  } cases[] = {
      {"2a86", false}, {"8001", false}, {"2a8001", false}, {"2a868001", true}, {"", false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    const std::string bytes = Unhex(c.hex);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    ASN1_OBJECT* obj = c2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(bytes.size()));
    EXPECT((obj != nullptr) == c.ok);
    if (obj != nullptr) {
      EXPECT(Hex(obj->data, static_cast<size_t>(obj->length)) == c.hex);
      EXPECT(p == reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
      EXPECT(obj->nid == 0);
    } else {
      EXPECT(ErrorCodes() == std::vector<std::string>{"12:144"});
    }
    ASN1_OBJECT_free(obj);
  }
}

TEST_CASE("c2i reuses a heap record in the slot and clears its names") {
  ASN1_OBJECT* obj = ASN1_OBJECT_create(13, reinterpret_cast<const unsigned char*>("\x55\x04\x03"),
                                        3, "CN", "commonName");
  REQUIRE(obj != nullptr);
  ASN1_OBJECT* slot = obj;
  const std::string longer = Unhex("2a864886f70d010101");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(longer.data());
  EXPECT(c2i_ASN1_OBJECT(&slot, &p, static_cast<long>(longer.size())) == obj);
  EXPECT(slot == obj);
  EXPECT(obj->short_name == nullptr);
  EXPECT(obj->long_name == nullptr);
  EXPECT(Hex(obj->data, static_cast<size_t>(obj->length)) == "2a864886f70d010101");
  ASN1_OBJECT_free(obj);

  // A built-in record in the slot is not written over.
  ASN1_OBJECT* builtin = OBJ_nid2obj(13);
  slot = builtin;
  p = reinterpret_cast<const unsigned char*>(longer.data());
  ASN1_OBJECT* fresh = c2i_ASN1_OBJECT(&slot, &p, static_cast<long>(longer.size()));
  REQUIRE(fresh != nullptr);
  EXPECT(fresh != builtin);
  EXPECT(slot == fresh);
  EXPECT(OBJ_obj2nid(builtin) == 13);
  EXPECT(builtin->length == 3);
  ASN1_OBJECT_free(fresh);
}

TEST_CASE("d2i reads one element, checks its tag number and i2d writes it back") {
  struct Case {
    const char* hex;
    const char* error;  // the queued codes, empty when the element reads
  } cases[] = {
      {"0603550403", ""},
      {"0603550403ff", ""},  // bytes after the element are left
      {"2603550403", ""},    // constructed bit and class are not looked at
      {"8603550403", ""},
      {"0403550403", "12:114"},
      {"", "12:121 12:103"},
      {"06035504", "12:175 12:103"},  // content past the bound
      {"0680", "12:121 12:103"},
      {"0600", "12:144"},
      {"06022a86", "12:144"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    const std::string der = Unhex(c.hex);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    ASN1_OBJECT* obj = d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(der.size()));
    if (*c.error == 0) {
      REQUIRE(obj != nullptr);
      EXPECT(p == reinterpret_cast<const unsigned char*>(der.data()) + 5);
      EXPECT(OBJ_obj2nid(obj) == 13);
      unsigned char out[8];
      unsigned char* q = out;
      EXPECT(i2d_ASN1_OBJECT(obj, nullptr) == 5);
      EXPECT(i2d_ASN1_OBJECT(obj, &q) == 5);
      EXPECT(q == out + 5);
      EXPECT(Hex(out, 5) == "0603550403");
    } else {
      EXPECT(obj == nullptr);
      EXPECT(crypto_test::JoinedErrorCodes() == c.error);
    }
    ASN1_OBJECT_free(obj);
  }
}

TEST_CASE("i2d writes the long form of the length for 128 content octets or more") {
  std::string content(200, '\x01');
  ASN1_OBJECT* obj = ASN1_OBJECT_create(0, reinterpret_cast<const unsigned char*>(content.data()),
                                        200, nullptr, nullptr);
  REQUIRE(obj != nullptr);
  std::vector<unsigned char> out(203);
  unsigned char* q = out.data();
  EXPECT(i2d_ASN1_OBJECT(obj, &q) == 203);
  EXPECT(Hex(out.data(), 4) == "0681c801");
  const unsigned char* p = out.data();
  ASN1_OBJECT* back = d2i_ASN1_OBJECT(nullptr, &p, 203);
  const unsigned char* none = nullptr;
  EXPECT(d2i_ASN1_OBJECT(nullptr, &none, 5) == nullptr);
  EXPECT(d2i_ASN1_OBJECT(nullptr, nullptr, 5) == nullptr);
  EXPECT(ErrorCodes() == std::vector<std::string>{"12:103", "12:103"});
  REQUIRE(back != nullptr);
  EXPECT(OBJ_cmp(obj, back) == 0);
  ASN1_OBJECT_free(back);
  ASN1_OBJECT_free(obj);
  EXPECT(i2d_ASN1_OBJECT(nullptr, nullptr) == 0);
}

TEST_CASE("a created record owns copies of octets and names; free leaves built-in ones") {
  char short_name[] = "short";
  unsigned char data[] = {0x2a, 0x03};
  ASN1_OBJECT* obj = ASN1_OBJECT_create(5, data, 2, short_name, nullptr);
  REQUIRE(obj != nullptr);
  short_name[0] = 'X';
  data[0] = 0;
  EXPECT(std::string(obj->short_name) == "short");
  EXPECT(obj->long_name == nullptr);
  EXPECT(obj->data[0] == 0x2a);
  EXPECT(obj->nid == 5);
  EXPECT(obj->flags == (ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
                       ASN1_OBJECT_FLAG_DYNAMIC_DATA));
  ASN1_OBJECT_free(obj);
  ASN1_OBJECT_free(OBJ_nid2obj(6));
  EXPECT(std::string(OBJ_nid2sn(6)) == "rsaEncryption");
  ASN1_OBJECT_free(nullptr);
}

TEST_CASE("i2a writes the name, the dotted numbers of any length, NULL or <INVALID>") {
  // 40 arcs of 123456: 278 characters of text, past the first buffer.
  std::string long_text = "1.2";
  for (int i = 0; i < 40; i++) long_text += ".123456";
  std::vector<unsigned char> long_octets(
      static_cast<size_t>(a2d_ASN1_OBJECT(nullptr, 0, long_text.c_str(), -1)));
  REQUIRE(!long_octets.empty());
  REQUIRE(a2d_ASN1_OBJECT(long_octets.data(), int(long_octets.size()), long_text.c_str(), -1) ==
          int(long_octets.size()));
  const unsigned char empty_data[1] = {0};
  const unsigned char truncated[] = {0x2a, 0x86};
  const unsigned char unknown[] = {0x2a, 0x03, 0x04};
  struct Case {
    const unsigned char* data;
    int length;
    std::string want;
  } cases[] = {
      {reinterpret_cast<const unsigned char*>("\x55\x04\x03"), 3, "commonName"},
      {unknown, 3, "1.2.3.4"},
      {long_octets.data(), int(long_octets.size()), long_text},
      {truncated, 2, "<INVALID>"},
      {empty_data, 0, "NULL"},  // the registry's object of no octets
      {nullptr, 0, "NULL"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.want);
    ASN1_OBJECT obj = {nullptr, nullptr, 0, c.length, c.data, 0};
    BIO* bio = BIO_new(BIO_s_mem());
    REQUIRE(bio != nullptr);
    const int n = i2a_ASN1_OBJECT(bio, &obj);
    const uint8_t* text;
    size_t len;
    REQUIRE(BIO_mem_contents(bio, &text, &len));
    EXPECT(std::string(reinterpret_cast<const char*>(text), len) == c.want);
    EXPECT(n == int(c.want.size()));
    BIO_free(bio);
  }
  BIO* bio = BIO_new(BIO_s_mem());
  REQUIRE(bio != nullptr);
  EXPECT(i2a_ASN1_OBJECT(bio, nullptr) == 4);
  BIO_free(bio);
  char buf[8];
  ASN1_OBJECT cn = {nullptr, nullptr, 0, 3,
                    reinterpret_cast<const unsigned char*>("\x55\x04\x03"), 0};
  EXPECT(i2t_ASN1_OBJECT(buf, sizeof(buf), &cn) == 10);
  EXPECT(std::string(buf) == "commonN");
}

}  // namespace
