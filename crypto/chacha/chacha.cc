#include "crypto/chacha/chacha.h"

#include <string.h>

#include "crypto/chacha/asm/chacha_x86_64.h"
#include "crypto/cpu.h"
#include "crypto/mem.h"

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

#define QUARTERROUND(a, b, c, d) \
  a += b;                        \
  d = Rotl(d ^ a, 16);           \
  c += d;                        \
  b = Rotl(b ^ c, 12);           \
  a += b;                        \
  d = Rotl(d ^ a, 8);            \
  c += d;                        \
  b = Rotl(b ^ c, 7)

// One 64-byte keystream block of the input state.
void ChaChaBlock(uint8_t out[64], const uint32_t input[16]) {
  uint32_t x[16];
  memcpy(x, input, sizeof(x));
  for (int i = 0; i < 10; i++) {
    QUARTERROUND(x[0], x[4], x[8], x[12]);
    QUARTERROUND(x[1], x[5], x[9], x[13]);
    QUARTERROUND(x[2], x[6], x[10], x[14]);
    QUARTERROUND(x[3], x[7], x[11], x[15]);
    QUARTERROUND(x[0], x[5], x[10], x[15]);
    QUARTERROUND(x[1], x[6], x[11], x[12]);
    QUARTERROUND(x[2], x[7], x[8], x[13]);
    QUARTERROUND(x[3], x[4], x[9], x[14]);
  }
  for (int i = 0; i < 16; i++) x[i] += input[i];
  memcpy(out, x, 64);  // little-endian words
  TESSEL_cleanse(x, sizeof(x));
}

}  // namespace

extern "C" {

void CRYPTO_chacha_20(uint8_t* out, const uint8_t* in, size_t in_len, const uint8_t key[32],
                      const uint8_t nonce[12], uint32_t counter) {
  uint32_t input[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  for (int i = 0; i < 8; i++) input[4 + i] = Load32(key + 4 * i);
  input[12] = counter;
  for (int i = 0; i < 3; i++) input[13 + i] = Load32(nonce + 4 * i);

  // Runs of blocks on vector registers, then single blocks and the tail.
  if ((TESSEL_ia32cap_P[2] & kTesselCap2Avx2) != 0) {
    for (; in_len >= 512; in_len -= 512, in += 512, out += 512, input[12] += 8) {
      crypto_internal::ChaCha20Blocks8Avx2(out, in, input);
    }
  }
  if ((TESSEL_ia32cap_P[1] & kTesselCap1Ssse3) != 0) {
    for (; in_len >= 256; in_len -= 256, in += 256, out += 256, input[12] += 4) {
      crypto_internal::ChaCha20Blocks4Ssse3(out, in, input);
    }
  }
  uint8_t block[64];
  while (in_len > 0) {
    ChaChaBlock(block, input);
    const size_t n = in_len < 64 ? in_len : 64;
    for (size_t i = 0; i < n; i++) out[i] = in[i] ^ block[i];
    out += n;
    in += n;
    in_len -= n;
    input[12]++;
  }
  TESSEL_cleanse(block, sizeof(block));
  TESSEL_cleanse(input, sizeof(input));
}

}  // extern "C"
