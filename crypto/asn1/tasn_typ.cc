#include "crypto/asn1/tasn_typ.h"

#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_enc.h"

namespace {

constexpr ASN1_ITEM Primitive(long type, const char* name, long size = 0) {
  return {ASN1_ITYPE_PRIMITIVE, type, nullptr, 0, nullptr, size, name};
}

constexpr ASN1_ITEM MultiString(long mask, const char* name) {
  return {ASN1_ITYPE_MSTRING, mask, nullptr, 0, nullptr, 0, name};
}

const ASN1_TEMPLATE kSequenceAnyTemplate = {ASN1_TPL_SEQUENCE_OF, 0, 0, "ASN1_SEQUENCE_ANY",
                                            &ASN1_ANY_it};
const ASN1_TEMPLATE kSetAnyTemplate = {ASN1_TPL_SET_OF, 0, 0, "ASN1_SET_ANY", &ASN1_ANY_it};

}  // namespace

extern "C" {

const ASN1_ITEM ASN1_OCTET_STRING_it = Primitive(V_ASN1_OCTET_STRING, "ASN1_OCTET_STRING");
const ASN1_ITEM ASN1_INTEGER_it = Primitive(V_ASN1_INTEGER, "ASN1_INTEGER");
const ASN1_ITEM ASN1_ENUMERATED_it = Primitive(V_ASN1_ENUMERATED, "ASN1_ENUMERATED");
const ASN1_ITEM ASN1_BIT_STRING_it = Primitive(V_ASN1_BIT_STRING, "ASN1_BIT_STRING");
const ASN1_ITEM ASN1_UTF8STRING_it = Primitive(V_ASN1_UTF8STRING, "ASN1_UTF8STRING");
const ASN1_ITEM ASN1_PRINTABLESTRING_it =
    Primitive(V_ASN1_PRINTABLESTRING, "ASN1_PRINTABLESTRING");
const ASN1_ITEM ASN1_T61STRING_it = Primitive(V_ASN1_T61STRING, "ASN1_T61STRING");
const ASN1_ITEM ASN1_IA5STRING_it = Primitive(V_ASN1_IA5STRING, "ASN1_IA5STRING");
const ASN1_ITEM ASN1_GENERALSTRING_it = Primitive(V_ASN1_GENERALSTRING, "ASN1_GENERALSTRING");
const ASN1_ITEM ASN1_UTCTIME_it = Primitive(V_ASN1_UTCTIME, "ASN1_UTCTIME");
const ASN1_ITEM ASN1_GENERALIZEDTIME_it =
    Primitive(V_ASN1_GENERALIZEDTIME, "ASN1_GENERALIZEDTIME");
const ASN1_ITEM ASN1_VISIBLESTRING_it = Primitive(V_ASN1_VISIBLESTRING, "ASN1_VISIBLESTRING");
const ASN1_ITEM ASN1_UNIVERSALSTRING_it =
    Primitive(V_ASN1_UNIVERSALSTRING, "ASN1_UNIVERSALSTRING");
const ASN1_ITEM ASN1_BMPSTRING_it = Primitive(V_ASN1_BMPSTRING, "ASN1_BMPSTRING");
const ASN1_ITEM ASN1_NULL_it = Primitive(V_ASN1_NULL, "ASN1_NULL");
const ASN1_ITEM ASN1_OBJECT_it = Primitive(V_ASN1_OBJECT, "ASN1_OBJECT");
const ASN1_ITEM ASN1_ANY_it = Primitive(V_ASN1_ANY, "ASN1_ANY");
const ASN1_ITEM ASN1_SEQUENCE_it = Primitive(V_ASN1_SEQUENCE, "ASN1_SEQUENCE");
const ASN1_ITEM ASN1_BOOLEAN_it = Primitive(V_ASN1_BOOLEAN, "ASN1_BOOLEAN", -1);
const ASN1_ITEM ASN1_TBOOLEAN_it = Primitive(V_ASN1_BOOLEAN, "ASN1_TBOOLEAN", 1);
const ASN1_ITEM ASN1_FBOOLEAN_it = Primitive(V_ASN1_BOOLEAN, "ASN1_FBOOLEAN", 0);
const ASN1_ITEM ASN1_OCTET_STRING_NDEF_it =
    Primitive(V_ASN1_OCTET_STRING, "ASN1_OCTET_STRING_NDEF", 2048);
const ASN1_ITEM ASN1_PRINTABLE_it = MultiString(
    B_ASN1_NUMERICSTRING | B_ASN1_PRINTABLESTRING | B_ASN1_T61STRING | B_ASN1_IA5STRING |
        B_ASN1_BIT_STRING | B_ASN1_UNIVERSALSTRING | B_ASN1_BMPSTRING | B_ASN1_UTF8STRING |
        B_ASN1_SEQUENCE | B_ASN1_UNKNOWN,
    "ASN1_PRINTABLE");
const ASN1_ITEM DISPLAYTEXT_it = MultiString(
    B_ASN1_IA5STRING | B_ASN1_VISIBLESTRING | B_ASN1_BMPSTRING | B_ASN1_UTF8STRING,
    "DISPLAYTEXT");
const ASN1_ITEM DIRECTORYSTRING_it =
    MultiString(B_ASN1_PRINTABLESTRING | B_ASN1_T61STRING | B_ASN1_UNIVERSALSTRING |
                    B_ASN1_BMPSTRING | B_ASN1_UTF8STRING,
                "DIRECTORYSTRING");
const ASN1_ITEM ASN1_SEQUENCE_ANY_it = {
    ASN1_ITYPE_PRIMITIVE, V_ASN1_NONE, &kSequenceAnyTemplate, 0, nullptr, 0, "ASN1_SEQUENCE_ANY"};
const ASN1_ITEM ASN1_SET_ANY_it = {
    ASN1_ITYPE_PRIMITIVE, V_ASN1_NONE, &kSetAnyTemplate, 0, nullptr, 0, "ASN1_SET_ANY"};

#define ASN1_DEFINE_ENCODE_FUNCTIONS(T, item)                                              \
  T* d2i_##T(T** slot, const unsigned char** in, long len) {                               \
    return reinterpret_cast<T*>(                                                           \
        ASN1_item_d2i(reinterpret_cast<ASN1_VALUE**>(slot), in, len, &item));              \
  }                                                                                        \
  int i2d_##T(const T* value, unsigned char** out) {                                       \
    return ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(const_cast<T*>(value)), out, &item); \
  }
