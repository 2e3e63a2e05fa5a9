// The DER forms of RSA keys: RSAPublicKey and RSAPrivateKey (with the
// other primes of a multi-prime key), through byte cursors and builders,
// the classic d2i/i2d wrappers and key duplication.
//
//   CBS cbs;
//   CBS_init(&cbs, der, der_len);
//   RSA* key = RSA_parse_private_key(&cbs);   // null with an error queued
//
//   uint8_t* out; size_t out_len;
//   if (RSA_public_key_to_bytes(&out, &out_len, key)) { ...; free(out); }
//
// Readers check the encoding (strict DER integers, e odd and at least 3,
// version and structure), not the consistency of the numbers, which is
// RSA_check_key's. No state: safe from any thread.
#ifndef CRYPTO_RSA_RSA_ASN1_H_
#define CRYPTO_RSA_RSA_ASN1_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/asn1/tasn_typ.h"
#include "crypto/bytestring/bytestring.h"
#include "crypto/rsa/rsa.h"
#include "crypto/x509/x_algor.h"

extern "C" {

// One RSAPublicKey from the cursor, which is left after it; null (error
// queued) on failure. The _buggy reader also takes a modulus with its top
// bit set or a superfluous leading zero, as some old encoders write it.
RSA* RSA_parse_public_key(CBS* cbs);
RSA* RSA_parse_public_key_buggy(CBS* cbs);
// The whole buffer must be one RSAPublicKey.
RSA* RSA_public_key_from_bytes(const uint8_t* in, size_t in_len);
int RSA_marshal_public_key(CBB* cbb, const RSA* rsa);
// A new buffer holding the encoding, the caller's to free: 1 or 0.
int RSA_public_key_to_bytes(uint8_t** out_bytes, size_t* out_len, const RSA* rsa);

RSA* RSA_parse_private_key(CBS* cbs);
RSA* RSA_private_key_from_bytes(const uint8_t* in, size_t in_len);
// Version 1 with the other primes for a multi-prime key, else version 0.
int RSA_marshal_private_key(CBB* cbb, const RSA* rsa);
int RSA_private_key_to_bytes(uint8_t** out_bytes, size_t* out_len, const RSA* rsa);

// Classic reading: len bytes at *inp (more may follow and are left); *inp
// is advanced past the key, and *out, when given, replaced by it.
RSA* d2i_RSAPublicKey(RSA** out, const uint8_t** inp, long len);
RSA* d2i_RSAPrivateKey(RSA** out, const uint8_t** inp, long len);
// Classic writing: the length, or -1. With a buffer at *outp the bytes go
// there and *outp advances; with null at *outp it receives a new buffer.
int i2d_RSAPublicKey(const RSA* in, uint8_t** outp);
int i2d_RSAPrivateKey(const RSA* in, uint8_t** outp);

// Copies through the encodings: n and e only, or the whole private key.
RSA* RSAPublicKey_dup(const RSA* rsa);
RSA* RSAPrivateKey_dup(const RSA* rsa);

// The RSASSA-PSS parameters: every field OPTIONAL and null when absent;
// the defaults an absent field stands for are the signer's to apply.
typedef struct rsa_pss_params_st {
  X509_ALGOR* hashAlgorithm;     // [0]
  X509_ALGOR* maskGenAlgorithm;  // [1]
  ASN1_INTEGER* saltLength;      // [2]
  ASN1_INTEGER* trailerField;    // [3]
} RSA_PSS_PARAMS;

extern const ASN1_ITEM RSA_PSS_PARAMS_it;
ASN1_DECLARE_FUNCTIONS(RSA_PSS_PARAMS)

}  // extern "C"

#endif  // CRYPTO_RSA_RSA_ASN1_H_
