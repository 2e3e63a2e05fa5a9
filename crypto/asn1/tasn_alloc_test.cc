#include "crypto/asn1/tasn_alloc.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "crypto/asn1/a_int.h"
#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/a_object.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/asn1/tasn_utl.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"
#include "crypto/refcount.h"
#include "crypto/stack/stack.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::ErrorCodes;

const ASN1_ITEM kInt = {ASN1_ITYPE_PRIMITIVE, V_ASN1_INTEGER, nullptr, 0, nullptr, 0, "INT"};
const ASN1_ITEM kOct = {ASN1_ITYPE_PRIMITIVE, V_ASN1_OCTET_STRING, nullptr, 0, nullptr, 0, "OCT"};
const ASN1_ITEM kBool = {ASN1_ITYPE_PRIMITIVE, V_ASN1_BOOLEAN, nullptr, 0, nullptr, -1, "BOOL"};
const ASN1_ITEM kBoolFalse = {ASN1_ITYPE_PRIMITIVE, V_ASN1_BOOLEAN, nullptr, 0, nullptr, 0, "F"};
const ASN1_ITEM kBoolTrue = {ASN1_ITYPE_PRIMITIVE, V_ASN1_BOOLEAN, nullptr, 0, nullptr, 1, "T"};
const ASN1_ITEM kObj = {ASN1_ITYPE_PRIMITIVE, V_ASN1_OBJECT, nullptr, 0, nullptr, 0, "OBJ"};
const ASN1_ITEM kNull = {ASN1_ITYPE_PRIMITIVE, V_ASN1_NULL, nullptr, 0, nullptr, 0, "NUL"};
const ASN1_ITEM kAny = {ASN1_ITYPE_PRIMITIVE, V_ASN1_ANY, nullptr, 0, nullptr, 0, "ANY"};
const ASN1_ITEM kMstring = {ASN1_ITYPE_MSTRING, B_ASN1_PRINTABLESTRING | B_ASN1_UTF8STRING,
                            nullptr, 0, nullptr, 0, "MSTR"};

struct Alternatives {
  int32_t selector;
  ASN1_INTEGER* number;
  ASN1_OCTET_STRING* bytes;
};
const ASN1_TEMPLATE kAlternativeFields[] = {
    {0, 0, offsetof(Alternatives, number), "number", &kInt},
    {0, 0, offsetof(Alternatives, bytes), "bytes", &kOct},
};
const ASN1_ITEM kChoice = {ASN1_ITYPE_CHOICE, offsetof(Alternatives, selector), kAlternativeFields,
                           2, nullptr, sizeof(Alternatives), "ALTERNATIVES"};

struct Record {
  ASN1_INTEGER* optional_int;
  ASN1_OCTET_STRING* bytes;
  _STACK* numbers;
  ASN1_BOOLEAN plain;
  ASN1_BOOLEAN default_false;
  ASN1_BOOLEAN default_true;
  ASN1_BOOLEAN mandatory;
  ASN1_OBJECT* object;
  ASN1_VALUE* null;
  ASN1_TYPE* any;
  ASN1_STRING* text;
  Alternatives* optional_choice;
  Alternatives* choice;
  CRYPTO_refcount_t references;
  ASN1_ENCODING enc;
};

// Operations seen by the callback, and what it answers for each.
std::vector<int> g_seen;
int g_answer[12];

int RecordCallback(int operation, ASN1_VALUE** slot, const ASN1_ITEM*, void*) {
  g_seen.push_back(operation);
  if (operation == ASN1_CB_NEW_PRE && g_answer[operation] == 2) {
    *slot = reinterpret_cast<ASN1_VALUE*>(&g_seen);  // the callback made the value
  }
  return g_answer[operation];
}

void ResetCallback() {
  g_seen.clear();
  for (int& a : g_answer) a = 1;
}

const ASN1_AUX kAux = {nullptr, ASN1_AUX_REFCOUNT | ASN1_AUX_SAVE_ENCODING,
                       offsetof(Record, references), RecordCallback, offsetof(Record, enc)};
