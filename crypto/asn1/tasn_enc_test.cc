#include "crypto/asn1/tasn_enc.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "crypto/asn1/a_int.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/asn1/test_items.h"
#include "crypto/err/err.h"
#include "crypto/stack/stack.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::ErrorCodes;
using crypto_test::Hex;
using crypto_test::Unhex;
using namespace asn1_test;  // NOLINT: the items under test

// The encoding through a buffer the encoder allocates, as hex.
std::string Encode(ASN1_VALUE* value, const ASN1_ITEM* it, bool stream = false) {
  unsigned char* der = nullptr;
  const int len = stream ? ASN1_item_ndef_i2d(value, &der, it) : ASN1_item_i2d(value, &der, it);
  if (len <= 0) {
    EXPECT(der == nullptr);
    return std::to_string(len);
  }
  EXPECT((stream ? ASN1_item_ndef_i2d(value, nullptr, it) : ASN1_item_i2d(value, nullptr, it)) ==
         len);
  std::string out = Hex(der, static_cast<size_t>(len));
  free(der);
  return out;
}

ASN1_VALUE* DecodeHex(const std::string& hex, const ASN1_ITEM* it) {
  const std::string der = Unhex(hex);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_VALUE* value = ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), it);
  REQUIRE(value != nullptr);
  return value;
}

ASN1_INTEGER* Int(long v) {
  ASN1_INTEGER* n = ASN1_INTEGER_new();
  REQUIRE(n != nullptr);
  REQUIRE(ASN1_INTEGER_set(n, v));
  return n;
}

TEST_CASE("DER input decodes and encodes back to the same bytes") {
  struct Case {
    const ASN1_ITEM* it;
    const char* hex;
  } cases[] = {
      {&kIntOct, "3006020105040161"},   {&kIntOct, "3003020105"},
      {&kTagged, "3008a003020105020106"}, {&kTagged, "3006020106810161"},
      {&kList, "30083106020101020102"},  {&kAny, "a0020500"},
      {&kAny, "3003020105"},            {&kAny, "0500"},
      {&kChoice, "040161"},             {&kText, "0c0161"},
      {&kIntOct, "30060201ff040100"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    ASN1_VALUE* value = DecodeHex(c.hex, c.it);
    if (c.it == &kIntOct) reinterpret_cast<IntOct*>(value)->enc.stale = 1;  // no replay
    EXPECT(Encode(value, c.it) == std::string(c.hex));
    ASN1_item_ex_free(&value, c.it);
  }
}

TEST_CASE("the output pointer is advanced, or set to a buffer of the exact length") {
  ASN1_VALUE* value = DecodeHex("3006020105040161", &kIntOct);
  unsigned char out[10];
  unsigned char* p = out;
  EXPECT(ASN1_item_i2d(value, &p, &kIntOct) == 8);
  EXPECT(p == out + 8);
  EXPECT(Hex(out, 8) == "3006020105040161");
  unsigned char* allocated = nullptr;
  EXPECT(ASN1_item_i2d(value, &allocated, &kIntOct) == 8);
  REQUIRE(allocated != nullptr);
  EXPECT(Hex(allocated, 8) == "3006020105040161");
  free(allocated);
  ASN1_item_free(value, &kIntOct);
}

TEST_CASE("a saved BER encoding is replayed until the value is marked modified") {
  ASN1_VALUE* value = DecodeHex("30810702010504810161", &kIntOct);
  // 30 81 07: the non-minimal length is kept; so is the inner 04 81 01.
  EXPECT(Encode(value, &kIntOct) == "30810702010504810161");
  reinterpret_cast<IntOct*>(value)->enc.stale = 1;
  EXPECT(Encode(value, &kIntOct) == "3006020105040161");
  // A null mandatory field is left out without an error.
  auto* r = reinterpret_cast<IntOct*>(value);
  ASN1_INTEGER_free(r->a);
  r->a = nullptr;
  EXPECT(Encode(value, &kIntOct) == "3003040161");
  EXPECT(ERR_peek_error() == 0);
  ASN1_item_free(value, &kIntOct);
}

TEST_CASE("SET OF sorts encodings; with both list bits the list itself too") {
  auto* list = reinterpret_cast<List*>(ASN1_item_new(&kList));
  REQUIRE(list != nullptr);
  ASN1_INTEGER* two = Int(2);
  ASN1_INTEGER* one = Int(1);
  sk_push(list->numbers, two);
  sk_push(list->numbers, one);
  EXPECT(Encode(reinterpret_cast<ASN1_VALUE*>(list), &kList) == "30083106020101020102");
  EXPECT(sk_value(list->numbers, 0) == two);  // order kept
  ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(list), &kList);

  auto* mixed = reinterpret_cast<Mixed*>(ASN1_item_new(&kMixed));
  REQUIRE(mixed != nullptr);
  two = Int(2);
  one = Int(1);
  sk_push(mixed->sorted, two);
  sk_push(mixed->sorted, one);
  EXPECT(Encode(reinterpret_cast<ASN1_VALUE*>(mixed), &kMixed) == "30083106020101020102");
  EXPECT(sk_value(mixed->sorted, 0) == one);  // re-ordered
  ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(mixed), &kMixed);
}

