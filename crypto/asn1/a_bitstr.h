// BIT STRING values held in an ASN1_STRING of type 3: the content octets
// (the count of unused bits, then the bits) and single named bits. Bit 0
// is the most significant bit of byte 0. A string whose flags carry
// ASN1_STRING_FLAG_BITS_LEFT has an explicit unused-bit count; without it
// it is a set of named bits whose trailing zero bits do not count.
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

// Copies len bytes of data (a negative len: strlen(data)). 1 or 0.
int ASN1_BIT_STRING_set(ASN1_BIT_STRING* str, const unsigned char* data, int len);
// Sets (value non-zero) or clears bit n (n >= 0), growing the string as
// needed; the string becomes a named-bit string and loses trailing zero
// bytes. 1, or 0 for a null string or without memory.
int ASN1_BIT_STRING_set_bit(ASN1_BIT_STRING* str, int n, int value);
// Bit n (n >= 0): 0 when null, absent or clear.
int ASN1_BIT_STRING_get_bit(const ASN1_BIT_STRING* str, int n);
// 1 when every bit set in str is set in the allowed_len-byte mask allowed
// (bytes past the mask allow nothing); a null or empty string passes.
int ASN1_BIT_STRING_check(const ASN1_BIT_STRING* str, const unsigned char* allowed,
                          int allowed_len);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_BITSTR_H_