const ASN1_TEMPLATE kRecordFields[] = {
    {ASN1_TPL_OPTIONAL, 0, offsetof(Record, optional_int), "optional_int", &kInt},
    {0, 0, offsetof(Record, bytes), "bytes", &kOct},
    {ASN1_TPL_SET_OF, 0, offsetof(Record, numbers), "numbers", &kInt},
    {ASN1_TPL_OPTIONAL, 0, offsetof(Record, plain), "plain", &kBool},
    {ASN1_TPL_OPTIONAL, 0, offsetof(Record, default_false), "default_false", &kBoolFalse},
    {ASN1_TPL_OPTIONAL, 0, offsetof(Record, default_true), "default_true", &kBoolTrue},
    {0, 0, offsetof(Record, mandatory), "mandatory", &kBool},
    {0, 0, offsetof(Record, object), "object", &kObj},
    {0, 0, offsetof(Record, null), "null", &kNull},
    {0, 0, offsetof(Record, any), "any", &kAny},
    {0, 0, offsetof(Record, text), "text", &kMstring},
    {ASN1_TPL_OPTIONAL, 0, offsetof(Record, optional_choice), "optional_choice", &kChoice},
    {0, 0, offsetof(Record, choice), "choice", &kChoice},
};
const ASN1_ITEM kRecord = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kRecordFields, 13, &kAux,
                           sizeof(Record), "RECORD"};

TEST_CASE("a new value holds each field's initial value and releases cleanly") {
  ResetCallback();
  auto* r = reinterpret_cast<Record*>(ASN1_item_new(&kRecord));
  REQUIRE(r != nullptr);
  EXPECT(g_seen == std::vector<int>{ASN1_CB_NEW_PRE, ASN1_CB_NEW_POST});
  EXPECT(r->optional_int == nullptr);
  REQUIRE(r->bytes != nullptr);
  EXPECT(r->bytes->type == V_ASN1_OCTET_STRING);
  EXPECT(r->bytes->length == 0);
  REQUIRE(r->numbers != nullptr);
  EXPECT(sk_num(r->numbers) == 0);
  EXPECT(r->plain == -1);
  EXPECT(r->default_false == 0);
  EXPECT(r->default_true == 1);
  EXPECT(r->mandatory == -1);
  EXPECT(r->object == OBJ_nid2obj(0));
  EXPECT(r->null == reinterpret_cast<ASN1_VALUE*>(1));
  REQUIRE(r->any != nullptr);
  EXPECT(r->any->type == -1);
  EXPECT(r->any->value.ptr == nullptr);
  REQUIRE(r->text != nullptr);
  EXPECT(r->text->type == -1);
  EXPECT(r->text->flags == ASN1_STRING_FLAG_MSTRING);
  EXPECT(r->optional_choice == nullptr);
  REQUIRE(r->choice != nullptr);
  EXPECT(r->choice->selector == -1);
  EXPECT(r->choice->number == nullptr);
  EXPECT(r->references == 1);
  EXPECT(r->enc.stale == 1);
  // Values put in place are released with the record (the sanitizers see
  // any leak).
  ASN1_INTEGER* n = ASN1_INTEGER_new();
  REQUIRE(n != nullptr);
  REQUIRE(sk_push(r->numbers, n) == 1);
  r->any->type = V_ASN1_OCTET_STRING;
  r->any->value.asn1_string = ASN1_STRING_new();
  r->choice->selector = 1;
  r->choice->bytes = ASN1_STRING_new();
  ASN1_VALUE* value = reinterpret_cast<ASN1_VALUE*>(r);
  REQUIRE(asn1_enc_save(&value, reinterpret_cast<const unsigned char*>("\x30\x00"), 2, &kRecord));
  g_seen.clear();
  ASN1_item_free(value, &kRecord);
  EXPECT(g_seen == std::vector<int>{ASN1_CB_FREE_PRE, ASN1_CB_FREE_POST});
  ASN1_item_free(nullptr, &kRecord);
  ASN1_VALUE* none = nullptr;
  ASN1_item_ex_free(&none, &kRecord);
  EXPECT(g_seen.size() == 2);
}

TEST_CASE("a shared record is released only with its last reference") {
  ResetCallback();
  ASN1_VALUE* value = ASN1_item_new(&kRecord);
  REQUIRE(value != nullptr);
  auto* r = reinterpret_cast<Record*>(value);
  CRYPTO_refcount_inc(&r->references);
  ASN1_VALUE* slot = value;
  ASN1_item_ex_free(&slot, &kRecord);
  EXPECT(slot == value);  // still there
  EXPECT(r->references == 1);
  EXPECT(r->bytes != nullptr);
  ASN1_item_ex_free(&slot, &kRecord);
  EXPECT(slot == nullptr);
}

