// X25519 key agreement over the ladder of x25519_x86_64.cc.
#include <string.h>

#include "crypto/curve25519/curve25519.h"
#include "crypto/curve25519/x25519_kernels.h"
#include "crypto/mem.h"
#include "crypto/rand/rand.h"

namespace {

void x25519_scalar_mult(uint8_t out[32], const uint8_t scalar[32], const uint8_t point[32]) {
  x25519_x86_64(out, scalar, point);
}

}  // namespace

extern "C" {

int X25519(uint8_t out_shared_key[32], const uint8_t private_key[32],
           const uint8_t peer_public_value[32]) {
  static const uint8_t kZeros[32] = {0};
  x25519_scalar_mult(out_shared_key, private_key, peer_public_value);
  return CRYPTO_memcmp(kZeros, out_shared_key, 32) != 0;
}

void X25519_public_from_private(uint8_t out_public_value[32], const uint8_t private_key[32]) {
  static const uint8_t kBasePoint[32] = {9};
  x25519_scalar_mult(out_public_value, private_key, kBasePoint);
}

void X25519_keypair(uint8_t out_public_value[32], uint8_t out_private_key[32]) {
  RAND_bytes(out_private_key, 32);
  X25519_public_from_private(out_public_value, out_private_key);
}

}  // extern "C"