TEST_CASE("BOOLEANs equal to their DEFAULT are left out, others keep their byte") {
  auto* mixed = reinterpret_cast<Mixed*>(ASN1_item_new(&kMixed));
  REQUIRE(mixed != nullptr);
  ASN1_VALUE* value = reinterpret_cast<ASN1_VALUE*>(mixed);
  struct Case {
    ASN1_BOOLEAN flag;
    const char* want;
  } cases[] = {
      {0, "30023100"}, {1, "30053100010101"}, {0xff, "300531000101ff"}, {-1, "30023100"}};
  for (const Case& c : cases) {
    CAPTURE(c.flag);
    mixed->flag = c.flag;
    EXPECT(Encode(value, &kMixed) == std::string(c.want));
  }
  ASN1_item_free(value, &kMixed);
}

TEST_CASE("streaming writes indefinite lengths where item and field allow them") {
  auto* mixed = reinterpret_cast<Mixed*>(ASN1_item_new(&kMixed));
  REQUIRE(mixed != nullptr);
  ASN1_VALUE* value = reinterpret_cast<ASN1_VALUE*>(mixed);
  mixed->streamed = ASN1_STRING_new();
  REQUIRE(ASN1_STRING_set(mixed->streamed, "a", 1));
  EXPECT(Encode(value, &kMixed, true) == "30803100a08004016100000000");
  EXPECT(Encode(value, &kMixed) == "30073100a003040161");
  ASN1_item_free(value, &kMixed);

  // The streaming OCTET STRING leaves its content to be written after the
  // header it ends at once.
  ASN1_STRING* s = ASN1_STRING_new();
  REQUIRE(s != nullptr);
  REQUIRE(ASN1_STRING_set(s, "abc", 3));
  ASN1_VALUE* sv = reinterpret_cast<ASN1_VALUE*>(s);
  EXPECT(Encode(sv, &kStreamOct) == "0403616263");
  unsigned char* data = s->data;
  s->flags |= ASN1_STRING_FLAG_NDEF;
  unsigned char out[4];
  unsigned char* p = out;
  EXPECT(ASN1_item_i2d(sv, &p, &kStreamOct) == 4);
  EXPECT(Hex(out, 4) == "24800000");
  EXPECT(s->data == out + 2);
  EXPECT(s->length == 0);
  free(data);
  ASN1_STRING_free(s);
}

TEST_CASE("a CHOICE without a choice writes nothing; an empty ANY is refused") {
  ASN1_VALUE* choice = ASN1_item_new(&kChoice);
  REQUIRE(choice != nullptr);
  EXPECT(Encode(choice, &kChoice) == "0");
  ASN1_item_free(choice, &kChoice);

  ASN1_VALUE* any = nullptr;
  REQUIRE(ASN1_item_ex_new(&any, &kAny));
  EXPECT(Encode(any, &kAny) == "-1");
  EXPECT(ErrorCodes() == std::vector<std::string>{"12:153"});
  ASN1_item_ex_free(&any, &kAny);
}

}  // namespace
