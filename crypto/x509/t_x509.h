// ASN.1 times in readable form, as certificate printing shows them:
// "Dec 31 23:59:59 2049 GMT".
//
// No shared state.
#ifndef CRYPTO_X509_T_X509_H_
#define CRYPTO_X509_T_X509_H_

#include "crypto/asn1/asn1_lib.h"
#include "crypto/bio/bio.h"

extern "C" {

// 1, or 0 after writing "Bad time value" for a malformed time, or when a
// write fails.
int ASN1_TIME_print(BIO* bio, const ASN1_TIME* t);
int ASN1_UTCTIME_print(BIO* bio, const ASN1_UTCTIME* t);
int ASN1_GENERALIZEDTIME_print(BIO* bio, const ASN1_GENERALIZEDTIME* t);

}  // extern "C"

#endif  // CRYPTO_X509_T_X509_H_
