#include "crypto/asn1/tasn_typ.h"

#include <stddef.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_enc.h"
#include "crypto/bn/bn.h"
#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::ErrorCodes;
using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

// A structure of one long field, OPTIONAL so that the absent value omits
// it, for each long item.
struct Number {
  long value;
};
const ASN1_TEMPLATE kLongField = {ASN1_TPL_OPTIONAL, 0, offsetof(Number, value), "value",
                                  &LONG_it};
const ASN1_TEMPLATE kZlongField = {ASN1_TPL_OPTIONAL, 0, offsetof(Number, value), "value",
                                   &ZLONG_it};
const ASN1_ITEM kLongSeq = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, &kLongField, 1, nullptr,
                            sizeof(Number),      "LONG_SEQ"};
const ASN1_ITEM kZlongSeq = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, &kZlongField, 1, nullptr,
                             sizeof(Number),      "ZLONG_SEQ"};

std::string EncodeItem(ASN1_VALUE* value, const ASN1_ITEM* it) {
  unsigned char* der = nullptr;
  const int len = ASN1_item_i2d(value, &der, it);
  if (len <= 0) return std::to_string(len);
  std::string out = Hex(der, static_cast<size_t>(len));
  free(der);
  return out;
}

ASN1_VALUE* DecodeItem(const std::string& hex, const ASN1_ITEM* it) {
  const std::string der = Unhex(hex);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  return ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), it);
}

// A short-form element of the given tag around hex content.
std::string Element(const char* tag, const std::string& content) {
  const unsigned char len = static_cast<unsigned char>(content.size() / 2);
  return tag + Hex(&len, 1) + content;
}

// The SEQUENCE holding one INTEGER with the given content octets.
std::string LongSeqHex(const std::string& content) {
  return Element("30", Element("02", content));
}

TEST_CASE("long items read two's-complement content of up to eight octets") {
  struct Case {
    const char* content;
    long value;
  } cases[] = {
      {"7f", 127},  {"0080", 128},         {"ff", -1},
      {"80", -128}, {"ff7f", -129},        {"", 0},
      {"00007f", 127}, {"ffff80", -128},   {"7fffffffffffffff", 0x7fffffffffffffff},
      {"8000000000000000", static_cast<long>(0x8000000000000000)},
  };
  for (const Case& c : cases) {
    CAPTURE(c.content);
    auto* n = reinterpret_cast<Number*>(DecodeItem(LongSeqHex(c.content), &kLongSeq));
    REQUIRE(n != nullptr);
    EXPECT(n->value == c.value);
    ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(n), &kLongSeq);
  }
}

TEST_CASE("long items refuse nine octets and their absent value") {
  struct Case {
    const ASN1_ITEM* it;
    const char* content;
  } cases[] = {
      {&kLongSeq, "000000000000000001"},
      {&kLongSeq, "7fffffff"},
      {&kZlongSeq, "00"},
      {&kZlongSeq, ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.content);
    ERR_clear_error();
    EXPECT(DecodeItem(LongSeqHex(c.content), c.it) == nullptr);
    const std::vector<std::string> errors = ErrorCodes();
    REQUIRE(!errors.empty());
    EXPECT(errors[0] == "12:" + std::to_string(ASN1_R_INTEGER_TOO_LARGE_FOR_LONG));
  }
}

TEST_CASE("long items write the shortest content and omit their absent value") {
  struct Case {
    const ASN1_ITEM* it;
    long value;
    const char* der;
  } cases[] = {
      {&kLongSeq, 0, "3003020100"},
      {&kLongSeq, 127, "300302017f"},
      {&kLongSeq, 128, "30040202" "0080"},
      {&kLongSeq, -1, "30030201ff"},
      {&kLongSeq, -128, "3003020180"},
      {&kLongSeq, -129, "30040202ff7f"},
      {&kLongSeq, 2147483647, "3000"},
      {&kLongSeq, 2147483648, "300702050080000000"},
      {&kLongSeq, static_cast<long>(0x8000000000000000), "300a02088000000000000000"},
      {&kZlongSeq, 0, "3000"},
      {&kZlongSeq, 2147483647, "300602047fffffff"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    auto* n = reinterpret_cast<Number*>(ASN1_item_new(c.it));
    REQUIRE(n != nullptr);
    EXPECT(n->value == c.it->templates->item->size);
    n->value = c.value;
    EXPECT(EncodeItem(reinterpret_cast<ASN1_VALUE*>(n), c.it) == c.der);
    ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(n), c.it);
  }
}

