#include "crypto/asn1/tasn_utl.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "crypto/asn1/a_int.h"
#include "crypto/asn1/a_object.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"
#include "crypto/refcount.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::ErrorCodes;
using crypto_test::Hex;

struct Record {
  ASN1_OBJECT* algorithm;
  ASN1_INTEGER* version;
  ASN1_VALUE* parameters;
  int32_t selector;
  CRYPTO_refcount_t references;
  ASN1_ENCODING enc;
};

const ASN1_ITEM kLeafA = {ASN1_ITYPE_PRIMITIVE, V_ASN1_INTEGER, nullptr, 0, nullptr, 0, "LEAF_A"};
const ASN1_ITEM kLeafB = {ASN1_ITYPE_PRIMITIVE, V_ASN1_NULL, nullptr, 0, nullptr, 0, "LEAF_B"};

const ASN1_TEMPLATE kDefault = {0, 0, offsetof(Record, parameters), "default", &kLeafB};
const ASN1_ADB_TABLE kRows[] = {
    {6, {0, 0, offsetof(Record, parameters), "rsa", &kLeafA}},  // rsaEncryption
    {0, {0, 0, offsetof(Record, parameters), "none", &kLeafB}},
};
const ASN1_ADB kByOid = {0, offsetof(Record, algorithm), nullptr, kRows, 1, &kDefault, nullptr};
const ASN1_ADB kByOidWithZero = {0, offsetof(Record, algorithm), nullptr, kRows, 2, &kDefault,
                                 nullptr};
const ASN1_ADB_TABLE kIntRows[] = {{3, {0, 0, offsetof(Record, parameters), "three", &kLeafA}}};
const ASN1_ADB kByInt = {0, offsetof(Record, version), nullptr, kIntRows, 1, nullptr, nullptr};

const ASN1_AUX kAux = {nullptr, ASN1_AUX_REFCOUNT | ASN1_AUX_SAVE_ENCODING,
                       offsetof(Record, references), nullptr, offsetof(Record, enc)};
const ASN1_ITEM kSequence = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, nullptr, 0, &kAux,
                             sizeof(Record), "RECORD"};
const ASN1_ITEM kChoice = {ASN1_ITYPE_CHOICE, offsetof(Record, selector), nullptr, 0, nullptr,
                           sizeof(Record), "CHOICE"};
const ASN1_ITEM kPlain = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, nullptr, 0, nullptr,
                          sizeof(Record), "PLAIN"};
// A CHOICE with the same aux record: only sequences have a reference count.
const ASN1_ITEM kChoiceWithAux = {ASN1_ITYPE_CHOICE, offsetof(Record, selector), nullptr, 0, &kAux,
                                  sizeof(Record), "CHOICE_AUX"};

TEST_CASE("the CHOICE selector reads and swaps, and combined fields share the parent") {
  Record r = {};
  r.selector = 2;
  ASN1_VALUE* value = reinterpret_cast<ASN1_VALUE*>(&r);
  EXPECT(asn1_get_choice_selector(&value, &kChoice) == 2);
  EXPECT(asn1_set_choice_selector(&value, -1, &kChoice) == 2);
  EXPECT(r.selector == -1);
  EXPECT(asn1_get_choice_selector(&value, &kChoice) == -1);

  const ASN1_TEMPLATE field = {0, 0, offsetof(Record, version), "version", &kLeafA};
  const ASN1_TEMPLATE combined = {ASN1_TPL_COMBINE, 0, offsetof(Record, version), "c", &kPlain};
  EXPECT(asn1_get_field_ptr(&value, &field) == reinterpret_cast<ASN1_VALUE**>(&r.version));
  EXPECT(asn1_get_field_ptr(&value, &combined) == &value);
}

