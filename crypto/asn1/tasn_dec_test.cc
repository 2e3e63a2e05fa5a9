#include "crypto/asn1/tasn_dec.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "crypto/asn1/a_int.h"
#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/err/err.h"
#include "crypto/stack/stack.h"
#include "crypto/asn1/test_items.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::Unhex;
using namespace asn1_test;  // NOLINT: the items under test

// "codes|data of the newest record" of a refusal.
std::string Refusal() {
  const char* data = nullptr;
  int flags = 0;
  ERR_peek_last_error_line_data(nullptr, nullptr, &data, &flags);
  const std::string text = (flags & ERR_FLAG_STRING) && data != nullptr ? data : "";
  return crypto_test::JoinedErrorCodes() + "|" + text;
}

// Decodes hex with the item: "ok" plus what was consumed, or the refusal.
// (Through the walker's entry point: ASN1_item_d2i cannot tell a FALSE
// BOOLEAN, held in the slot, from a failure.)
std::string Decode(const char* hex, const ASN1_ITEM* it, ASN1_VALUE** slot) {
  const std::string der = Unhex(hex);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_HEADER_CACHE cache = {};
  if (ASN1_item_ex_d2i(slot, &p, static_cast<long>(der.size()), it, -1, 0, 0, &cache) <= 0) {
    EXPECT(p == reinterpret_cast<const unsigned char*>(der.data()));
    return Refusal();
  }
  return "ok " + std::to_string(p - reinterpret_cast<const unsigned char*>(der.data()));
}

