// INTEGER, ENUMERATED and string contents as hexadecimal text and back,
// long values continuing on the next line after a backslash:
//
//   i2a_ASN1_INTEGER(bio, n);             // "-0102", 35 bytes per line
//   a2i_ASN1_INTEGER(bio, n, line, size);  // reads that text back
//
// The readers take a string without data and a line buffer of the
// caller's. No shared state.
#ifndef CRYPTO_ASN1_F_STRING_H_
#define CRYPTO_ASN1_F_STRING_H_

#include "crypto/asn1/asn1_lib.h"
#include "crypto/bio/bio.h"

extern "C" {

// The characters written; 0 for null, -1 when a write fails.
int i2a_ASN1_INTEGER(BIO* bio, const ASN1_INTEGER* a);
int i2a_ASN1_ENUMERATED(BIO* bio, const ASN1_ENUMERATED* a);
int i2a_ASN1_STRING(BIO* bio, const ASN1_STRING* a, int type);

// 1 when the lines read into buf form the hex text of a value, stored in
// the string; 0 with the reason queued.
int a2i_ASN1_INTEGER(BIO* bio, ASN1_INTEGER* out, char* buf, int size);
int a2i_ASN1_ENUMERATED(BIO* bio, ASN1_ENUMERATED* out, char* buf, int size);
int a2i_ASN1_STRING(BIO* bio, ASN1_STRING* out, char* buf, int size);

}  // extern "C"

#endif  // CRYPTO_ASN1_F_STRING_H_