TEST_CASE("ANY DEFINED BY picks the row of the selector, the default, or nothing") {
  ASN1_OBJECT* rsa = OBJ_nid2obj(6);
  ASN1_OBJECT* other = OBJ_nid2obj(13);
  ASN1_INTEGER* three = ASN1_INTEGER_new();
  REQUIRE(three != nullptr);
  REQUIRE(ASN1_INTEGER_set(three, 3));
  ASN1_INTEGER* four = ASN1_INTEGER_new();
  REQUIRE(four != nullptr);
  REQUIRE(ASN1_INTEGER_set(four, 4));
  struct Case {
    const char* name;
    unsigned long flags;
    const ASN1_ADB* adb;
    ASN1_OBJECT* algorithm;
    ASN1_INTEGER* version;
    const char* want;  // field name of the chosen template, or null
  } cases[] = {
      {"oid row", ASN1_TPL_SELECT_BY_OID, &kByOid, rsa, nullptr, "rsa"},
      {"oid default", ASN1_TPL_SELECT_BY_OID, &kByOid, other, nullptr, "default"},
      {"absent oid, no row 0", ASN1_TPL_SELECT_BY_OID, &kByOid, nullptr, nullptr, "default"},
      {"absent oid, row 0", ASN1_TPL_SELECT_BY_OID, &kByOidWithZero, nullptr, nullptr, "none"},
      {"int row", ASN1_TPL_SELECT_BY_INT, &kByInt, nullptr, three, "three"},
      {"int without default", ASN1_TPL_SELECT_BY_INT, &kByInt, nullptr, four, nullptr},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    Record r = {};
    r.algorithm = c.algorithm;
    r.version = c.version;
    ASN1_VALUE* value = reinterpret_cast<ASN1_VALUE*>(&r);
    ASN1_TEMPLATE tt = {};
    tt.flags = c.flags;
    tt.offset = offsetof(Record, parameters);
    tt.field_name = "parameters";
    tt.adb = c.adb;
    for (int report = 0; report <= 1; report++) {
      const ASN1_TEMPLATE* got = asn1_do_adb(&value, &tt, report);
      const std::vector<std::string> codes = ErrorCodes();
      if (c.want == nullptr) {
        EXPECT(got == nullptr);
        EXPECT(codes.size() == static_cast<size_t>(report));
        if (report) EXPECT(codes[0] == "12:182");
      } else {
        REQUIRE(got != nullptr);
        EXPECT(std::string(got->field_name) == c.want);
        EXPECT(codes.empty());
      }
    }
  }
  const ASN1_TEMPLATE plain = {0, 0, 0, "plain", &kLeafA};
  Record r = {};
  ASN1_VALUE* value = reinterpret_cast<ASN1_VALUE*>(&r);
  EXPECT(asn1_do_adb(&value, &plain, 1) == &plain);
  ASN1_INTEGER_free(three);
  ASN1_INTEGER_free(four);
}

TEST_CASE("reference counts exist only for sequences whose aux record asks") {
  Record r = {};
  ASN1_VALUE* value = reinterpret_cast<ASN1_VALUE*>(&r);
  asn1_refcount_set_one(&value, &kSequence);
  EXPECT(r.references == 1);
  CRYPTO_refcount_inc(&r.references);
  EXPECT(asn1_refcount_dec_and_test_zero(&value, &kSequence) == 0);
  EXPECT(asn1_refcount_dec_and_test_zero(&value, &kSequence) == 1);
  r.references = 7;
  asn1_refcount_set_one(&value, &kChoiceWithAux);
  EXPECT(r.references == 7);
  EXPECT(asn1_refcount_dec_and_test_zero(&value, &kChoiceWithAux) == 1);
  EXPECT(asn1_refcount_dec_and_test_zero(&value, &kPlain) == 1);
  EXPECT(r.references == 7);
}

TEST_CASE("a saved encoding replays only once saved and until freed") {
  Record r = {};
  r.enc.stale = 0;
  ASN1_VALUE* value = reinterpret_cast<ASN1_VALUE*>(&r);
  asn1_enc_init(&value, &kSequence);
  EXPECT(r.enc.stale == 1);
  unsigned char out[12] = {};
  unsigned char* p = out;
  int len = -5;
  EXPECT(asn1_enc_restore(&len, &p, &value, &kSequence) == 0);
  EXPECT(p == out);
  EXPECT(len == -5);
  const unsigned char saved[10] = {0x30, 8, 2, 1, 1, 4, 3, 'a', 'b', 'c'};
  REQUIRE(asn1_enc_save(&value, saved, 10, &kSequence) == 1);
  EXPECT(r.enc.stale == 0);
  EXPECT(r.enc.saved_bytes != saved);
  EXPECT(asn1_enc_restore(&len, &p, &value, &kSequence) == 1);
  EXPECT(len == 10);
  EXPECT(p == out + 10);
  EXPECT(Hex(out, 10) == Hex(saved, 10));
  EXPECT(asn1_enc_restore(nullptr, nullptr, &value, &kSequence) == 1);
  // Saving again replaces the bytes.
  REQUIRE(asn1_enc_save(&value, saved + 5, 5, &kSequence) == 1);
  EXPECT(r.enc.saved_length == 5);
  asn1_enc_free(&value, &kSequence);
  EXPECT(r.enc.saved_bytes == nullptr);
  EXPECT(r.enc.stale == 1);
  EXPECT(asn1_enc_restore(&len, nullptr, &value, &kSequence) == 0);
  // Items without a saved encoding: saving succeeds and keeps nothing.
  EXPECT(asn1_enc_save(&value, saved, 10, &kPlain) == 1);
  EXPECT(r.enc.saved_bytes == nullptr);
  EXPECT(asn1_enc_restore(&len, nullptr, &value, &kPlain) == 0);
  ASN1_VALUE* absent = nullptr;
  asn1_enc_init(&absent, &kSequence);
  EXPECT(asn1_enc_save(&absent, saved, 10, &kSequence) == 1);
}

}  // namespace