TEST_CASE("callbacks can take over creation and release or make them fail") {
  ResetCallback();
  g_answer[ASN1_CB_NEW_PRE] = 2;
  ASN1_VALUE* slot = nullptr;
  EXPECT(ASN1_item_ex_new(&slot, &kRecord) == 1);
  EXPECT(slot == reinterpret_cast<ASN1_VALUE*>(&g_seen));
  EXPECT(g_seen == std::vector<int>{ASN1_CB_NEW_PRE});

  ResetCallback();
  ASN1_VALUE* value = ASN1_item_new(&kRecord);
  REQUIRE(value != nullptr);
  g_answer[ASN1_CB_FREE_PRE] = 2;
  slot = value;
  ASN1_item_ex_free(&slot, &kRecord);
  EXPECT(slot == value);  // untouched by the engine
  g_answer[ASN1_CB_FREE_PRE] = 1;
  // The reference was dropped before the callback stopped the release.
  reinterpret_cast<Record*>(value)->references = 1;
  ASN1_item_free(value, &kRecord);

  for (int failing : {ASN1_CB_NEW_PRE, ASN1_CB_NEW_POST}) {
    CAPTURE(failing);
    ResetCallback();
    g_answer[failing] = 0;
    slot = nullptr;
    EXPECT(ASN1_item_ex_new(&slot, &kRecord) == 0);
    EXPECT(slot == nullptr);
    EXPECT(ErrorCodes() == std::vector<std::string>{"12:101"});
  }
}

TEST_CASE("releasing a BOOLEAN resets it to its default and a CHOICE frees its alternative") {
  Record r = {};
  r.default_true = 0;
  r.plain = 1;
  ASN1_template_free(reinterpret_cast<ASN1_VALUE**>(&r.default_true), &kRecordFields[5]);
  ASN1_template_free(reinterpret_cast<ASN1_VALUE**>(&r.plain), &kRecordFields[3]);
  EXPECT(r.default_true == 1);
  EXPECT(r.plain == -1);
  // Inside an ASN1_TYPE a BOOLEAN goes back to -1.
  ASN1_TYPE any = {};
  any.type = V_ASN1_BOOLEAN;
  any.value.boolean = 0xff;
  ASN1_VALUE* any_slot = reinterpret_cast<ASN1_VALUE*>(&any);
  ASN1_primitive_free(&any_slot, nullptr);
  EXPECT(any.value.boolean == -1);

  ASN1_VALUE* choice = ASN1_item_new(&kChoice);
  REQUIRE(choice != nullptr);
  EXPECT(reinterpret_cast<Alternatives*>(choice)->selector == -1);
  ASN1_item_free(choice, &kChoice);
  choice = ASN1_item_new(&kChoice);
  REQUIRE(choice != nullptr);
  auto* alt = reinterpret_cast<Alternatives*>(choice);
  alt->selector = 0;
  alt->number = ASN1_INTEGER_new();
  ASN1_item_free(choice, &kChoice);
}

// A SEQUENCE whose fields live in its parent's structure.
struct Outer {
  ASN1_OCTET_STRING* own;  // the parent's own field, made before the inner ones
  ASN1_INTEGER* first;
  ASN1_OCTET_STRING* second;
};
int g_fail_inner = 0;
int InnerCallback(int operation, ASN1_VALUE**, const ASN1_ITEM*, void*) {
  return operation == ASN1_CB_NEW_POST && g_fail_inner ? 0 : 1;
}
const ASN1_AUX kInnerAux = {nullptr, 0, 0, InnerCallback, 0};
const ASN1_TEMPLATE kInnerFields[] = {
    {0, 0, offsetof(Outer, first), "first", &kInt},
    {0, 0, offsetof(Outer, second), "second", &kOct},
};
const ASN1_ITEM kInner = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kInnerFields, 2, &kInnerAux, 0,
                          "INNER"};
const ASN1_TEMPLATE kOuterFields[] = {
    {0, 0, offsetof(Outer, own), "own", &kOct},
    {ASN1_TPL_COMBINE, 0, 0, "inner", &kInner},
};
const ASN1_ITEM kOuter = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kOuterFields, 2, nullptr,
                          sizeof(Outer), "OUTER"};

TEST_CASE("a combined field shares its parent's memory, also when its creation fails") {
  g_fail_inner = 0;
  auto* outer = reinterpret_cast<Outer*>(ASN1_item_new(&kOuter));
  REQUIRE(outer != nullptr);
  EXPECT(outer->own != nullptr);
  EXPECT(outer->first != nullptr);
  EXPECT(outer->second != nullptr);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(outer), &kOuter);
  // The failing inner value releases only its contents; the parent's
  // memory and its own field are released by the parent (the sanitizers
  // see a leak or a double release).
  g_fail_inner = 1;
  EXPECT(ASN1_item_new(&kOuter) == nullptr);
  const std::vector<std::string> codes = ErrorCodes();
  REQUIRE(!codes.empty());
  EXPECT(codes[0] == "12:101");
  g_fail_inner = 0;
}

TEST_CASE("primitive creation without an item fails quietly") {
  ASN1_VALUE* slot = nullptr;
  EXPECT(ASN1_primitive_new(&slot, nullptr) == 0);
  EXPECT(ERR_peek_error() == 0);
}

}  // namespace
