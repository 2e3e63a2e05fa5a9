// The whole-block XOR of the modes, as two 64-bit words of any alignment.
#ifndef CRYPTO_MODES_BLOCK_XOR_H_
#define CRYPTO_MODES_BLOCK_XOR_H_

#include <stdint.h>
#include <string.h>

namespace crypto_internal {

// out = a XOR b over 16 bytes; out may be a or b.
inline void Xor16(uint8_t* out, const uint8_t* a, const uint8_t* b) {
  uint64_t x[2], y[2];
  memcpy(x, a, 16);
  memcpy(y, b, 16);
  x[0] ^= y[0];
  x[1] ^= y[1];
  memcpy(out, x, 16);
}

}  // namespace crypto_internal

#endif  // CRYPTO_MODES_BLOCK_XOR_H_
