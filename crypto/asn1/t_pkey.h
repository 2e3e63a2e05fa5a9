// A labelled big number as key dumps print it: small values in decimal
// and hexadecimal on one line, longer ones as colon-separated bytes 15 to
// a line.
//
//   ASN1_bn_print(bio, "Exponent:", e, buf, 4);  // "Exponent: 65537 (0x10001)"
//
// No shared state.
#ifndef CRYPTO_ASN1_T_PKEY_H_
#define CRYPTO_ASN1_T_PKEY_H_

#include "crypto/bio/bio.h"
#include "crypto/bn/bn.h"

extern "C" {

// buf holds BN_num_bytes(num) + 1 bytes; indent is in spaces. 1, or 0
// when a write fails; a null number writes nothing.
int ASN1_bn_print(BIO* bio, const char* label, const BIGNUM* num, unsigned char* buf, int indent);

}  // extern "C"

#endif  // CRYPTO_ASN1_T_PKEY_H_
