#include "crypto/asn1/tasn_prn.h"

#include <stddef.h>

#include <string>

#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/asn1/test_items.h"
#include "crypto/bn/bn.h"
#include "crypto/obj/obj.h"
#include "crypto/test_util.h"
#include "crypto/x509/x_algor.h"
#include "testing/test.h"

namespace {

using crypto_test::Unhex;
using namespace asn1_test;  // NOLINT: the items under test

std::string Print(ASN1_VALUE* value, const ASN1_ITEM* it, int indent, const ASN1_PCTX* pctx,
                  int expected = 1) {
  BIO* bio = BIO_new(BIO_s_mem());
  EXPECT(ASN1_item_print(bio, value, indent, it, pctx) == expected);
  std::string out = crypto_test::MemText(bio);
  BIO_free(bio);
  return out;
}

ASN1_VALUE* Decode(const std::string& hex, const ASN1_ITEM* it) {
  const std::string der = Unhex(hex);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_VALUE* value = ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), it);
  REQUIRE(value != nullptr);
  return value;
}

TEST_CASE("an algorithm identifier prints one line per field") {
  X509_ALGOR* alg = X509_ALGOR_new();
  REQUIRE(X509_ALGOR_set0(alg, OBJ_nid2obj(668), V_ASN1_NULL, nullptr));
  ASN1_VALUE* value = reinterpret_cast<ASN1_VALUE*>(alg);
  EXPECT(Print(value, &X509_ALGOR_it, 0, nullptr) ==
         "X509_ALGOR: \n"
         "  algorithm: sha256WithRSAEncryption (1.2.840.113549.1.1.11)\n"
         "  parameter: NULL\n");
  ASN1_PCTX* pctx = ASN1_PCTX_new();
  REQUIRE(pctx != nullptr);
  ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_SHOW_SEQUENCE);
  EXPECT(Print(value, &X509_ALGOR_it, 0, pctx) ==
         "X509_ALGOR:  {\n"
         "  algorithm: sha256WithRSAEncryption (1.2.840.113549.1.1.11)\n"
         "  parameter: NULL\n"
         "}\n");
  ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_NO_STRUCT_NAME | ASN1_PCTX_FLAGS_NO_FIELD_NAME);
  EXPECT(Print(value, &X509_ALGOR_it, 0, pctx) ==
         "  sha256WithRSAEncryption (1.2.840.113549.1.1.11)\n"
         "  NULL\n");
  // An ANY shows its type unless told not to.
  ASN1_STRING* s = ASN1_STRING_type_new(V_ASN1_UTF8STRING);
  REQUIRE(ASN1_STRING_set(s, "x", 1));
  REQUIRE(X509_ALGOR_set0(alg, OBJ_nid2obj(668), V_ASN1_UTF8STRING, s));
  ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_SHOW_FIELD_STRUCT_NAME);
  EXPECT(Print(value, &X509_ALGOR_it, 0, pctx) ==
         "X509_ALGOR: \n"
         "  algorithm (ASN1_OBJECT): sha256WithRSAEncryption (1.2.840.113549.1.1.11)\n"
         "  parameter (ASN1_ANY): UTF8STRING:x\n");
  ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_NO_ANY_TYPE);
  EXPECT(Print(value, &X509_ALGOR_it, 0, pctx) ==
         "X509_ALGOR: \n"
         "  algorithm: sha256WithRSAEncryption (1.2.840.113549.1.1.11)\n"
         "  parameter: x\n");
  ASN1_PCTX_free(pctx);
  X509_ALGOR_free(alg);
}

