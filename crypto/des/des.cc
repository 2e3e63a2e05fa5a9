#include "crypto/des/des.h"

#include <string.h>

#include <array>

#include "crypto/mem.h"

namespace {

// FIPS 46-3's tables. Positions count from 1, the most significant bit of
// byte 0 (or of a half) first.
constexpr uint8_t kSBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}},
};

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                              23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                              41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                              44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Rounds 1, 2, 9 and 16 rotate C and D by one position, the others by two.
constexpr bool kShiftTwo[16] = {false, false, true, true, true, true, true, true,
                                false, true,  true, true, true, true, true, false};

// Each S-box combined with P: entry v of table s is P applied to S-box
// s+1's output for the six expansion bits v (the group's first bit lowest),
// in the rounds' layout of a half: bit i of the half at word bit i - 1,
// rotated left by three.
constexpr std::array<std::array<uint32_t, 64>, 8> MakeSPTrans() {
  std::array<std::array<uint32_t, 64>, 8> sp{};
  for (int s = 0; s < 8; s++) {
    for (int v = 0; v < 64; v++) {
      const int row = ((v & 1) << 1) | ((v >> 5) & 1);
      const int col = (((v >> 1) & 1) << 3) | (((v >> 2) & 1) << 2) | (((v >> 3) & 1) << 1) |
                      ((v >> 4) & 1);
      const int out = kSBoxes[s][row][col];
      uint32_t word = 0;
      for (int i = 1; i <= 32; i++) {
        const int f = kP[i - 1];  // bit of the S-box outputs that P moves to i
        if (f < 4 * s + 1 || f > 4 * s + 4) continue;
        if ((out >> (3 - (f - 4 * s - 1))) & 1) word |= 1u << ((i + 2) % 32);
      }
      sp[s][v] = word;
    }
  }
  return sp;
}

constexpr std::array<std::array<uint32_t, 64>, 8> kSPTrans = MakeSPTrans();

inline uint32_t RotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

inline void Store32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// The masked swap of bit groups: t = ((a >> n) ^ b) & m; b ^= t; a ^= t << n.
inline void Swap(uint32_t& a, uint32_t& b, int n, uint32_t m) {
  const uint32_t t = ((a >> n) ^ b) & m;
  b ^= t;
  a ^= t << n;
}

inline void InitialPermutation(uint32_t& l, uint32_t& r) {
  Swap(r, l, 4, 0x0f0f0f0f);
  Swap(l, r, 16, 0x0000ffff);
  Swap(r, l, 2, 0x33333333);
  Swap(l, r, 8, 0x00ff00ff);
  Swap(r, l, 1, 0x55555555);
}

inline void FinalPermutation(uint32_t& l, uint32_t& r) {
  Swap(r, l, 1, 0x55555555);
  Swap(l, r, 8, 0x00ff00ff);
  Swap(r, l, 2, 0x33333333);
  Swap(l, r, 16, 0x0000ffff);
  Swap(r, l, 4, 0x0f0f0f0f);
}

// One round: l ^= f(r, round key k), both halves in the rotated layout.
inline void Round(uint32_t& l, uint32_t r, const uint32_t k[2]) {
  const uint32_t u = r ^ k[0];
  const uint32_t t = RotateRight(r ^ k[1], 4);
  l ^= kSPTrans[0][(u >> 2) & 0x3f] ^ kSPTrans[2][(u >> 10) & 0x3f] ^
       kSPTrans[4][(u >> 18) & 0x3f] ^ kSPTrans[6][(u >> 26) & 0x3f] ^
       kSPTrans[1][(t >> 2) & 0x3f] ^ kSPTrans[3][(t >> 10) & 0x3f] ^
       kSPTrans[5][(t >> 18) & 0x3f] ^ kSPTrans[7][(t >> 26) & 0x3f];
}

void Cbc(const uint8_t* in, uint8_t* out, size_t length, const DES_key_schedule* ks1,
         const DES_key_schedule* ks2, const DES_key_schedule* ks3, DES_cblock* ivec, int enc,
         bool triple) {
  uint32_t chain[2] = {Load32(*ivec), Load32(*ivec + 4)};
  uint32_t block[2];
  if (enc) {
    for (size_t done = 0; done < length; done += 8) {
      uint8_t buf[8] = {0};
      const size_t n = length - done < 8 ? length - done : 8;
      memcpy(buf, in + done, n);
      block[0] = chain[0] ^ Load32(buf);
      block[1] = chain[1] ^ Load32(buf + 4);
      if (triple) {
        DES_encrypt3(block, ks1, ks2, ks3);
      } else {
        DES_encrypt1(block, ks1, DES_ENCRYPT);
      }
      chain[0] = block[0];
      chain[1] = block[1];
      Store32(out + done, block[0]);
      Store32(out + done + 4, block[1]);
    }
  } else {
    for (size_t done = 0; done < length; done += 8) {
      const uint32_t c0 = Load32(in + done), c1 = Load32(in + done + 4);
      block[0] = c0;
      block[1] = c1;
      if (triple) {
        DES_decrypt3(block, ks1, ks2, ks3);
      } else {
        DES_encrypt1(block, ks1, DES_DECRYPT);
      }
      uint8_t buf[8];
      Store32(buf, block[0] ^ chain[0]);
      Store32(buf + 4, block[1] ^ chain[1]);
      memcpy(out + done, buf, length - done < 8 ? length - done : 8);
      TESSEL_cleanse(buf, sizeof(buf));
      chain[0] = c0;
      chain[1] = c1;
    }
  }
  Store32(*ivec, chain[0]);
  Store32(*ivec + 4, chain[1]);
  TESSEL_cleanse(block, sizeof(block));
}

}  // namespace

