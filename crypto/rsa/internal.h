// The default RSA operations, run where a key's method leaves a slot
// empty, and the key's blinding cache. Internal to crypto/rsa.
#ifndef CRYPTO_RSA_INTERNAL_H_
#define CRYPTO_RSA_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/rsa/blinding.h"
#include "crypto/rsa/rsa.h"

extern "C" {

// Operations in RSA_size blocks; see RSA_encrypt and friends.
int rsa_default_encrypt(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out,
                        const uint8_t* in, size_t in_len, int padding);
int rsa_default_verify_raw(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out,
                           const uint8_t* in, size_t in_len, int padding);
int rsa_default_sign_raw(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out,
                         const uint8_t* in, size_t in_len, int padding);
int rsa_default_decrypt(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out,
                        const uint8_t* in, size_t in_len, int padding);
// out = in^d mod n on len-byte big-endian numbers, blinded unless the key
// says otherwise, by CRT where the key has the values.
int rsa_default_private_transform(RSA* rsa, uint8_t* out, const uint8_t* in, size_t len);
int rsa_default_keygen(RSA* rsa, int bits, BIGNUM* e_value, BN_GENCB* cb);
int rsa_default_multi_prime_keygen(RSA* rsa, int bits, int num_primes, BIGNUM* e_value,
                                   BN_GENCB* cb);

// The blinding cache holds at most this many entries; a blinding lent
// with this index was made for one operation and is freed on release.
#define RSA_MAX_CACHED_BLINDINGS 1024

// Lends a blinding of the key (from the cache, or new) and its index.
BN_BLINDING* rsa_blinding_get(RSA* rsa, unsigned* index_used, BN_CTX* ctx);
void rsa_blinding_release(RSA* rsa, BN_BLINDING* blinding, unsigned blinding_index);

}  // extern "C"

#endif  // CRYPTO_RSA_INTERNAL_H_