TEST_CASE("absent fields and empty lists print as such") {
  ASN1_VALUE* value = Decode("3003020105", &kIntOct);
  EXPECT(Print(value, &kIntOct, 2, nullptr) == "  INT_OCT: \n    a: 5\n    b: <ABSENT>\n");
  ASN1_PCTX* quiet = ASN1_PCTX_new();
  EXPECT(Print(value, &kIntOct, 0, quiet) == "INT_OCT: \n  a: 5\n");
  ASN1_item_free(value, &kIntOct);

  ASN1_VALUE* list = Decode("30023100", &kList);
  EXPECT(Print(list, &kList, 0, nullptr) == "LIST: \n  numbers:\n    <EMPTY>\n");
  ASN1_PCTX_set_flags(quiet, ASN1_PCTX_FLAGS_SHOW_SSOF | ASN1_PCTX_FLAGS_SHOW_SEQUENCE);
  EXPECT(Print(list, &kList, 0, quiet) == "LIST:  {\n  SET OF numbers {\n    <EMPTY>\n  }\n}\n");
  ASN1_item_free(list, &kList);
  ASN1_VALUE* two = Decode("3008310602010102012a", &kList);
  EXPECT(Print(two, &kList, 0, nullptr) == "LIST: \n  numbers:\n    1\n\n    42\n");
  ASN1_item_free(two, &kList);
  ASN1_PCTX_free(quiet);
}

TEST_CASE("an indent of 45 is written whole") {
  ASN1_VALUE* value = Decode("3003020105", &kIntOct);
  ASN1_PCTX* pctx = ASN1_PCTX_new();
  EXPECT(Print(value, &kIntOct, 45, pctx) ==
         std::string(45, ' ') + "INT_OCT: \n" + std::string(47, ' ') + "a: 5\n");
  ASN1_PCTX_free(pctx);
  ASN1_item_free(value, &kIntOct);
}

TEST_CASE("a CHOICE with an invalid selector says so and succeeds") {
  auto* choice = reinterpret_cast<Alternatives*>(ASN1_item_new(&kChoice));
  choice->selector = 7;
  EXPECT(Print(reinterpret_cast<ASN1_VALUE*>(choice), &kChoice, 0, nullptr) ==
         "ERROR: selector [7] invalid\n");
  choice->selector = -1;
  ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(choice), &kChoice);
  ASN1_VALUE* number = Decode("020103", &kChoice);
  EXPECT(Print(number, &kChoice, 0, nullptr) == "number: 3\n");
  ASN1_item_free(number, &kChoice);
}

struct Fields {
  ASN1_BOOLEAN defaulted;
  ASN1_BOOLEAN plain;
  ASN1_BIT_STRING* bits;
  long number;
  BIGNUM* big;
  ASN1_INTEGER* negative;
};
const ASN1_TEMPLATE kFieldsFields[] = {
    {ASN1_TPL_OPTIONAL, 0, offsetof(Fields, defaulted), "defaulted", &ASN1_FBOOLEAN_it},
    {ASN1_TPL_OPTIONAL, 0, offsetof(Fields, plain), "plain", &ASN1_BOOLEAN_it},
    {0, 0, offsetof(Fields, bits), "bits", &ASN1_BIT_STRING_it},
    {0, 0, offsetof(Fields, number), "number", &LONG_it},
    {0, 0, offsetof(Fields, big), "big", &BIGNUM_it},
    {0, 0, offsetof(Fields, negative), "negative", &ASN1_INTEGER_it},
};
const ASN1_ITEM kFields = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kFieldsFields, 6, nullptr,
                           sizeof(Fields),      "FIELDS"};

TEST_CASE("booleans, bit strings and native numbers print by their types") {
  // BIT STRING with 3 unused bits holding F8; LONG -2; BIGNUM 2^64; INTEGER -300.
  ASN1_VALUE* value = Decode(
      "3016030203f8" "0201fe" "0209010000000000000000" "0202fed4", &kFields);
  auto* f = reinterpret_cast<Fields*>(value);
  EXPECT(f->plain == -1);
  // Unset, a DEFAULT FALSE field prints its default.
  f->defaulted = -1;
  ASN1_PCTX* pctx = ASN1_PCTX_new();
  ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_SHOW_TYPE);
  EXPECT(Print(value, &kFields, 0, pctx) ==
         "FIELDS: \n"
         "  defaulted: BOOLEAN:FALSE\n"
         "  plain: BOOLEAN:BOOL ABSENT\n"
         "  bits: BIT STRING: (3 unused bits)\n"
         "    00000000  f8                                                |.|\n"
         "  number: -2\n"
         "  big: 18446744073709551616\n"
         "  negative: INTEGER:-300\n");
  ASN1_PCTX_free(pctx);
  ASN1_item_free(value, &kFields);
}

}  // namespace
