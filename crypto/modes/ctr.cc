#include <string.h>

#include "crypto/modes/block_xor.h"
#include "crypto/modes/modes.h"

namespace {

// Adds one to the 16-byte big-endian counter, wrapping at 2^128.
void ctr128_inc(uint8_t* counter) {
  for (int i = 15; i >= 0; i--) {
    if (++counter[i] != 0) return;
  }
}

// Adds one to bytes 0-11 as a 96-bit big-endian number.
void ctr96_inc(uint8_t* counter) {
  for (int i = 11; i >= 0; i--) {
    if (++counter[i] != 0) return;
  }
}

inline uint32_t LoadBe32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}

inline void StoreBe32(uint8_t* p, uint32_t v) {
  v = __builtin_bswap32(v);
  memcpy(p, &v, 4);
}

}  // namespace

extern "C" {

void CRYPTO_ctr128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                           uint8_t ivec[16], uint8_t ecount_buf[16], unsigned int* num,
                           block128_f block) {
  unsigned n = *num;
  while (n && len) {
    *(out++) = *(in++) ^ ecount_buf[n];
    --len;
    n = (n + 1) % 16;
  }
  while (len >= 16) {
    block(ivec, ecount_buf, key);
    ctr128_inc(ivec);
    crypto_internal::Xor16(out, in, ecount_buf);
    len -= 16;
    out += 16;
    in += 16;
    n = 0;
  }
  if (len) {
    block(ivec, ecount_buf, key);
    ctr128_inc(ivec);
    while (len--) {
      out[n] = in[n] ^ ecount_buf[n];
      ++n;
    }
  }
  *num = n;
}

void CRYPTO_ctr128_encrypt_ctr32(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                                 uint8_t ivec[16], uint8_t ecount_buf[16], unsigned int* num,
                                 ctr128_f func) {
  unsigned n = *num;
  while (n && len) {
    *(out++) = *(in++) ^ ecount_buf[n];
    --len;
    n = (n + 1) % 16;
  }

  uint32_t ctr32 = LoadBe32(ivec + 12);
  while (len >= 16) {
    size_t blocks = len / 16;
    // The kernel takes at most 2^28 blocks, and never a run across the
    // 32-bit wrap, which must carry into bytes 0-11.
    if (sizeof(size_t) > sizeof(unsigned) && blocks > (1u << 28)) blocks = 1u << 28;
    ctr32 += static_cast<uint32_t>(blocks);
    if (ctr32 < blocks) {
      blocks -= ctr32;
      ctr32 = 0;
    }
    func(in, out, blocks, key, ivec);
    StoreBe32(ivec + 12, ctr32);
    if (ctr32 == 0) ctr96_inc(ivec);
    blocks *= 16;
    len -= blocks;
    out += blocks;
    in += blocks;
  }
  if (len) {
    memset(ecount_buf, 0, 16);
    func(ecount_buf, ecount_buf, 1, key, ivec);
    ++ctr32;
    StoreBe32(ivec + 12, ctr32);
    if (ctr32 == 0) ctr96_inc(ivec);
    while (len--) {
      out[n] = in[n] ^ ecount_buf[n];
      ++n;
    }
  }
  *num = n;
}

}  // extern "C"
