// Elliptic-curve Diffie-Hellman: the shared secret is the x coordinate of
// the own private scalar times the peer's point, padded to the field's
// byte length, optionally passed through a derivation callback.
//
//   uint8_t secret[32];
//   int n = ECDH_compute_key(secret, sizeof(secret), peer_point, key, nullptr);
//
// The peer point is used as given: decode it with EC_POINT_oct2point,
// which checks that it is on the curve. No shared state.
#ifndef CRYPTO_ECDH_ECDH_H_
#define CRYPTO_ECDH_ECDH_H_

#include <stddef.h>

#include "crypto/ec/ec_key.h"

extern "C" {

#define ECDH_R_KDF_FAILED 100
#define ECDH_R_NO_PRIVATE_VALUE 101
#define ECDH_R_POINT_ARITHMETIC_FAILURE 102

// Writes min(out_len, secret length) bytes of the secret (or what kdf
// makes of it) and returns the count; -1 on failure.
int ECDH_compute_key(void* out, size_t out_len, const EC_POINT* peer, EC_KEY* key,
                     void* (*kdf)(const void* in, size_t in_len, void* out, size_t* out_len));

}  // extern "C"

#endif  // CRYPTO_ECDH_ECDH_H_