TEST_CASE("a SEQUENCE decodes field by field and names what failed") {
  struct Case {
    const char* hex;
    const char* want;  // "ok N", or "codes|data" of the refusal
    const char* a;     // decoded fields when ok
    const char* b;
  } cases[] = {
      {"3006020105040161", "ok 8", "05", "61"},
      {"3003020105", "ok 5", "05", nullptr},
      {"30800201050401610000", "ok 10", "05", "61"},
      {"3080020105040161", "12:151|Type=INT_OCT", nullptr, nullptr},
      {"", "12:121 12:103 12:156|Type=INT_OCT", nullptr, nullptr},
      {"30050201050500", "12:185 12:156 12:156|Field=b, Type=INT_OCT", nullptr, nullptr},
      {"3003040161", "12:185 12:156 12:156|Field=a, Type=INT_OCT", nullptr, nullptr},
      {"30080201050401610500", "12:166|Type=INT_OCT", nullptr, nullptr},
      {"1006020105040161", "12:167|Type=INT_OCT", nullptr, nullptr},
      {"3000", "12:119|Field=a, Type=INT_OCT", nullptr, nullptr},
      {"300400000201", "12:178|Type=INT_OCT", nullptr, nullptr},
      {"3103020105", "12:185 12:156|Type=INT_OCT", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    ASN1_VALUE* value = nullptr;
    EXPECT(Decode(c.hex, &kIntOct, &value) == c.want);
    if (c.a == nullptr) {
      EXPECT(value == nullptr);
      continue;
    }
    REQUIRE(value != nullptr);
    auto* r = reinterpret_cast<IntOct*>(value);
    EXPECT(Hex(r->a->data, r->a->length) == c.a);
    if (c.b == nullptr) {
      EXPECT(r->b == nullptr);
    } else {
      REQUIRE(r->b != nullptr);
      EXPECT(Hex(r->b->data, r->b->length) == c.b);
    }
    // The encoding is kept byte for byte, BER included.
    EXPECT(r->enc.stale == 0);
    EXPECT(Hex(r->enc.saved_bytes, r->enc.saved_length) == std::string(c.hex));
    ASN1_item_free(value, &kIntOct);
  }
}

TEST_CASE("decoding into an existing value reuses it and drops absent fields") {
  ASN1_VALUE* value = nullptr;
  REQUIRE(Decode("3006020105040161", &kIntOct, &value) == "ok 8");
  ASN1_VALUE* first = value;
  REQUIRE(Decode("3003020107", &kIntOct, &value) == "ok 5");
  EXPECT(value == first);
  auto* r = reinterpret_cast<IntOct*>(value);
  EXPECT(ASN1_INTEGER_get(r->a) == 7);
  EXPECT(r->b == nullptr);
  // A refused decode releases the value and empties the slot.
  EXPECT(Decode("3003040161", &kIntOct, &value) != "ok 5");
  EXPECT(value == nullptr);
}

TEST_CASE("the SEQUENCE length can be ignored by the item") {
  ASN1_VALUE* value = nullptr;
  REQUIRE(Decode("3003020105040161", &kLoose, &value) == "ok 8");
  auto* r = reinterpret_cast<IntOct*>(value);
  REQUIRE(r->b != nullptr);
  EXPECT(Hex(r->b->data, r->b->length) == "61");
  ASN1_item_free(value, &kLoose);
}

TEST_CASE("EXPLICIT and IMPLICIT tags wrap and replace the field's own") {
  struct Case {
    const char* hex;
    const char* want;
    long a, b;  // -1: absent
    const char* c;
  } cases[] = {
      {"3008a003020105020106", "ok 10", 5, 6, nullptr},
      {"3003020106", "ok 5", -1, 6, nullptr},
      {"3006020106810161", "ok 8", -1, 6, "61"},
      {"300aa0800201050000020106", "ok 12", 5, 6, nullptr},
      {"3009a00402010500020106", "12:117|Field=a, Type=TAGGED", 0, 0, nullptr},
      {"3008a0030201050201", "12:175 12:103 12:156|Type=TAGGED", 0, 0, nullptr},
      {"30078003020105020106", "", 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    ASN1_VALUE* value = nullptr;
    const std::string got = Decode(c.hex, &kTagged, &value);
    if (*c.want == 0) {  // refused; the exact records are not the point
      EXPECT(value == nullptr);
      continue;
    }
    EXPECT(got == c.want);
    if (value == nullptr) continue;
    auto* r = reinterpret_cast<Tagged*>(value);
    EXPECT((r->a == nullptr ? -1 : ASN1_INTEGER_get(r->a)) == c.a);
    EXPECT(ASN1_INTEGER_get(r->b) == c.b);
    if (c.c != nullptr) {
      REQUIRE(r->c != nullptr);
      EXPECT(Hex(r->c->data, r->c->length) == c.c);
      EXPECT(r->c->type == V_ASN1_OCTET_STRING);
    }
    ASN1_item_free(value, &kTagged);
  }
}

TEST_CASE("a SET OF keeps the input order and refuses a stray end-of-contents") {
  ASN1_VALUE* value = nullptr;
  REQUIRE(Decode("3008310602010202010", &kList, &value) != "ok 10");
  REQUIRE(Decode("30083106020102020101", &kList, &value) == "ok 10");
  auto* list = reinterpret_cast<List*>(value)->numbers;
  REQUIRE(sk_num(list) == 2);
  EXPECT(ASN1_INTEGER_get(static_cast<ASN1_INTEGER*>(sk_value(list, 0))) == 2);
  EXPECT(ASN1_INTEGER_get(static_cast<ASN1_INTEGER*>(sk_value(list, 1))) == 1);
  // Decoding again empties the old list first.
  REQUIRE(Decode("300531800201030000", &kList, &value) != "");
  ASN1_item_free(value, &kList);
  value = nullptr;
  REQUIRE(Decode("30093180020103000000", &kList, &value) != "ok 11");
  EXPECT(Decode("3004310200000", &kList, &value) != "ok 6");
  EXPECT(Decode("300431020000", &kList, &value) == "12:178|Field=numbers, Type=LIST");
}

TEST_CASE("primitives: BOOLEAN bytes, BMPString lengths, strings of types") {
  struct Case {
    const ASN1_ITEM* it;
    const char* hex;
    const char* want;
  } cases[] = {
      {&kBool, "010101", "ok 3"},
      {&kBool, "010100", "ok 3"},
      {&kBool, "01020000", "12:106|"},
      {&kBool, "2103010101", "12:177|"},
      {&kBmp, "1e03000041", "12:104|"},
      {&kBmp, "1e020041", "ok 4"},
      {&kInt, "22030201ff", "12:177|"},
      {&kText, "0c0161", "ok 3"},
      {&kText, "130161", "ok 3"},
      {&kText, "160161", "12:155|Type=TEXT"},
      {&kText, "800161", "12:154|Type=TEXT"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    ASN1_VALUE* value = nullptr;
    EXPECT(Decode(c.hex, c.it, &value) == c.want);
    if (c.it == &kBool) {
      ASN1_BOOLEAN b;
      memcpy(&b, &value, sizeof(b));
      if (std::string(c.want) == "ok 3") EXPECT(b == (c.hex[5] == '1' ? 1 : 0));
      continue;
    }
    ASN1_item_ex_free(&value, c.it);
  }
  ASN1_VALUE* text = nullptr;
  REQUIRE(Decode("0c0161", &kText, &text) == "ok 3");
  EXPECT(reinterpret_cast<ASN1_STRING*>(text)->type == V_ASN1_UTF8STRING);
  ASN1_item_ex_free(&text, &kText);
}

// A constructed OCTET STRING whose one segment sits n levels deep.
std::string Nested(int levels) {
  std::string inner = "040161";
  for (int i = 0; i < levels; i++) {
    char len[3];
    snprintf(len, sizeof(len), "%02x", static_cast<unsigned>(inner.size() / 2));
    inner = "24" + std::string(len) + inner;
  }
  return inner;
}

TEST_CASE("constructed strings gather their segments five levels deep and no deeper") {
  ASN1_VALUE* value = nullptr;
  REQUIRE(Decode("248004026162040263640000", &kOct, &value) == "ok 12");
  EXPECT(Hex(reinterpret_cast<ASN1_STRING*>(value)->data, 4) == "61626364");
  EXPECT(reinterpret_cast<ASN1_STRING*>(value)->length == 4);
  ASN1_item_ex_free(&value, &kOct);
  REQUIRE(Decode("240880026162c2026364", &kOct, &value) == "ok 10");  // any tag and class
  EXPECT(reinterpret_cast<ASN1_STRING*>(value)->length == 4);
  ASN1_item_ex_free(&value, &kOct);
  // The outer string and 5 constructed levels below it.
  const std::string five = Nested(6);
  REQUIRE(Decode(five.c_str(), &kOct, &value) == "ok " + std::to_string(five.size() / 2));
  EXPECT(Hex(reinterpret_cast<ASN1_STRING*>(value)->data, 1) == "61");
  ASN1_item_ex_free(&value, &kOct);
  EXPECT(Decode(Nested(7).c_str(), &kOct, &value) == "12:157|");
  EXPECT(Decode("2480040161", &kOct, &value) == "12:151|");
  EXPECT(Decode("240400000401", &kOct, &value) == "12:178|");
}

TEST_CASE("ANY keeps universal values typed and the rest whole") {
  struct Case {
    const char* hex;
    int type;
    const char* content;  // null: no value
  } cases[] = {
      {"a0020500", V_ASN1_OTHER, "a0020500"},
      {"3003020105", V_ASN1_SEQUENCE, "3003020105"},
      {"30800201050000", V_ASN1_SEQUENCE, "30800201050000"},
      {"0500", V_ASN1_NULL, nullptr},
      {"0201ff", V_ASN1_INTEGER, "01"},
      {"0c026869", V_ASN1_UTF8STRING, "6869"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    ASN1_VALUE* value = nullptr;
    REQUIRE(Decode(c.hex, &kAny, &value) == "ok " + std::to_string(strlen(c.hex) / 2));
    auto* any = reinterpret_cast<ASN1_TYPE*>(value);
    EXPECT(any->type == c.type);
    if (c.content == nullptr) {
      EXPECT(any->value.ptr == nullptr);
    } else {
      EXPECT(Hex(any->value.asn1_string->data, any->value.asn1_string->length) == c.content);
    }
    ASN1_item_ex_free(&value, &kAny);
  }
  ASN1_VALUE* value = nullptr;
  EXPECT(Decode("3080020105", &kAny, &value) == "12:151|");
  EXPECT(value == nullptr);
}

TEST_CASE("ASN1_item_d2i returns the value, frees what a local slot got on failure") {
  const std::string der = Unhex("3006020105040161");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_VALUE* value = ASN1_item_d2i(nullptr, &p, 8, &kIntOct);
  REQUIRE(value != nullptr);
  EXPECT(p == reinterpret_cast<const unsigned char*>(der.data()) + 8);
  ASN1_item_free(value, &kIntOct);
  // An ANY refused for its content is released, not leaked.
  const std::string bad = Unhex("010200ff");  // a BOOLEAN of two bytes
  p = reinterpret_cast<const unsigned char*>(bad.data());
  EXPECT(ASN1_item_d2i(nullptr, &p, 4, &kAny) == nullptr);
  EXPECT(Refusal() == "12:106|");
}

TEST_CASE("a CHOICE takes the first alternative that matches") {
  ASN1_VALUE* value = nullptr;
  REQUIRE(Decode("040161", &kChoice, &value) == "ok 3");
  EXPECT(reinterpret_cast<Alternatives*>(value)->selector == 1);
  // Decoding again releases the old alternative first.
  REQUIRE(Decode("020105", &kChoice, &value) == "ok 3");
  EXPECT(reinterpret_cast<Alternatives*>(value)->selector == 0);
  ASN1_item_free(value, &kChoice);
  value = nullptr;
  EXPECT(Decode("0500", &kChoice, &value) == "12:161|Type=ALTERNATIVES");
  EXPECT(Decode("0500", &kAnyChoice, &value) ==
         "12:133 12:156 12:156|Field=any, Type=ANY_CHOICE");
}

}  // namespace
