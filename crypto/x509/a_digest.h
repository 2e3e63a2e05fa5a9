// The digest of a value's DER encoding: what names and keys are hashed
// for identifiers and what signatures are computed over.
//
//   uint8_t md[EVP_MAX_MD_SIZE];
//   unsigned len;
//   ASN1_item_digest(&X509_ALGOR_it, EVP_sha256(), alg, md, &len);
//
// No shared state.
#ifndef CRYPTO_X509_A_DIGEST_H_
#define CRYPTO_X509_A_DIGEST_H_

#include "crypto/asn1/a_dup.h"
#include "crypto/asn1/asn1t.h"
#include "crypto/digest/digest.h"

extern "C" {

// 1 with the digest in out and its length in *out_len; 0 on failure.
int ASN1_digest(i2d_of_void* i2d, const EVP_MD* type, void* value, unsigned char* out,
                unsigned* out_len);
int ASN1_item_digest(const ASN1_ITEM* it, const EVP_MD* type, void* value, unsigned char* out,
                     unsigned* out_len);

}  // extern "C"

#endif  // CRYPTO_X509_A_DIGEST_H_
