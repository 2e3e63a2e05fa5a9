#include "crypto/asn1/a_dup.h"

#include <string>

#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/asn1/test_items.h"
#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;
using namespace asn1_test;  // NOLINT: the items under test

ASN1_VALUE* Decode(const std::string& hex, const ASN1_ITEM* it) {
  const std::string der = Unhex(hex);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_VALUE* value = ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), it);
  REQUIRE(value != nullptr);
  return value;
}

TEST_CASE("a duplicate is a separate value with the same encoding") {
  ASN1_VALUE* value = Decode("3006020105040161", &kIntOct);
  auto* copy = static_cast<IntOct*>(ASN1_item_dup(&kIntOct, value));
  REQUIRE(copy != nullptr);
  auto* original = reinterpret_cast<IntOct*>(value);
  EXPECT(copy->a != original->a);
  EXPECT(ASN1_STRING_cmp(copy->b, original->b) == 0);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(copy), &kIntOct);

  auto* s = static_cast<ASN1_OCTET_STRING*>(
      ASN1_dup(reinterpret_cast<i2d_of_void*>(i2d_ASN1_OCTET_STRING),
               reinterpret_cast<d2i_of_void*>(d2i_ASN1_OCTET_STRING), original->b));
  REQUIRE(s != nullptr);
  EXPECT(s != original->b);
  EXPECT(ASN1_STRING_cmp(s, original->b) == 0);
  ASN1_OCTET_STRING_free(s);
  ASN1_item_free(value, &kIntOct);

  EXPECT(ASN1_dup(reinterpret_cast<i2d_of_void*>(i2d_ASN1_OCTET_STRING),
                  reinterpret_cast<d2i_of_void*>(d2i_ASN1_OCTET_STRING), nullptr) == nullptr);
  EXPECT(ASN1_item_dup(&kIntOct, nullptr) == nullptr);
  EXPECT(JoinedErrorCodes().empty());
}

TEST_CASE("a packed value unpacks to the same encoding") {
  ASN1_VALUE* value = Decode("3006020105040161", &kIntOct);
  ASN1_STRING* packed = ASN1_item_pack(value, &kIntOct, nullptr);
  REQUIRE(packed != nullptr);
  EXPECT(Hex(packed->data, static_cast<size_t>(packed->length)) == "3006020105040161");
  // Packing again into the same string replaces its bytes.
  ASN1_STRING* slot = packed;
  ASN1_OCTET_STRING* small = ASN1_OCTET_STRING_new();
  EXPECT(ASN1_item_pack(small, &ASN1_OCTET_STRING_it, &slot) == packed);
  EXPECT(Hex(packed->data, static_cast<size_t>(packed->length)) == "0400");
  ASN1_OCTET_STRING_free(small);
  EXPECT(ASN1_item_pack(value, &kIntOct, &slot) == packed);

  ASN1_VALUE* back = static_cast<ASN1_VALUE*>(ASN1_item_unpack(packed, &kIntOct));
  REQUIRE(back != nullptr);
  EXPECT(ASN1_STRING_cmp(reinterpret_cast<IntOct*>(back)->a,
                         reinterpret_cast<IntOct*>(value)->a) == 0);
  ASN1_item_free(back, &kIntOct);
  EXPECT(ASN1_item_unpack(packed, &kOct) == nullptr);
  const std::string errors = JoinedErrorCodes();
  EXPECT(errors.substr(errors.size() - 6) == "12:108");
  ASN1_STRING_free(packed);
  ASN1_item_free(value, &kIntOct);
}

TEST_CASE("packing a value with an empty encoding fails") {
  // A long field at its absent value encodes as nothing.
  long absent = LONG_it.size;
  ASN1_STRING* slot = nullptr;
  EXPECT(ASN1_item_pack(reinterpret_cast<ASN1_VALUE*>(absent), &LONG_it, &slot) == nullptr);
  EXPECT(JoinedErrorCodes() == "12:" + std::to_string(ASN1_R_ENCODE_ERROR));
  REQUIRE(slot != nullptr);
  EXPECT(slot->length == 0);
  ASN1_STRING_free(slot);
  EXPECT(ASN1_item_pack(reinterpret_cast<ASN1_VALUE*>(absent), &LONG_it, nullptr) == nullptr);
  ERR_clear_error();
}

}  // namespace
