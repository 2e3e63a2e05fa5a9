// ECDSA over a message digest (ANSI X9.62 / FIPS 186-4), with nonces
// derived from the private key, the digest and fresh random bytes, and the
// DER form of signatures, SEQUENCE { r INTEGER, s INTEGER }.
//
//   uint8_t sig[ECDSA_MAX];  // ECDSA_size(key) bytes
//   unsigned sig_len;
//   ECDSA_sign(0, digest, 32, sig, &sig_len, key);
//   int valid = ECDSA_verify(0, digest, 32, sig, sig_len, key);
//
// No locks: a key may sign and verify on several threads at once. Keys
// whose ECDSA method has sign/verify hooks go through those hooks only.
#ifndef CRYPTO_ECDSA_ECDSA_H_
#define CRYPTO_ECDSA_ECDSA_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/bn/bn.h"
#include "crypto/bytestring/bytestring.h"
#include "crypto/ec/ec_key.h"

extern "C" {

#define ECDSA_R_BAD_SIGNATURE 100
#define ECDSA_R_MISSING_PARAMETERS 101
#define ECDSA_R_NEED_NEW_SETUP_VALUES 102
#define ECDSA_R_NOT_IMPLEMENTED 103
#define ECDSA_R_RANDOM_NUMBER_GENERATION_FAILED 104
#define ECDSA_R_ENCODE_ERROR 105

typedef struct ecdsa_sig_st {
  BIGNUM* r;
  BIGNUM* s;
} ECDSA_SIG;

ECDSA_SIG* ECDSA_SIG_new(void);
void ECDSA_SIG_free(ECDSA_SIG* sig);
ECDSA_SIG* ECDSA_SIG_parse(CBS* cbs);
ECDSA_SIG* ECDSA_SIG_from_bytes(const uint8_t* in, size_t in_len);
int ECDSA_SIG_marshal(CBB* cbb, const ECDSA_SIG* sig);
int ECDSA_SIG_to_bytes(uint8_t** out_bytes, size_t* out_len, const ECDSA_SIG* sig);
// The longest DER signature for an order of order_len bytes; 0 on overflow.
size_t ECDSA_SIG_max_len(size_t order_len);
ECDSA_SIG* d2i_ECDSA_SIG(ECDSA_SIG** out, const uint8_t** inp, long len);
int i2d_ECDSA_SIG(const ECDSA_SIG* sig, uint8_t** outp);

size_t ECDSA_size(const EC_KEY* key);
int ECDSA_sign(int type, const uint8_t* digest, size_t digest_len, uint8_t* sig,
               unsigned* sig_len, EC_KEY* key);
int ECDSA_sign_ex(int type, const uint8_t* digest, size_t digest_len, uint8_t* sig,
                  unsigned* sig_len, const BIGNUM* kinv, const BIGNUM* r, EC_KEY* key);
int ECDSA_verify(int type, const uint8_t* digest, size_t digest_len, const uint8_t* sig,
                 size_t sig_len, EC_KEY* key);
ECDSA_SIG* ECDSA_do_sign(const uint8_t* digest, size_t digest_len, EC_KEY* key);
ECDSA_SIG* ECDSA_do_sign_ex(const uint8_t* digest, size_t digest_len, const BIGNUM* kinv,
                            const BIGNUM* r, EC_KEY* key);
int ECDSA_do_verify(const uint8_t* digest, size_t digest_len, const ECDSA_SIG* sig,
                    EC_KEY* key);
// A fresh k^-1 and r into the slots (previous values freed).
int ECDSA_sign_setup(EC_KEY* key, BN_CTX* ctx, BIGNUM** kinv, BIGNUM** rp);

}  // extern "C"

#endif  // CRYPTO_ECDSA_ECDSA_H_
