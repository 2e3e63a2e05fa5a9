// BIT STRING content octets: the count of unused bits, then the bits,
// held in an ASN1_STRING of type 3 whose flags carry the count.
// No shared state: safe from any thread on distinct strings.
#ifndef CRYPTO_ASN1_A_BITSTR_H_
#define CRYPTO_ASN1_A_BITSTR_H_

#include "crypto/asn1/asn1_lib.h"

extern "C" {

// Reads len content octets at *in into *out when it holds a string, else
// into a new one; the unused low bits of the last byte are cleared. Stores
// the string in *out (when given) and advances *in. Null on failure
// (STRING_TOO_SHORT, INVALID_BIT_STRING_BITS_LEFT, malloc failure); a
// string from the caller is never freed.
ASN1_BIT_STRING* c2i_ASN1_BIT_STRING(ASN1_BIT_STRING** out, const unsigned char** in, long len);
// The count of content octets (0 for a null string). The unused-bit count
// is the string's own when its flags carry one, else that of a named-bit
// string (trailing zero bits and bytes dropped). With pp the octets are
// written at *pp, which advances.
int i2c_ASN1_BIT_STRING(const ASN1_BIT_STRING* a, unsigned char** pp);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_BITSTR_H_
