// INTEGER and ENUMERATED values: ASN1_STRINGs that keep the sign in the
// type (ASN1_NEGATIVE_BIT) and the magnitude as unsigned big-endian bytes.
// Converts that form to and from the two's-complement content octets of
// the wire, C longs and big numbers, and compares values.
//
//   ASN1_INTEGER* n = ASN1_INTEGER_new();  // crypto/asn1/tasn_typ.h
//   ASN1_INTEGER_set(n, -129);
//   unsigned char* p = out;
//   i2c_ASN1_INTEGER(n, &p);  // FF 7F
//
// No shared state: safe from any thread on distinct values.
#ifndef CRYPTO_ASN1_A_INT_H_
#define CRYPTO_ASN1_A_INT_H_

#include "crypto/asn1/asn1_lib.h"
#include "crypto/bn/bn.h"

extern "C" {

// The count of content octets (0 for a null value). With pp the octets are
// written at *pp, which advances; the caller provides the room.
int i2c_ASN1_INTEGER(const ASN1_INTEGER* a, unsigned char** pp);
// Reads len content octets at *pp into the value in *a, or a new one; stores
// it in *a (when given) and advances *pp. Null on failure; a value from
// the caller is never freed.
ASN1_INTEGER* c2i_ASN1_INTEGER(ASN1_INTEGER** a, const unsigned char** pp, long len);
// Reads a whole INTEGER element within len bytes, keeping its content as
// an unsigned magnitude (one leading 00 dropped).
ASN1_INTEGER* d2i_ASN1_UINTEGER(ASN1_INTEGER** a, const unsigned char** pp, long len);

// 1, or 0 when memory runs out.
int ASN1_INTEGER_set(ASN1_INTEGER* a, long v);
int ASN1_ENUMERATED_set(ASN1_ENUMERATED* a, long v);
// The value; 0 for null, -1 for another type or (INTEGER) more than 8
// bytes, where ENUMERATED gives 0xFFFFFFFF.
long ASN1_INTEGER_get(const ASN1_INTEGER* a);
long ASN1_ENUMERATED_get(const ASN1_ENUMERATED* a);

// The number into ai, or a new value when ai is null; null on failure.
ASN1_INTEGER* BN_to_ASN1_INTEGER(const BIGNUM* bn, ASN1_INTEGER* ai);
ASN1_ENUMERATED* BN_to_ASN1_ENUMERATED(const BIGNUM* bn, ASN1_ENUMERATED* ai);
// The value into bn, or a new number when bn is null; null on failure.
BIGNUM* ASN1_INTEGER_to_BN(const ASN1_INTEGER* ai, BIGNUM* bn);
BIGNUM* ASN1_ENUMERATED_to_BN(const ASN1_ENUMERATED* ai, BIGNUM* bn);

// The sign of x - y by value (for equal values, a magnitude with a leading
// 00 byte counts as larger).
int ASN1_INTEGER_cmp(const ASN1_INTEGER* x, const ASN1_INTEGER* y);
ASN1_INTEGER* ASN1_INTEGER_dup(const ASN1_INTEGER* x);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_INT_H_