TEST_CASE("a long value prints in decimal") {
  BIO* out = BIO_new(BIO_s_mem());
  REQUIRE(out != nullptr);
  long value = -129;
  const auto* pf = static_cast<const ASN1_PRIMITIVE_FUNCS*>(LONG_it.functions);
  EXPECT(pf->print_fn(out, reinterpret_cast<ASN1_VALUE**>(&value), &LONG_it, 0, nullptr) == 5);
  EXPECT(crypto_test::MemText(out) == "-129\n");
  BIO_free(out);
}

TEST_CASE("big-number items are unsigned magnitudes on the wire") {
  struct Case {
    const char* hex_value;  // "-" for negative
    const char* content;
  } cases[] = {
      {"0", "00"}, {"FF", "00ff"}, {"0100", "0100"}, {"-05", "05"}, {"7F", "7f"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex_value);
    BIGNUM* bn = nullptr;
    REQUIRE(BN_hex2bn(&bn, c.hex_value));
    unsigned char* der = nullptr;
    const int len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(bn), &der, &BIGNUM_it);
    REQUIRE(len > 0);
    EXPECT(Hex(der, static_cast<size_t>(len)) == Element("02", c.content));
    free(der);
    BN_free(bn);
  }
  struct Read {
    const char* der;
    BN_ULONG value;
  } reads[] = {{"0201ff", 255}, {"0203000001", 1}, {"020100", 0}, {"0200", 0}};
  for (const Read& r : reads) {
    CAPTURE(r.der);
    for (const ASN1_ITEM* it : {&BIGNUM_it, &CBIGNUM_it}) {
      auto* bn = reinterpret_cast<BIGNUM*>(DecodeItem(r.der, it));
      REQUIRE(bn != nullptr);
      EXPECT(BN_get_word(bn) == r.value);
      EXPECT(!BN_is_negative(bn));
      ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(bn), it);
    }
  }
}

TEST_CASE("multi-string items take only the types of their mask") {
  struct Case {
    const ASN1_ITEM* it;
    const char* der;
    int type;  // 0: refused with MSTRING_WRONG_TAG
  } cases[] = {
      {&DIRECTORYSTRING_it, "16024141", 0},
      {&DIRECTORYSTRING_it, "13024141", V_ASN1_PRINTABLESTRING},
      {&DIRECTORYSTRING_it, "0c0141", V_ASN1_UTF8STRING},
      {&ASN1_PRINTABLE_it, "0a0101", V_ASN1_ENUMERATED},
      // Found by fuzzing names: the sign stays in the type, not the tag.
      {&ASN1_PRINTABLE_it, "0a01ff", V_ASN1_NEG_ENUMERATED},
      {&ASN1_PRINTABLE_it, "30030201" "05", V_ASN1_SEQUENCE},
      {&ASN1_PRINTABLE_it, "040141", 0},
      {&DISPLAYTEXT_it, "1a0141", V_ASN1_VISIBLESTRING},
      {&DISPLAYTEXT_it, "130141", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.der);
    ERR_clear_error();
    auto* s = reinterpret_cast<ASN1_STRING*>(DecodeItem(c.der, c.it));
    if (c.type == 0) {
      EXPECT(s == nullptr);
      const std::vector<std::string> errors = ErrorCodes();
      REQUIRE(!errors.empty());
      EXPECT(errors[0] == "12:" + std::to_string(ASN1_R_MSTRING_WRONG_TAG));
      continue;
    }
    REQUIRE(s != nullptr);
    EXPECT(s->type == c.type);
    EXPECT(EncodeItem(reinterpret_cast<ASN1_VALUE*>(s), c.it) == c.der);
    ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(s), c.it);
  }
}

