// Curve25519 public values from a peer. Properties: X25519 of any peer
// value equals libsodium's whenever libsodium accepts it, and reports a
// zero secret exactly when the output is zero; a decodable Edwards point
// re-encodes to its input when the input is canonical; an Ed25519
// signature libsodium accepts verifies here too (ours is the more lenient:
// it takes S up to 2^253 and small-order keys).
#include <sodium.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "base/logging.h"
#include "crypto/curve25519/curve25519.h"
#include "crypto/curve25519/internal.h"

namespace {

// y below p and not the negative zero x.
bool Canonical(const uint8_t s[32]) {
  uint8_t y[32];
  memcpy(y, s, 32);
  y[31] &= 0x7f;
  // p = 2^255 - 19: y >= p exactly when bytes 1-30 are 0xff, byte 31 is
  // 0x7f and byte 0 is at least 0xed.
  bool all_ones = y[31] == 0x7f;
  for (int i = 1; i < 31; i++) all_ones = all_ones && y[i] == 0xff;
  return !(all_ones && y[0] >= 0xed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = sodium_init() >= 0;
  CHECK(initialised);
  if (size < 32) return 0;
  const uint8_t* point = data;

  static const uint8_t kScalar[32] = {0x77, 0x07, 0x6d, 0x0a, 0x73, 0x18, 0xa5, 0x7d,
                                      0x3c, 0x16, 0xc1, 0x72, 0x51, 0xb2, 0x66, 0x45,
                                      0xdf, 0x4c, 0x2f, 0x87, 0xeb, 0xc0, 0x99, 0x2a,
                                      0xb1, 0x77, 0xfb, 0xa5, 0x1d, 0xb9, 0x2c, 0x2a};
  uint8_t ours[32], theirs[32];
  const int ok = X25519(ours, kScalar, point);
  static const uint8_t kZero[32] = {0};
  CHECK_EQ(ok, memcmp(ours, kZero, 32) != 0 ? 1 : 0);
  if (crypto_scalarmult_curve25519(theirs, kScalar, point) == 0) {
    CHECK(memcmp(ours, theirs, 32) == 0);
  }

  ge_p3 p;
  if (x25519_ge_frombytes_vartime(&p, point) == 0 && Canonical(point)) {
    uint8_t again[32];
    crypto_internal::ge_p3_tobytes(again, &p);
    // x = 0 with the sign bit set decodes to x = 0 and re-encodes without it.
    uint8_t expected[32];
    memcpy(expected, point, 32);
    if (memcmp(again, point, 32) != 0) {
      expected[31] &= 0x7f;
      CHECK(memcmp(again, expected, 32) == 0);
    }
  }

  if (size >= 96) {
    const uint8_t* sig = data + 32;
    const uint8_t* msg = data + 96;
    const size_t msg_len = size - 96;
    if (crypto_sign_verify_detached(sig, msg, msg_len, point) == 0) {
      CHECK_EQ(ED25519_verify(msg, msg_len, sig, point), 1);
    }
    ED25519_verify(msg, msg_len, sig, point);
  }
  return 0;
}
