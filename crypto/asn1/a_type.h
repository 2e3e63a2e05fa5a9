// ASN1_TYPE: a value of any ASN.1 type, as ANY fields hold it. The record
// owns its value. No shared state.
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

}  // extern "C"

#endif  // CRYPTO_ASN1_A_TYPE_H_
