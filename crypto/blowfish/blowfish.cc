#include "crypto/blowfish/blowfish.h"

#include <string.h>

#include "crypto/mem.h"

namespace {

#include "crypto/blowfish/blowfish_tables.inc"

inline uint32_t F(const BF_KEY* key, uint32_t x) {
  return ((key->S[0][x >> 24] + key->S[1][(x >> 16) & 0xff]) ^ key->S[2][(x >> 8) & 0xff]) +
         key->S[3][x & 0xff];
}

inline uint32_t Load(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

inline void Store(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

extern "C" {

void BF_encrypt(uint32_t data[2], const BF_KEY* key) {
  const uint32_t* p = key->P;
  uint32_t l = data[0] ^ p[0], r = data[1];
#define BF_PAIR(i)           \
  r ^= p[i] ^ F(key, l);     \
  l ^= p[i + 1] ^ F(key, r)
  BF_PAIR(1);
  BF_PAIR(3);
  BF_PAIR(5);
  BF_PAIR(7);
  BF_PAIR(9);
  BF_PAIR(11);
  BF_PAIR(13);
  BF_PAIR(15);
#undef BF_PAIR
  data[0] = r ^ p[17];
  data[1] = l;
}

void BF_decrypt(uint32_t data[2], const BF_KEY* key) {
  const uint32_t* p = key->P;
  uint32_t l = data[0] ^ p[17], r = data[1];
#define BF_PAIR(i)           \
  r ^= p[i] ^ F(key, l);     \
  l ^= p[i - 1] ^ F(key, r)
  BF_PAIR(16);
  BF_PAIR(14);
  BF_PAIR(12);
  BF_PAIR(10);
  BF_PAIR(8);
  BF_PAIR(6);
  BF_PAIR(4);
  BF_PAIR(2);
#undef BF_PAIR
  data[0] = r ^ p[0];
  data[1] = l;
}

void BF_set_key(BF_KEY* key, size_t len, const uint8_t* data) {
  memcpy(key, &bf_init, sizeof(*key));
  if (len > 72) len = 72;
  if (len > 0) {
    size_t pos = 0;
    for (uint32_t& word : key->P) {
      uint32_t w = 0;
      for (int k = 0; k < 4; k++) {
        w = (w << 8) | data[pos];
        if (++pos == len) pos = 0;
      }
      word ^= w;
    }
  }
  uint32_t block[2] = {0, 0};
  for (int i = 0; i < BF_ROUNDS + 2; i += 2) {
    BF_encrypt(block, key);
    key->P[i] = block[0];
    key->P[i + 1] = block[1];
  }
  for (auto& box : key->S) {
    for (int i = 0; i < 256; i += 2) {
      BF_encrypt(block, key);
      box[i] = block[0];
      box[i + 1] = block[1];
    }
  }
}

void BF_ecb_encrypt(const uint8_t in[8], uint8_t out[8], const BF_KEY* key, int encrypt) {
  uint32_t d[2] = {Load(in), Load(in + 4)};
  if (encrypt) {
    BF_encrypt(d, key);
  } else {
    BF_decrypt(d, key);
  }
  Store(out, d[0]);
  Store(out + 4, d[1]);
}

void BF_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length, const BF_KEY* schedule,
                    uint8_t ivec[8], int encrypt) {
  uint32_t chain[2] = {Load(ivec), Load(ivec + 4)};
  uint32_t d[2];
  uint8_t block[8];
  for (size_t done = 0; done < length; done += 8) {
    const size_t n = length - done < 8 ? length - done : 8;
    if (encrypt) {
      memset(block, 0, sizeof(block));
      memcpy(block, in + done, n);
      d[0] = Load(block) ^ chain[0];
      d[1] = Load(block + 4) ^ chain[1];
      BF_encrypt(d, schedule);
      chain[0] = d[0];
      chain[1] = d[1];
      Store(out + done, d[0]);
      Store(out + done + 4, d[1]);
    } else {
      const uint32_t c0 = Load(in + done), c1 = Load(in + done + 4);
      d[0] = c0;
      d[1] = c1;
      BF_decrypt(d, schedule);
      Store(block, d[0] ^ chain[0]);
      Store(block + 4, d[1] ^ chain[1]);
      memcpy(out + done, block, n);
      chain[0] = c0;
      chain[1] = c1;
    }
  }
  Store(ivec, chain[0]);
  Store(ivec + 4, chain[1]);
  TESSEL_cleanse(d, sizeof(d));
  TESSEL_cleanse(block, sizeof(block));
}

}  // extern "C"
