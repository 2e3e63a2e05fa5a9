// Ed25519 (RFC 8032, pure) on the group arithmetic of curve25519.cc.
#include <string.h>

#include "crypto/curve25519/curve25519.h"
#include "crypto/curve25519/internal.h"
#include "crypto/mem.h"
#include "crypto/rand/rand.h"
#include "crypto/sha/sha.h"

using crypto_internal::fe_neg;
using crypto_internal::ge_double_scalarmult_vartime;
using crypto_internal::ge_p3_tobytes;
using crypto_internal::sc_muladd;

namespace {

// The secret scalar's clamping: a multiple of 8 with bit 254 its top bit.
void Clamp(uint8_t az[32]) {
  az[0] &= 248;
  az[31] &= 63;
  az[31] |= 64;
}

}  // namespace

extern "C" {

void ED25519_keypair(uint8_t out_public_key[32], uint8_t out_private_key[64]) {
  uint8_t seed[32];
  RAND_bytes(seed, sizeof(seed));
  uint8_t az[SHA512_DIGEST_LENGTH];
  SHA512(seed, sizeof(seed), az);
  Clamp(az);
  ge_p3 A;
  x25519_ge_scalarmult_base(&A, az);
  ge_p3_tobytes(out_public_key, &A);
  memcpy(out_private_key, seed, 32);
  memcpy(out_private_key + 32, out_public_key, 32);
  TESSEL_cleanse(seed, sizeof(seed));
  TESSEL_cleanse(az, sizeof(az));
}

int ED25519_sign(uint8_t out_sig[64], const uint8_t* message, size_t message_len,
                 const uint8_t private_key[64]) {
  uint8_t az[SHA512_DIGEST_LENGTH];
  SHA512(private_key, 32, az);
  Clamp(az);

  SHA512_CTX ctx;
  uint8_t nonce[SHA512_DIGEST_LENGTH];
  SHA512_Init(&ctx);
  SHA512_Update(&ctx, az + 32, 32);
  SHA512_Update(&ctx, message, message_len);
  SHA512_Final(nonce, &ctx);
  x25519_sc_reduce(nonce);

  ge_p3 R;
  x25519_ge_scalarmult_base(&R, nonce);
  ge_p3_tobytes(out_sig, &R);

  uint8_t hram[SHA512_DIGEST_LENGTH];
  SHA512_Init(&ctx);
  SHA512_Update(&ctx, out_sig, 32);
  SHA512_Update(&ctx, private_key + 32, 32);
  SHA512_Update(&ctx, message, message_len);
  SHA512_Final(hram, &ctx);
  x25519_sc_reduce(hram);
  sc_muladd(out_sig + 32, hram, az, nonce);

  TESSEL_cleanse(az, sizeof(az));
  TESSEL_cleanse(nonce, sizeof(nonce));
  return 1;
}

int ED25519_verify(const uint8_t* message, size_t message_len, const uint8_t signature[64],
                   const uint8_t public_key[32]) {
  // The only range test of S: below 2^253, so S + L may pass.
  if (signature[63] & 224) return 0;
  ge_p3 A;
  if (x25519_ge_frombytes_vartime(&A, public_key) != 0) return 0;
  // -A.
  fe_neg(&A.X, &A.X);
  fe_neg(&A.T, &A.T);

  SHA512_CTX ctx;
  uint8_t k[SHA512_DIGEST_LENGTH];
  SHA512_Init(&ctx);
  SHA512_Update(&ctx, signature, 32);
  SHA512_Update(&ctx, public_key, 32);
  SHA512_Update(&ctx, message, message_len);
  SHA512_Final(k, &ctx);
  x25519_sc_reduce(k);

  ge_p2 R;
  ge_double_scalarmult_vartime(&R, k, &A, signature + 32);
  uint8_t rcheck[32];
  x25519_ge_tobytes(rcheck, &R);
  return CRYPTO_memcmp(rcheck, signature, 32) == 0;
}

}  // extern "C"