#define ASN1_DEFINE_STRING_FUNCTIONS(T, type)                                    \
  ASN1_DEFINE_ENCODE_FUNCTIONS(T, T##_it)                                        \
  T* T##_new(void) { return ASN1_STRING_type_new(type); }                        \
  void T##_free(T* value) { ASN1_STRING_free(value); }
#define ASN1_DEFINE_ITEM_FUNCTIONS(T, item)                                              \
  ASN1_DEFINE_ENCODE_FUNCTIONS(T, item)                                                  \
  T* T##_new(void) { return reinterpret_cast<T*>(ASN1_item_new(&item)); }                \
  void T##_free(T* value) { ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(value), &item); }

ASN1_DEFINE_STRING_FUNCTIONS(ASN1_OCTET_STRING, V_ASN1_OCTET_STRING)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_INTEGER, V_ASN1_INTEGER)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_ENUMERATED, V_ASN1_ENUMERATED)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_BIT_STRING, V_ASN1_BIT_STRING)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_UTF8STRING, V_ASN1_UTF8STRING)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_PRINTABLESTRING, V_ASN1_PRINTABLESTRING)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_T61STRING, V_ASN1_T61STRING)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_IA5STRING, V_ASN1_IA5STRING)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_GENERALSTRING, V_ASN1_GENERALSTRING)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_UTCTIME, V_ASN1_UTCTIME)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_GENERALIZEDTIME, V_ASN1_GENERALIZEDTIME)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_VISIBLESTRING, V_ASN1_VISIBLESTRING)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_UNIVERSALSTRING, V_ASN1_UNIVERSALSTRING)
ASN1_DEFINE_STRING_FUNCTIONS(ASN1_BMPSTRING, V_ASN1_BMPSTRING)
ASN1_DEFINE_ITEM_FUNCTIONS(ASN1_NULL, ASN1_NULL_it)
ASN1_DEFINE_ITEM_FUNCTIONS(ASN1_TYPE, ASN1_ANY_it)
ASN1_DEFINE_ITEM_FUNCTIONS(ASN1_PRINTABLE, ASN1_PRINTABLE_it)
ASN1_DEFINE_ITEM_FUNCTIONS(DISPLAYTEXT, DISPLAYTEXT_it)
ASN1_DEFINE_ITEM_FUNCTIONS(DIRECTORYSTRING, DIRECTORYSTRING_it)
ASN1_DEFINE_ENCODE_FUNCTIONS(ASN1_SEQUENCE_ANY, ASN1_SEQUENCE_ANY_it)

ASN1_SEQUENCE_ANY* d2i_ASN1_SET_ANY(ASN1_SEQUENCE_ANY** slot, const unsigned char** in,
                                    long len) {
  return reinterpret_cast<ASN1_SEQUENCE_ANY*>(
      ASN1_item_d2i(reinterpret_cast<ASN1_VALUE**>(slot), in, len, &ASN1_SET_ANY_it));
}

int i2d_ASN1_SET_ANY(const ASN1_SEQUENCE_ANY* value, unsigned char** out) {
  return ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(const_cast<ASN1_SEQUENCE_ANY*>(value)), out,
                       &ASN1_SET_ANY_it);
}

}  // extern "C"
