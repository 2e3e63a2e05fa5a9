// The items of the universal ASN.1 types, from which every other item is
// built, and their d2i_/i2d_/_new/_free families, which are the template
// walkers run over the type's item:
//
//   const unsigned char* p = der;
//   ASN1_OCTET_STRING* s = d2i_ASN1_OCTET_STRING(nullptr, &p, der_len);
//   int len = i2d_ASN1_OCTET_STRING(s, &out);  // out advanced
//   ASN1_OCTET_STRING_free(s);
//
// Items are constants shared by every thread; values are used by one
// thread at a time.
#ifndef CRYPTO_ASN1_TASN_TYP_H_
#define CRYPTO_ASN1_TASN_TYP_H_

#include "crypto/asn1/a_type.h"
#include "crypto/asn1/asn1_lib.h"
#include "crypto/asn1/asn1t.h"
#include "crypto/stack/stack.h"

DEFINE_STACK_OF(ASN1_TYPE)

extern "C" {

// A NULL value is the marker 1 in its slot.
typedef int ASN1_NULL;
// Multi-string values: an ASN1_STRING of whichever type was read.
typedef ASN1_STRING ASN1_PRINTABLE;
typedef ASN1_STRING DISPLAYTEXT;
typedef ASN1_STRING DIRECTORYSTRING;

typedef struct stack_st_ASN1_TYPE ASN1_SEQUENCE_ANY;

extern const ASN1_ITEM ASN1_OCTET_STRING_it;
extern const ASN1_ITEM ASN1_INTEGER_it;
extern const ASN1_ITEM ASN1_ENUMERATED_it;
extern const ASN1_ITEM ASN1_BIT_STRING_it;
extern const ASN1_ITEM ASN1_UTF8STRING_it;
extern const ASN1_ITEM ASN1_PRINTABLESTRING_it;
extern const ASN1_ITEM ASN1_T61STRING_it;
extern const ASN1_ITEM ASN1_IA5STRING_it;
extern const ASN1_ITEM ASN1_GENERALSTRING_it;
extern const ASN1_ITEM ASN1_UTCTIME_it;
extern const ASN1_ITEM ASN1_GENERALIZEDTIME_it;
extern const ASN1_ITEM ASN1_VISIBLESTRING_it;
extern const ASN1_ITEM ASN1_UNIVERSALSTRING_it;
extern const ASN1_ITEM ASN1_BMPSTRING_it;
extern const ASN1_ITEM ASN1_NULL_it;
extern const ASN1_ITEM ASN1_OBJECT_it;
extern const ASN1_ITEM ASN1_ANY_it;
// A whole SEQUENCE encoding, header included, held as a string.
extern const ASN1_ITEM ASN1_SEQUENCE_it;
extern const ASN1_ITEM ASN1_BOOLEAN_it;   // no DEFAULT
extern const ASN1_ITEM ASN1_TBOOLEAN_it;  // DEFAULT TRUE
extern const ASN1_ITEM ASN1_FBOOLEAN_it;  // DEFAULT FALSE
// The OCTET STRING written with indefinite length when streaming.
extern const ASN1_ITEM ASN1_OCTET_STRING_NDEF_it;
extern const ASN1_ITEM ASN1_PRINTABLE_it;
extern const ASN1_ITEM DISPLAYTEXT_it;
extern const ASN1_ITEM DIRECTORYSTRING_it;
extern const ASN1_ITEM ASN1_SEQUENCE_ANY_it;
// Written in sorted order; the list itself keeps its order.
extern const ASN1_ITEM ASN1_SET_ANY_it;

// INTEGERs held as native numbers: a BIGNUM* (unsigned on the wire; the
// CBIGNUM variant wipes the number when released), or a long in the slot
// itself whose absent value (LONG: 0x7FFFFFFF, ZLONG: 0) omits the field.
extern const ASN1_ITEM BIGNUM_it;
extern const ASN1_ITEM CBIGNUM_it;
extern const ASN1_ITEM LONG_it;
extern const ASN1_ITEM ZLONG_it;

#define ASN1_DECLARE_ENCODE_FUNCTIONS(T)                             \
  T* d2i_##T(T** slot, const unsigned char** in, long len); \
  int i2d_##T(const T* value, unsigned char** out);
#define ASN1_DECLARE_FUNCTIONS(T) \
  ASN1_DECLARE_ENCODE_FUNCTIONS(T) \
  T* T##_new(void);                \
  void T##_free(T* value);

// Definitions of the families above over an item, for the files that
// hold the items.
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

ASN1_DECLARE_FUNCTIONS(ASN1_OCTET_STRING)
ASN1_DECLARE_FUNCTIONS(ASN1_INTEGER)
ASN1_DECLARE_FUNCTIONS(ASN1_ENUMERATED)
ASN1_DECLARE_FUNCTIONS(ASN1_BIT_STRING)
ASN1_DECLARE_FUNCTIONS(ASN1_UTF8STRING)
ASN1_DECLARE_FUNCTIONS(ASN1_PRINTABLESTRING)
ASN1_DECLARE_FUNCTIONS(ASN1_T61STRING)
ASN1_DECLARE_FUNCTIONS(ASN1_IA5STRING)
ASN1_DECLARE_FUNCTIONS(ASN1_GENERALSTRING)
ASN1_DECLARE_FUNCTIONS(ASN1_UTCTIME)
ASN1_DECLARE_FUNCTIONS(ASN1_GENERALIZEDTIME)
ASN1_DECLARE_FUNCTIONS(ASN1_VISIBLESTRING)
ASN1_DECLARE_FUNCTIONS(ASN1_UNIVERSALSTRING)
ASN1_DECLARE_FUNCTIONS(ASN1_BMPSTRING)
ASN1_DECLARE_FUNCTIONS(ASN1_NULL)
ASN1_DECLARE_FUNCTIONS(ASN1_TYPE)
ASN1_DECLARE_FUNCTIONS(ASN1_PRINTABLE)
ASN1_DECLARE_FUNCTIONS(DISPLAYTEXT)
ASN1_DECLARE_FUNCTIONS(DIRECTORYSTRING)
ASN1_SEQUENCE_ANY* d2i_ASN1_SEQUENCE_ANY(ASN1_SEQUENCE_ANY** slot, const unsigned char** in,
                                         long len);
int i2d_ASN1_SEQUENCE_ANY(const ASN1_SEQUENCE_ANY* value, unsigned char** out);
ASN1_SEQUENCE_ANY* d2i_ASN1_SET_ANY(ASN1_SEQUENCE_ANY** slot, const unsigned char** in,
                                    long len);
int i2d_ASN1_SET_ANY(const ASN1_SEQUENCE_ANY* value, unsigned char** out);

}  // extern "C"

#endif  // CRYPTO_ASN1_TASN_TYP_H_
