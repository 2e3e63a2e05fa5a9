// Items of the template engine's tests: primitives, a SEQUENCE with a
// saved encoding, tagged fields, a SET OF and CHOICEs, as the library's
// own types are built.
#ifndef CRYPTO_ASN1_TEST_ITEMS_H_
#define CRYPTO_ASN1_TEST_ITEMS_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/asn1t.h"
#include "crypto/stack/stack.h"

namespace asn1_test {

inline const ASN1_ITEM kInt = {ASN1_ITYPE_PRIMITIVE, V_ASN1_INTEGER, nullptr, 0, nullptr, 0, "INT"};
inline const ASN1_ITEM kOct = {
    ASN1_ITYPE_PRIMITIVE, V_ASN1_OCTET_STRING, nullptr, 0, nullptr, 0, "OCT"};
inline const ASN1_ITEM kBool = {
    ASN1_ITYPE_PRIMITIVE, V_ASN1_BOOLEAN, nullptr, 0, nullptr, -1, "BOOL"};
inline const ASN1_ITEM kBmp = {
    ASN1_ITYPE_PRIMITIVE, V_ASN1_BMPSTRING, nullptr, 0, nullptr, 0, "BMP"};
inline const ASN1_ITEM kAny = {ASN1_ITYPE_PRIMITIVE, V_ASN1_ANY, nullptr, 0, nullptr, 0, "ANY"};
inline const ASN1_ITEM kText = {
    ASN1_ITYPE_MSTRING, B_ASN1_PRINTABLESTRING | B_ASN1_UTF8STRING, nullptr, 0, nullptr, 0, "TEXT"};

struct IntOct {
  ASN1_INTEGER* a;
  ASN1_OCTET_STRING* b;
  ASN1_ENCODING enc;
};
inline const ASN1_TEMPLATE kIntOctFields[] = {
    {0, 0, offsetof(IntOct, a), "a", &kInt},
    {ASN1_TPL_OPTIONAL, 0, offsetof(IntOct, b), "b", &kOct},
};
inline const ASN1_AUX kSaveAux = {nullptr, ASN1_AUX_SAVE_ENCODING, 0, nullptr,
                                  offsetof(IntOct, enc)};
inline const ASN1_AUX kIgnoreLengthAux = {nullptr, ASN1_AUX_IGNORE_LENGTH, 0, nullptr, 0};
inline const ASN1_ITEM kIntOct = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kIntOctFields, 2,
                                  &kSaveAux,           sizeof(IntOct),  "INT_OCT"};
inline const ASN1_ITEM kLoose = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kIntOctFields, 2,
                                 &kIgnoreLengthAux,   sizeof(IntOct),  "LOOSE"};

struct Tagged {
  ASN1_INTEGER* a;
  ASN1_INTEGER* b;
  ASN1_OCTET_STRING* c;
};
inline const ASN1_TEMPLATE kTaggedFields[] = {
    {ASN1_TPL_EXPLICIT | ASN1_TPL_OPTIONAL | V_ASN1_CONTEXT_SPECIFIC, 0, offsetof(Tagged, a), "a",
     &kInt},
    {0, 0, offsetof(Tagged, b), "b", &kInt},
    {ASN1_TPL_IMPLICIT | ASN1_TPL_OPTIONAL | V_ASN1_CONTEXT_SPECIFIC, 1, offsetof(Tagged, c), "c",
     &kOct},
};
inline const ASN1_ITEM kTagged = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kTaggedFields, 3, nullptr,
                                  sizeof(Tagged),      "TAGGED"};

struct List {
  _STACK* numbers;
};
inline const ASN1_TEMPLATE kListFields[] = {
    {ASN1_TPL_SET_OF, 0, offsetof(List, numbers), "numbers", &kInt}};
inline const ASN1_ITEM kList = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kListFields, 1, nullptr,
                                sizeof(List),        "LIST"};

struct Alternatives {
  int32_t selector;
  ASN1_VALUE* value;
};
inline const ASN1_TEMPLATE kChoiceFields[] = {
    {0, 0, offsetof(Alternatives, value), "number", &kInt},
    {0, 0, offsetof(Alternatives, value), "bytes", &kOct},
};
inline const ASN1_ITEM kChoice = {ASN1_ITYPE_CHOICE, offsetof(Alternatives, selector),
                                  kChoiceFields,     2,
                                  nullptr,           sizeof(Alternatives),
                                  "ALTERNATIVES"};
inline const ASN1_TEMPLATE kAnyChoiceFields[] = {
    {0, 0, offsetof(Alternatives, value), "any", &kAny}};
inline const ASN1_ITEM kAnyChoice = {ASN1_ITYPE_CHOICE, offsetof(Alternatives, selector),
                                     kAnyChoiceFields,  1,
                                     nullptr,           sizeof(Alternatives),
                                     "ANY_CHOICE"};

// Encoder cases: a sorted SET OF, a DEFAULT FALSE BOOLEAN, the streaming
// OCTET STRING and a streamed EXPLICIT field.
inline const ASN1_ITEM kBoolFalse = {ASN1_ITYPE_PRIMITIVE, V_ASN1_BOOLEAN, nullptr, 0, nullptr, 0,
                                     "BOOL_FALSE"};
inline const ASN1_ITEM kStreamOct = {
    ASN1_ITYPE_PRIMITIVE, V_ASN1_OCTET_STRING, nullptr, 0, nullptr, 2048, "STREAM_OCT"};
struct Mixed {
  _STACK* sorted;
  ASN1_BOOLEAN flag;
  ASN1_OCTET_STRING* streamed;
};
inline const ASN1_TEMPLATE kMixedFields[] = {
    {ASN1_TPL_SORTED_LIST, 0, offsetof(Mixed, sorted), "sorted", &kInt},
    {ASN1_TPL_OPTIONAL, 0, offsetof(Mixed, flag), "flag", &kBoolFalse},
    {ASN1_TPL_EXPLICIT | ASN1_TPL_STREAM | ASN1_TPL_OPTIONAL | V_ASN1_CONTEXT_SPECIFIC, 0,
     offsetof(Mixed, streamed), "streamed", &kOct},
};
inline const ASN1_ITEM kMixed = {
    ASN1_ITYPE_NDEF_SEQUENCE, V_ASN1_SEQUENCE, kMixedFields, 3, nullptr, sizeof(Mixed), "MIXED"};

}  // namespace asn1_test

#endif  // CRYPTO_ASN1_TEST_ITEMS_H_
