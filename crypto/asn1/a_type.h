// ASN1_TYPE: a value of any ASN.1 type, as ANY fields hold it, with its
// accessors and comparison. The record owns its value. No shared state.
#ifndef CRYPTO_ASN1_A_TYPE_H_
#define CRYPTO_ASN1_A_TYPE_H_

#include "crypto/asn1/a_object.h"
#include "crypto/asn1/asn1_lib.h"
#include "crypto/asn1/asn1t.h"

extern "C" {

// A BOOLEAN held in place: 0xFF (any non-zero) TRUE, 0 FALSE, -1 absent.
typedef int ASN1_BOOLEAN;

typedef struct asn1_type_st {
  int type;  // type code of the value, -1 while empty
  union {
    char* ptr;
    ASN1_BOOLEAN boolean;  // type 1
    ASN1_OBJECT* object;   // type 6; nothing for NULL (5)
    ASN1_STRING* asn1_string;  // every other type
    ASN1_VALUE* asn1_value;
  } value;
} ASN1_TYPE;

// The held type, or 0 when there is no value (NULL counts as a value).
int ASN1_TYPE_get(const ASN1_TYPE* a);
// Releases the held value and takes value (for BOOLEAN: TRUE when
// non-null).
void ASN1_TYPE_set(ASN1_TYPE* a, int type, void* value);
// Stores a copy of value. 1, or 0 with the record unchanged.
int ASN1_TYPE_set1(ASN1_TYPE* a, int type, const void* value);
// 0 when equal; -1 for a null record or different types.
int ASN1_TYPE_cmp(const ASN1_TYPE* a, const ASN1_TYPE* b);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_TYPE_H_