extern "C" {

void DES_set_key(const DES_cblock* key, DES_key_schedule* schedule) {
  // C and D in the low 28 bits of two words, bit 1 of each most significant.
  uint32_t c = 0, d = 0;
  for (int i = 0; i < 56; i++) {
    const int k = kPC1[i] - 1;
    const uint32_t bit = ((*key)[k / 8] >> (7 - k % 8)) & 1;
    if (i < 28) {
      c |= bit << (27 - i);
    } else {
      d |= bit << (55 - i);
    }
  }
  for (int round = 0; round < 16; round++) {
    const int s = kShiftTwo[round] ? 2 : 1;
    c = ((c << s) | (c >> (28 - s))) & 0x0fffffff;
    d = ((d << s) | (d >> (28 - s))) & 0x0fffffff;
    uint32_t k0 = 0, k1 = 0;
    for (int i = 0; i < 48; i++) {
      const int j = kPC2[i];
      const uint32_t bit = j <= 28 ? (c >> (28 - j)) & 1 : (d >> (56 - j)) & 1;
      const int group = i / 6, pos = i % 6;
      if (group % 2 == 0) {
        k0 |= bit << (8 * (group / 2) + 2 + pos);
      } else {
        k1 |= bit << ((6 + 8 * (group / 2) + pos) & 31);
      }
    }
    schedule->ks[round].deslong[0] = k0;
    schedule->ks[round].deslong[1] = k1;
  }
}

void DES_set_key_unchecked(const DES_cblock* key, DES_key_schedule* schedule) {
  DES_set_key(key, schedule);
}

void DES_set_odd_parity(DES_cblock* key) {
  for (uint8_t& b : *key) {
    const uint8_t high = static_cast<uint8_t>(b & 0xfe);
    b = static_cast<uint8_t>(high | (__builtin_parity(high) ? 0 : 1));
  }
}

void DES_encrypt2(uint32_t data[2], const DES_key_schedule* schedule, int enc) {
  // Rotating both halves left by three lines the expansion groups up with
  // the round keys' 6-bit fields.
  uint32_t r = RotateRight(data[0], 29);
  uint32_t l = RotateRight(data[1], 29);
  if (enc) {
    for (int i = 0; i < 16; i += 2) {
      Round(l, r, schedule->ks[i].deslong);
      Round(r, l, schedule->ks[i + 1].deslong);
    }
  } else {
    for (int i = 15; i > 0; i -= 2) {
      Round(l, r, schedule->ks[i].deslong);
      Round(r, l, schedule->ks[i - 1].deslong);
    }
  }
  data[0] = RotateRight(l, 3);
  data[1] = RotateRight(r, 3);
}

void DES_encrypt1(uint32_t data[2], const DES_key_schedule* schedule, int enc) {
  InitialPermutation(data[0], data[1]);
  DES_encrypt2(data, schedule, enc);
  FinalPermutation(data[0], data[1]);
}

void DES_encrypt3(uint32_t data[2], const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                  const DES_key_schedule* ks3) {
  InitialPermutation(data[0], data[1]);
  DES_encrypt2(data, ks1, DES_ENCRYPT);
  DES_encrypt2(data, ks2, DES_DECRYPT);
  DES_encrypt2(data, ks3, DES_ENCRYPT);
  FinalPermutation(data[0], data[1]);
}

void DES_decrypt3(uint32_t data[2], const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                  const DES_key_schedule* ks3) {
  InitialPermutation(data[0], data[1]);
  DES_encrypt2(data, ks3, DES_DECRYPT);
  DES_encrypt2(data, ks2, DES_ENCRYPT);
  DES_encrypt2(data, ks1, DES_DECRYPT);
  FinalPermutation(data[0], data[1]);
}

void DES_ecb_encrypt(const DES_cblock* in, DES_cblock* out, const DES_key_schedule* schedule,
                     int enc) {
  uint32_t data[2] = {Load32(*in), Load32(*in + 4)};
  DES_encrypt1(data, schedule, enc);
  Store32(*out, data[0]);
  Store32(*out + 4, data[1]);
}

void DES_ecb3_encrypt(const DES_cblock* in, DES_cblock* out, const DES_key_schedule* ks1,
                      const DES_key_schedule* ks2, const DES_key_schedule* ks3, int enc) {
  uint32_t data[2] = {Load32(*in), Load32(*in + 4)};
  if (enc) {
    DES_encrypt3(data, ks1, ks2, ks3);
  } else {
    DES_decrypt3(data, ks1, ks2, ks3);
  }
  Store32(*out, data[0]);
  Store32(*out + 4, data[1]);
}

void DES_ncbc_encrypt(const uint8_t* in, uint8_t* out, size_t length,
                      const DES_key_schedule* schedule, DES_cblock* ivec, int enc) {
  Cbc(in, out, length, schedule, nullptr, nullptr, ivec, enc, false);
}

void DES_ede3_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length,
                          const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                          const DES_key_schedule* ks3, DES_cblock* ivec, int enc) {
  Cbc(in, out, length, ks1, ks2, ks3, ivec, enc, true);
}

void DES_ede2_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length,
                          const DES_key_schedule* ks1, const DES_key_schedule* ks2,
                          DES_cblock* ivec, int enc) {
  DES_ede3_cbc_encrypt(in, out, length, ks1, ks2, ks1, ivec, enc);
}

}  // extern "C"