TEST_CASE("the d2i and i2d families run the walkers over their items") {
  const std::string der = Unhex("0403616263");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_OCTET_STRING* s = d2i_ASN1_OCTET_STRING(nullptr, &p, static_cast<long>(der.size()));
  REQUIRE(s != nullptr);
  EXPECT(p == reinterpret_cast<const unsigned char*>(der.data()) + der.size());
  EXPECT(std::string(reinterpret_cast<char*>(s->data), s->length) == "abc");
  unsigned char buf[8];
  unsigned char* out = buf;
  EXPECT(i2d_ASN1_OCTET_STRING(s, &out) == 5);
  EXPECT(out == buf + 5);
  EXPECT(Hex(buf, 5) == "0403616263");
  p = reinterpret_cast<const unsigned char*>(der.data());
  EXPECT(d2i_ASN1_IA5STRING(nullptr, &p, static_cast<long>(der.size())) == nullptr);
  ERR_clear_error();
  ASN1_OCTET_STRING_free(s);

  ASN1_TYPE* any = ASN1_TYPE_new();
  REQUIRE(any != nullptr);
  EXPECT(any->type == -1);
  EXPECT(any->value.ptr == nullptr);
  ASN1_TYPE_free(any);
  const std::string boolean = Unhex("0101ff");
  p = reinterpret_cast<const unsigned char*>(boolean.data());
  any = d2i_ASN1_TYPE(nullptr, &p, 3);
  REQUIRE(any != nullptr);
  EXPECT(ASN1_TYPE_get(any) == V_ASN1_BOOLEAN);
  EXPECT(any->value.boolean == 0xff);
  EXPECT(i2d_ASN1_TYPE(any, nullptr) == 3);
  ASN1_TYPE_free(any);

  ASN1_NULL* null = ASN1_NULL_new();
  EXPECT(null == reinterpret_cast<ASN1_NULL*>(1));
  ASN1_NULL_free(null);
}

TEST_CASE("new string values carry their item's type") {
  struct Case {
    ASN1_STRING* (*make)();
    int type;
  } cases[] = {
      {ASN1_OCTET_STRING_new, 4},   {ASN1_INTEGER_new, 2},       {ASN1_ENUMERATED_new, 10},
      {ASN1_BIT_STRING_new, 3},     {ASN1_UTF8STRING_new, 12},   {ASN1_PRINTABLESTRING_new, 19},
      {ASN1_T61STRING_new, 20},     {ASN1_IA5STRING_new, 22},    {ASN1_GENERALSTRING_new, 27},
      {ASN1_UTCTIME_new, 23},       {ASN1_GENERALIZEDTIME_new, 24},
      {ASN1_VISIBLESTRING_new, 26}, {ASN1_UNIVERSALSTRING_new, 28}, {ASN1_BMPSTRING_new, 30},
  };
  for (const Case& c : cases) {
    CAPTURE(c.type);
    ASN1_STRING* s = c.make();
    REQUIRE(s != nullptr);
    EXPECT(s->type == c.type);
    EXPECT(s->length == 0);
    ASN1_STRING_free(s);
  }
}

TEST_CASE("a SET OF ANY is written sorted and the list keeps its order") {
  // INTEGER 2, BOOLEAN TRUE, INTEGER 1 as a SEQUENCE OF.
  const std::string der = Unhex("30090201020101ff020101");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_SEQUENCE_ANY* list = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, static_cast<long>(der.size()));
  REQUIRE(list != nullptr);
  REQUIRE(sk_ASN1_TYPE_num(list) == 3);
  unsigned char* out = nullptr;
  int len = i2d_ASN1_SET_ANY(list, &out);
  REQUIRE(len == 11);
  EXPECT(Hex(out, 11) == "31090101ff020101020102");
  free(out);
  EXPECT(ASN1_TYPE_get(sk_ASN1_TYPE_value(list, 0)) == V_ASN1_INTEGER);
  EXPECT(ASN1_TYPE_get(sk_ASN1_TYPE_value(list, 1)) == V_ASN1_BOOLEAN);
  out = nullptr;
  len = i2d_ASN1_SEQUENCE_ANY(list, &out);
  REQUIRE(len == 11);
  EXPECT(Hex(out, 11) == "30090201020101ff020101");
  free(out);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(list), &ASN1_SEQUENCE_ANY_it);
  EXPECT(JoinedErrorCodes().empty());
}

TEST_CASE("items are named after themselves") {
  EXPECT(std::string(ASN1_OCTET_STRING_it.item_name) == "ASN1_OCTET_STRING");
  EXPECT(std::string(DIRECTORYSTRING_it.item_name) == "DIRECTORYSTRING");
  EXPECT(ASN1_PRINTABLE_it.type_code == 0x13D17);
  EXPECT(DISPLAYTEXT_it.type_code == 0x2850);
  EXPECT(DIRECTORYSTRING_it.type_code == 0x2906);
}

}  // namespace
