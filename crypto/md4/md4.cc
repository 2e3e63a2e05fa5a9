#include "crypto/md4/md4.h"

#include <string.h>

#include "crypto/digest/md32_common.h"

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return ((y ^ z) & x) ^ z; }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }

crypto_internal::Md32Fields Fields(MD4_CTX* md4) {
  return {md4->h, &md4->bit_count_low, &md4->bit_count_high, md4->data, &md4->data_len};
}

}  // namespace

extern "C" {

void md4_block_data_order(uint32_t* state, const uint8_t* in, size_t num_blocks) {
  for (; num_blocks > 0; num_blocks--, in += 64) {
    uint32_t x[16];
    memcpy(x, in, 64);  // little-endian words
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    static const int kS1[4] = {3, 7, 11, 19}, kS2[4] = {3, 5, 9, 13}, kS3[4] = {3, 9, 11, 15};
    for (int i = 0; i < 16; i++) {
      const uint32_t t = Rotl(a + F(b, c, d) + x[i], kS1[i % 4]);
      a = d, d = c, c = b, b = t;
    }
    static const int kOrder2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; i++) {
      const uint32_t t = Rotl(a + G(b, c, d) + x[kOrder2[i]] + 0x5a827999, kS2[i % 4]);
      a = d, d = c, c = b, b = t;
    }
    static const int kOrder3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; i++) {
      const uint32_t t = Rotl(a + H(b, c, d) + x[kOrder3[i]] + 0x6ed9eba1, kS3[i % 4]);
      a = d, d = c, c = b, b = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
  }
}

int MD4_Init(MD4_CTX* md4) {
  memset(md4, 0, sizeof(*md4));
  md4->h[0] = 0x67452301;
  md4->h[1] = 0xefcdab89;
  md4->h[2] = 0x98badcfe;
  md4->h[3] = 0x10325476;
  return 1;
}

int MD4_Update(MD4_CTX* md4, const void* data, size_t len) {
  crypto_internal::md32_update(Fields(md4), md4_block_data_order,
                               static_cast<const uint8_t*>(data), len);
  return 1;
}

int MD4_Final(uint8_t* out, MD4_CTX* md4) {
  crypto_internal::md32_final(Fields(md4), md4_block_data_order, false,
                              {"crypto/md4/../digest/md32_common",
                               "int MD4_Final(uint8_t *, MD4_CTX *)"});
  memcpy(out, md4->h, MD4_DIGEST_LENGTH);
  return 1;
}

void MD4_Transform(MD4_CTX* md4, const uint8_t* block) { md4_block_data_order(md4->h, block, 1); }

}  // extern "C"
