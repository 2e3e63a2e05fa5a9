// The triple-DES CFB modes of des.h.
#include <string.h>

#include "crypto/des/des.h"
#include "crypto/mem.h"

namespace {

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

inline void Store32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

}  // namespace

extern "C" {

void DES_ede3_cfb64_encrypt(const uint8_t* in, uint8_t* out, long length,
                            const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                            const DES_key_schedule* ks3, DES_cblock* ivec, int* num, int enc) {
  // A position outside 0-7 would index past the IV: keep it within.
  int n = *num & 7;
  uint8_t* iv = *ivec;
  for (long i = 0; i < length; i++) {
    if (n == 0) {
      uint32_t block[2] = {Load32(iv), Load32(iv + 4)};
      DES_encrypt3(block, ks1, ks2, ks3);
      Store32(iv, block[0]);
      Store32(iv + 4, block[1]);
    }
    const uint8_t c = enc ? static_cast<uint8_t>(in[i] ^ iv[n]) : in[i];
    out[i] = enc ? c : static_cast<uint8_t>(c ^ iv[n]);
    iv[n] = c;
    n = (n + 1) & 7;
  }
  *num = n;
}

void DES_ede3_cfb_encrypt(const uint8_t* in, uint8_t* out, int numbits, long length,
                          const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                          const DES_key_schedule* ks3, DES_cblock* ivec, int enc) {
  // Outside 1-64 there is no step to take; a step of 0 bytes would loop.
  if (numbits <= 0 || numbits > 64) return;
  const size_t n = (static_cast<unsigned>(numbits) + 7) / 8;
  uint32_t reg0 = Load32(*ivec), reg1 = Load32(*ivec + 4);
  size_t left = length > 0 ? static_cast<size_t>(length) : 0;
  while (left >= n) {
    left -= n;
    uint32_t t[2] = {reg0, reg1};
    DES_encrypt3(t, ks1, ks2, ks3);

    uint8_t d[8] = {0};
    memcpy(d, in, n);
    in += n;
    uint32_t d0 = Load32(d), d1 = Load32(d + 4);
    if (enc) {
      d0 ^= t[0];
      d1 ^= t[1];
    }

    // The register advances by numbits bits of the ciphertext.
    if (numbits == 32) {
      reg0 = reg1;
      reg1 = d0;
    } else if (numbits == 64) {
      reg0 = d0;
      reg1 = d1;
    } else {
      uint8_t shift[17] = {0};
      Store32(shift, reg0);
      Store32(shift + 4, reg1);
      Store32(shift + 8, d0);
      Store32(shift + 12, d1);
      const int whole = numbits / 8, bits = numbits % 8;
      memmove(shift, shift + whole, bits != 0 ? 9 : 8);
      if (bits != 0) {
        for (int i = 0; i < 8; i++) {
          shift[i] = static_cast<uint8_t>((shift[i] << bits) | (shift[i + 1] >> (8 - bits)));
        }
      }
      reg0 = Load32(shift);
      reg1 = Load32(shift + 4);
      TESSEL_cleanse(shift, sizeof(shift));
    }

    if (!enc) {
      d0 ^= t[0];
      d1 ^= t[1];
    }
    Store32(d, d0);
    Store32(d + 4, d1);
    memcpy(out, d, n);
    out += n;
    TESSEL_cleanse(d, sizeof(d));
  }
  Store32(*ivec, reg0);
  Store32(*ivec + 4, reg1);
}

}  // extern "C"
