#include <string.h>

#include "crypto/modes/block_xor.h"
#include "crypto/modes/modes.h"

using crypto_internal::Xor16;

namespace crypto_internal {

void cfbr_encrypt_block(const uint8_t* in, uint8_t* out, unsigned nbits, const void* key,
                        uint8_t ivec[16], int enc, block128_f block) {
  if (nbits <= 0 || nbits > 128) return;
  // The saved IV, then the new ciphertext bytes, shifted left by nbits.
  uint8_t ovec[16 * 2 + 1];
  memcpy(ovec, ivec, 16);
  block(ivec, ivec, key);
  const unsigned num = (nbits + 7) / 8;
  if (enc) {
    for (unsigned n = 0; n < num; ++n) out[n] = (ovec[16 + n] = in[n] ^ ivec[n]);
  } else {
    for (unsigned n = 0; n < num; ++n) out[n] = (ovec[16 + n] = in[n]) ^ ivec[n];
  }
  const unsigned rem = nbits % 8;
  const unsigned q = nbits / 8;
  if (rem == 0) {
    memcpy(ivec, ovec + q, 16);
  } else {
    for (unsigned n = 0; n < 16; ++n) {
      ivec[n] = static_cast<uint8_t>(ovec[n + q] << rem | ovec[n + q + 1] >> (8 - rem));
    }
  }
}

}  // namespace crypto_internal

extern "C" {

void CRYPTO_cfb128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                           uint8_t ivec[16], int* num, int enc, block128_f block) {
  unsigned n = static_cast<unsigned>(*num);
  if (enc) {
    while (n && len) {
      *(out++) = ivec[n] ^= *(in++);
      --len;
      n = (n + 1) % 16;
    }
    while (len >= 16) {
      block(ivec, ivec, key);
      Xor16(ivec, ivec, in);
      memcpy(out, ivec, 16);
      len -= 16;
      out += 16;
      in += 16;
    }
    if (len) {
      block(ivec, ivec, key);
      while (len--) {
        out[n] = ivec[n] ^= in[n];
        ++n;
      }
    }
  } else {
    while (n && len) {
      const uint8_t c = *(in++);
      *(out++) = ivec[n] ^ c;
      ivec[n] = c;
      --len;
      n = (n + 1) % 16;
    }
    while (len >= 16) {
      block(ivec, ivec, key);
      uint8_t c[16];
      memcpy(c, in, 16);  // in may be out
      Xor16(out, ivec, c);
      memcpy(ivec, c, 16);
      len -= 16;
      out += 16;
      in += 16;
    }
    if (len) {
      block(ivec, ivec, key);
      while (len--) {
        const uint8_t c = in[n];
        out[n] = ivec[n] ^ c;
        ivec[n] = c;
        ++n;
      }
    }
  }
  *num = static_cast<int>(n);
}

void CRYPTO_cfb128_8_encrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                             uint8_t ivec[16], int*, int enc, block128_f block) {
  for (size_t n = 0; n < len; ++n) {
    crypto_internal::cfbr_encrypt_block(&in[n], &out[n], 8, key, ivec, enc, block);
  }
}

void CRYPTO_cfb128_1_encrypt(const uint8_t* in, uint8_t* out, size_t bits, const void* key,
                             uint8_t ivec[16], int*, int enc, block128_f block) {
  for (size_t n = 0; n < bits; ++n) {
    uint8_t c[1], d[1];
    c[0] = (in[n / 8] & (1 << (7 - n % 8))) ? 0x80 : 0;
    crypto_internal::cfbr_encrypt_block(c, d, 1, key, ivec, enc, block);
    out[n / 8] = static_cast<uint8_t>((out[n / 8] & ~(1 << (7 - n % 8))) |
                                      ((d[0] & 0x80) >> (n % 8)));
  }
}

}  // extern "C"
