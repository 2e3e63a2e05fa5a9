// AES-NI kernels, written with the compiler's vector intrinsics. Every
// function using AES instructions carries its own target attribute: the
// library is built for the base instruction set, and these run only after
// the caller's capability test.
#include <immintrin.h>
#include <string.h>

#include "crypto/aes/aesni.h"
#include "crypto/cpu.h"
#include "crypto/mem.h"
#include "crypto/vector_registers.h"

#define AESNI_TARGET __attribute__((target("aes,sse4.1,ssse3")))

using crypto_internal::ClearVectorRegisters;
using crypto_internal::Load;
using crypto_internal::Store;

namespace {


inline const uint8_t* RoundKeys(const AES_KEY* key) {
  return reinterpret_cast<const uint8_t*>(key->round_keys);
}

// Processors that report MOVBE without XSAVE run the bulk loops 6 wide.
inline int BulkLanes() {
  return (TESSEL_ia32cap_P[1] & (kTesselCap1Movbe | kTesselCap1Xsave)) == kTesselCap1Movbe
             ? 6
             : 8;
}

// --- Key expansion ---------------------------------------------------------
//
// Words are the key's 4-byte groups read little-endian, so RotWord is a
// rotation right by 8 and the round constant lands in the low byte.

// SubWord(RotWord(w)) and SubWord(w) by the key-generation assist: with w
// in every lane, lane 1 of the result is the first and lane 0 the second.
AESNI_TARGET uint32_t SubRotAssist(uint32_t w) {
  return static_cast<uint32_t>(
      _mm_extract_epi32(_mm_aeskeygenassist_si128(_mm_set1_epi32(static_cast<int>(w)), 0), 1));
}
AESNI_TARGET uint32_t SubAssist(uint32_t w) {
  return static_cast<uint32_t>(
      _mm_extract_epi32(_mm_aeskeygenassist_si128(_mm_set1_epi32(static_cast<int>(w)), 0), 0));
}

// The same by a byte shuffle that broadcasts the (rotated) word and the
// last-round instruction: with four equal columns ShiftRows changes
// nothing, so each lane becomes the substituted word.
AESNI_TARGET uint32_t SubRotShuffle(uint32_t w) {
  const __m128i rotate = _mm_setr_epi8(1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0);
  const __m128i v = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(w)), rotate);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_aesenclast_si128(v, _mm_setzero_si128())));
}
AESNI_TARGET uint32_t SubShuffle(uint32_t w) {
  const __m128i broadcast = _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
  const __m128i v = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(w)), broadcast);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_aesenclast_si128(v, _mm_setzero_si128())));
}

template <uint32_t (*SubRot)(uint32_t), uint32_t (*Sub)(uint32_t)>
int ExpandKey(const uint8_t* user_key, int bits, AES_KEY* key) {
  if (user_key == nullptr || key == nullptr) return -1;
  int nk;
  switch (bits) {
    case 128: nk = 4; break;
    case 192: nk = 6; break;
    case 256: nk = 8; break;
    default: return -2;
  }
  const int nr = nk + 6;
  uint32_t w[4 * (AES_MAXNR + 1)];
  memcpy(w, user_key, 4 * nk);
  uint32_t rcon = 1;
  for (int i = nk; i < 4 * (nr + 1); i++) {
    uint32_t t = w[i - 1];
    if (i % nk == 0) {
      t = SubRot(t) ^ rcon;
      rcon = (rcon << 1) ^ ((rcon >> 7) * 0x11b);
    } else if (nk == 8 && i % nk == 4) {
      t = Sub(t);
    }
    w[i] = w[i - nk] ^ t;
  }
  memcpy(key->round_keys, w, 16 * (nr + 1));
  key->rounds = nr - 1;
  TESSEL_cleanse(w, sizeof(w));
  ClearVectorRegisters();
  return 0;
}

// --- Lanes ------------------------------------------------------------------

// The whole cipher on n independent blocks under one schedule.
template <int n>
AESNI_TARGET inline void EncryptLanes(__m128i* b, const uint8_t* rk, unsigned rounds) {
  __m128i k = Load(rk);
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) b[j] = _mm_xor_si128(b[j], k);
  for (unsigned i = 1; i <= rounds; i++) {
    k = Load(rk + 16 * i);
  #pragma GCC unroll 8
  for (int j = 0; j < n; j++) b[j] = _mm_aesenc_si128(b[j], k);
  }
  k = Load(rk + 16 * (rounds + 1));
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) b[j] = _mm_aesenclast_si128(b[j], k);
}

template <int n>
AESNI_TARGET inline void DecryptLanes(__m128i* b, const uint8_t* rk, unsigned rounds) {
  __m128i k = Load(rk);
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) b[j] = _mm_xor_si128(b[j], k);
  for (unsigned i = 1; i <= rounds; i++) {
    k = Load(rk + 16 * i);
  #pragma GCC unroll 8
  for (int j = 0; j < n; j++) b[j] = _mm_aesdec_si128(b[j], k);
  }
  k = Load(rk + 16 * (rounds + 1));
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) b[j] = _mm_aesdeclast_si128(b[j], k);
}

// ECB over `real` blocks (real <= n) with the n-lane routine; spare lanes
// run on zero blocks and are dropped.
template <int n>
AESNI_TARGET void EcbLanes(const uint8_t* in, uint8_t* out, int real, const uint8_t* rk,
                           unsigned rounds, bool enc) {
  __m128i b[n];
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) b[j] = j < real ? Load(in + 16 * j) : _mm_setzero_si128();
  if (enc) {
    EncryptLanes<n>(b, rk, rounds);
  } else {
    DecryptLanes<n>(b, rk, rounds);
  }
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) {
    if (j < real) Store(out + 16 * j, b[j]);
  }
}

AESNI_TARGET void EcbTail(const uint8_t* in, uint8_t* out, int blocks, const uint8_t* rk,
                          unsigned rounds, bool enc) {
  switch (blocks) {
    case 1: EcbLanes<1>(in, out, 1, rk, rounds, enc); break;
    case 2: EcbLanes<2>(in, out, 2, rk, rounds, enc); break;
    case 3: EcbLanes<3>(in, out, 3, rk, rounds, enc); break;
    case 4: EcbLanes<4>(in, out, 4, rk, rounds, enc); break;
    case 5:
    case 6: EcbLanes<6>(in, out, blocks, rk, rounds, enc); break;
    default: EcbLanes<8>(in, out, blocks, rk, rounds, enc); break;
  }
}

// CBC decryption of `real` blocks with the n-lane routine. The ciphertext
// stays in registers until the output is written, so in == out works.
template <int n>
AESNI_TARGET __m128i CbcDecryptLanes(const uint8_t* in, uint8_t* out, int real, __m128i iv,
                                     const uint8_t* rk, unsigned rounds) {
  __m128i c[n], b[n];
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) b[j] = c[j] = j < real ? Load(in + 16 * j) : _mm_setzero_si128();
  DecryptLanes<n>(b, rk, rounds);
  Store(out, _mm_xor_si128(b[0], iv));
#pragma GCC unroll 8
  for (int j = 1; j < n; j++) {
    if (j < real) Store(out + 16 * j, _mm_xor_si128(b[j], c[j - 1]));
  }
  return c[real - 1];
}

AESNI_TARGET __m128i CbcDecryptTail(const uint8_t* in, uint8_t* out, int blocks, __m128i iv,
                                    const uint8_t* rk, unsigned rounds) {
  switch (blocks) {
    case 1: return CbcDecryptLanes<1>(in, out, 1, iv, rk, rounds);
    case 2: return CbcDecryptLanes<2>(in, out, 2, iv, rk, rounds);
    case 3: return CbcDecryptLanes<3>(in, out, 3, iv, rk, rounds);
    case 4: return CbcDecryptLanes<4>(in, out, 4, iv, rk, rounds);
    case 5:
    case 6: return CbcDecryptLanes<6>(in, out, blocks, iv, rk, rounds);
    default: return CbcDecryptLanes<8>(in, out, blocks, iv, rk, rounds);
  }
}

// Counter mode over `real` blocks with the n-lane routine, from counter
// value ctr in the last word of the template block. The input is folded
// into the last round key, so the last round yields the output.
template <int n>
AESNI_TARGET void CtrLanes(const uint8_t* in, uint8_t* out, int real, __m128i counter_template,
                           uint32_t ctr, const uint8_t* rk, unsigned rounds) {
  __m128i b[n];
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) {
    b[j] = _mm_insert_epi32(counter_template,
                            static_cast<int>(__builtin_bswap32(ctr + static_cast<uint32_t>(j))), 3);
  }
  __m128i k = Load(rk);
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) b[j] = _mm_xor_si128(b[j], k);
  for (unsigned i = 1; i <= rounds; i++) {
    k = Load(rk + 16 * i);
  #pragma GCC unroll 8
  for (int j = 0; j < n; j++) b[j] = _mm_aesenc_si128(b[j], k);
  }
  k = Load(rk + 16 * (rounds + 1));
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) {
    if (j < real) {
      Store(out + 16 * j, _mm_aesenclast_si128(b[j], _mm_xor_si128(k, Load(in + 16 * j))));
    }
  }
}

}  // namespace

namespace crypto_internal {

int AesniExpandKeyAssist(const uint8_t* user_key, int bits, AES_KEY* key) {
  return ExpandKey<SubRotAssist, SubAssist>(user_key, bits, key);
}

int AesniExpandKeyShuffle(const uint8_t* user_key, int bits, AES_KEY* key) {
  return ExpandKey<SubRotShuffle, SubShuffle>(user_key, bits, key);
}

}  // namespace crypto_internal

extern "C" {

int aesni_set_encrypt_key(const uint8_t* user_key, int bits, AES_KEY* key) {
  if ((TESSEL_ia32cap_P[1] & (kTesselCap1Avx | kTesselCap1Xop)) == kTesselCap1Avx) {
    return crypto_internal::AesniExpandKeyShuffle(user_key, bits, key);
  }
  return crypto_internal::AesniExpandKeyAssist(user_key, bits, key);
}

int __aesni_set_encrypt_key(const uint8_t* user_key, int bits, AES_KEY* key) {
  return aesni_set_encrypt_key(user_key, bits, key);
}

AESNI_TARGET int aesni_set_decrypt_key(const uint8_t* user_key, int bits, AES_KEY* key) {
  const int ret = aesni_set_encrypt_key(user_key, bits, key);
  if (ret != 0) return ret;
  uint8_t* rk = reinterpret_cast<uint8_t*>(key->round_keys);
  const unsigned nr = key->rounds + 1;
  // Swap round keys i and nr - i moving inwards, InvMixColumns on all but
  // the outer two.
  __m128i first = Load(rk), last = Load(rk + 16 * nr);
  Store(rk, last);
  Store(rk + 16 * nr, first);
  for (unsigned i = 1, j = nr - 1; i < j; i++, j--) {
    const __m128i a = Load(rk + 16 * i), b = Load(rk + 16 * j);
    Store(rk + 16 * i, _mm_aesimc_si128(b));
    Store(rk + 16 * j, _mm_aesimc_si128(a));
  }
  Store(rk + 16 * (nr / 2), _mm_aesimc_si128(Load(rk + 16 * (nr / 2))));
  ClearVectorRegisters();
  return 0;
}

AESNI_TARGET void aesni_encrypt(const uint8_t in[16], uint8_t out[16], const AES_KEY* key) {
  __m128i b = Load(in);
  EncryptLanes<1>(&b, RoundKeys(key), key->rounds);
  Store(out, b);
  ClearVectorRegisters();
}

AESNI_TARGET void aesni_decrypt(const uint8_t in[16], uint8_t out[16], const AES_KEY* key) {
  __m128i b = Load(in);
  DecryptLanes<1>(&b, RoundKeys(key), key->rounds);
  Store(out, b);
  ClearVectorRegisters();
}

AESNI_TARGET void aesni_ecb_encrypt(const uint8_t* in, uint8_t* out, size_t length,
                                    const AES_KEY* key, int enc) {
  size_t blocks = length / 16;
  if (blocks == 0) return;
  const uint8_t* rk = RoundKeys(key);
  const unsigned rounds = key->rounds;
  while (blocks >= 8) {
    EcbLanes<8>(in, out, 8, rk, rounds, enc != 0);
    in += 128;
    out += 128;
    blocks -= 8;
  }
  if (blocks > 0) EcbTail(in, out, static_cast<int>(blocks), rk, rounds, enc != 0);
  ClearVectorRegisters();
}

AESNI_TARGET void aesni_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length,
                                    const AES_KEY* key, uint8_t ivec[16], int enc) {
  if (length == 0) return;
  const uint8_t* rk = RoundKeys(key);
  const unsigned rounds = key->rounds;
  __m128i iv = Load(ivec);
  if (enc) {
    while (length >= 16) {
      __m128i b = _mm_xor_si128(Load(in), iv);
      EncryptLanes<1>(&b, rk, rounds);
      Store(out, b);
      iv = b;
      in += 16;
      out += 16;
      length -= 16;
    }
    if (length > 0) {
      // A final partial block: its bytes, then zeros, written whole.
      uint8_t block[16] = {0};
      memcpy(block, in, length);
      __m128i b = _mm_xor_si128(Load(block), iv);
      EncryptLanes<1>(&b, rk, rounds);
      Store(out, b);
      iv = b;
      TESSEL_cleanse(block, sizeof(block));
    }
  } else {
    size_t blocks = length / 16;
    if (blocks == 1) {
      iv = CbcDecryptLanes<1>(in, out, 1, iv, rk, rounds);
    } else if (BulkLanes() == 6) {
      for (; blocks >= 6; blocks -= 6, in += 96, out += 96) {
        iv = CbcDecryptLanes<6>(in, out, 6, iv, rk, rounds);
      }
      if (blocks > 0) iv = CbcDecryptTail(in, out, static_cast<int>(blocks), iv, rk, rounds);
    } else {
      for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
        iv = CbcDecryptLanes<8>(in, out, 8, iv, rk, rounds);
      }
      if (blocks > 0) iv = CbcDecryptTail(in, out, static_cast<int>(blocks), iv, rk, rounds);
    }
  }
  Store(ivec, iv);
  ClearVectorRegisters();
}

AESNI_TARGET void aesni_ctr32_encrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                                             const AES_KEY* key, const uint8_t ivec[16]) {
  if (blocks == 0) return;
  const uint8_t* rk = RoundKeys(key);
  const unsigned rounds = key->rounds;
  const __m128i counter_template = Load(ivec);
  uint32_t ctr;
  memcpy(&ctr, ivec + 12, 4);
  ctr = __builtin_bswap32(ctr);
  if (blocks == 1) {
    CtrLanes<1>(in, out, 1, counter_template, ctr, rk, rounds);
    ClearVectorRegisters();
    return;
  }
  if (BulkLanes() == 6) {
    for (; blocks >= 6; blocks -= 6, in += 96, out += 96, ctr += 6) {
      CtrLanes<6>(in, out, 6, counter_template, ctr, rk, rounds);
    }
  } else {
    for (; blocks >= 8; blocks -= 8, in += 128, out += 128, ctr += 8) {
      CtrLanes<8>(in, out, 8, counter_template, ctr, rk, rounds);
    }
  }
  const int left = static_cast<int>(blocks);
  if (left >= 5) {
    CtrLanes<8>(in, out, left, counter_template, ctr, rk, rounds);
  } else if (left == 4) {
    CtrLanes<4>(in, out, 4, counter_template, ctr, rk, rounds);
  } else if (left > 0) {
    CtrLanes<3>(in, out, left, counter_template, ctr, rk, rounds);
  }
  ClearVectorRegisters();
}

// --- XTS and CCM ------------------------------------------------------------

}  // extern "C"

namespace {

// T * x in GF(2^128), little-endian convention of IEEE 1619.
inline void XtsDouble(uint64_t t[2]) {
  const uint64_t carry = t[1] >> 63;
  t[1] = (t[1] << 1) | (t[0] >> 63);
  t[0] = (t[0] << 1) ^ (0x87 & (0 - carry));
}

inline __m128i TweakVector(const uint64_t t[2]) {
  return _mm_set_epi64x(static_cast<long long>(t[1]), static_cast<long long>(t[0]));
}

// `real` (<= n) blocks of one data unit with their tweaks; the tweak is
// folded into the first and last round keys, so the last-round
// instruction delivers the output block. Spare lanes run on zeros.
template <int n>
AESNI_TARGET void XtsLanes(const uint8_t* in, uint8_t* out, int real, const __m128i* tweaks,
                           const uint8_t* rk, unsigned rounds, bool enc) {
  __m128i b[n];
  const __m128i first = Load(rk);
  const __m128i last = Load(rk + 16 * (rounds + 1));
  __m128i last_keys[n];
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) {
    const __m128i t = j < real ? tweaks[j] : _mm_setzero_si128();
    b[j] = _mm_xor_si128(j < real ? Load(in + 16 * j) : _mm_setzero_si128(),
                         _mm_xor_si128(t, first));
    last_keys[j] = _mm_xor_si128(last, t);
  }
  for (unsigned i = 1; i <= rounds; i++) {
    const __m128i k = Load(rk + 16 * i);
#pragma GCC unroll 8
    for (int j = 0; j < n; j++) b[j] = enc ? _mm_aesenc_si128(b[j], k) : _mm_aesdec_si128(b[j], k);
  }
#pragma GCC unroll 8
  for (int j = 0; j < n; j++) {
    b[j] = enc ? _mm_aesenclast_si128(b[j], last_keys[j]) : _mm_aesdeclast_si128(b[j], last_keys[j]);
    if (j < real) Store(out + 16 * j, b[j]);
  }
}

// The whole blocks of a data unit from tweak t on; t ends as the tweak of
// the block after them.
AESNI_TARGET void XtsBlocks(const uint8_t* in, uint8_t* out, size_t blocks, uint64_t t[2],
                            const uint8_t* rk, unsigned rounds, bool enc) {
  __m128i tweaks[6];
  for (; blocks >= 6; blocks -= 6, in += 96, out += 96) {
    for (int j = 0; j < 6; j++) {
      tweaks[j] = TweakVector(t);
      XtsDouble(t);
    }
    XtsLanes<6>(in, out, 6, tweaks, rk, rounds, enc);
  }
  const int left = static_cast<int>(blocks);
  for (int j = 0; j < left; j++) {
    tweaks[j] = TweakVector(t);
    XtsDouble(t);
  }
  switch (left) {
    case 0: break;
    case 1: XtsLanes<1>(in, out, 1, tweaks, rk, rounds, enc); break;
    case 2: XtsLanes<2>(in, out, 2, tweaks, rk, rounds, enc); break;
    case 3: XtsLanes<3>(in, out, 3, tweaks, rk, rounds, enc); break;
    case 4: XtsLanes<4>(in, out, 4, tweaks, rk, rounds, enc); break;
    default: XtsLanes<6>(in, out, left, tweaks, rk, rounds, enc); break;
  }
}

AESNI_TARGET void Xts(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key1,
                      const AES_KEY* key2, const uint8_t iv[16], bool enc) {
  const uint8_t* rk = RoundKeys(key1);
  const unsigned rounds = key1->rounds;
  uint8_t tweak[16];
  aesni_encrypt(iv, tweak, key2);
  uint64_t t[2];
  memcpy(t, tweak, 16);

  const size_t r = length % 16;
  size_t whole = length / 16;
  if (!enc && r != 0) whole--;  // the last whole block waits for the stealing
  XtsBlocks(in, out, whole, t, rk, rounds, enc);
  if (r != 0) {
    in += 16 * whole;
    out += 16 * whole;
    uint8_t block[16];
    __m128i tw[1];
    if (enc) {
      // The partial block takes the head of the last output block, which
      // is then re-encrypted with the partial input in front.
      memcpy(block, out - 16, 16);
      for (size_t i = 0; i < r; i++) {
        const uint8_t c = block[i];
        block[i] = in[i];
        out[i] = c;
      }
      tw[0] = TweakVector(t);
      XtsLanes<1>(block, out - 16, 1, tw, rk, rounds, true);
    } else {
      uint64_t next[2] = {t[0], t[1]};
      XtsDouble(next);
      tw[0] = TweakVector(next);
      XtsLanes<1>(in, block, 1, tw, rk, rounds, false);
      for (size_t i = 0; i < r; i++) {
        const uint8_t c = block[i];
        block[i] = in[16 + i];
        out[16 + i] = c;
      }
      tw[0] = TweakVector(t);
      XtsLanes<1>(block, out, 1, tw, rk, rounds, false);
    }
    TESSEL_cleanse(block, sizeof(block));
  }
  TESSEL_cleanse(tweak, sizeof(tweak));
  TESSEL_cleanse(t, sizeof(t));
  ClearVectorRegisters();
}

// Counter block j of a CCM run: bytes 0-7 of ivec, then the big-endian
// 64-bit counter of bytes 8-15 plus j, modulo 2^64.
AESNI_TARGET inline __m128i CcmCounter(const uint8_t ivec[16], uint64_t counter) {
  uint8_t block[16];
  memcpy(block, ivec, 8);
  const uint64_t be = __builtin_bswap64(counter);
  memcpy(block + 8, &be, 8);
  return Load(block);
}

}  // namespace

extern "C" {

void aesni_xts_encrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key1,
                       const AES_KEY* key2, const uint8_t iv[16]) {
  Xts(in, out, length, key1, key2, iv, true);
}

void aesni_xts_decrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key1,
                       const AES_KEY* key2, const uint8_t iv[16]) {
  Xts(in, out, length, key1, key2, iv, false);
}

AESNI_TARGET void aesni_ccm64_encrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                                             const AES_KEY* key, const uint8_t ivec[16],
                                             uint8_t cmac[16]) {
  const uint8_t* rk = RoundKeys(key);
  uint64_t counter;
  memcpy(&counter, ivec + 8, 8);
  counter = __builtin_bswap64(counter);
  __m128i mac = Load(cmac);
  for (; blocks > 0; blocks--, in += 16, out += 16, counter++) {
    const __m128i p = Load(in);
    // The keystream and the MAC update run together.
    __m128i b[2] = {CcmCounter(ivec, counter), _mm_xor_si128(mac, p)};
    EncryptLanes<2>(b, rk, key->rounds);
    mac = b[1];
    Store(out, _mm_xor_si128(p, b[0]));
  }
  Store(cmac, mac);
  ClearVectorRegisters();
}

AESNI_TARGET void aesni_ccm64_decrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                                             const AES_KEY* key, const uint8_t ivec[16],
                                             uint8_t cmac[16]) {
  const uint8_t* rk = RoundKeys(key);
  uint64_t counter;
  memcpy(&counter, ivec + 8, 8);
  counter = __builtin_bswap64(counter);
  __m128i mac = Load(cmac);
  __m128i stream[1] = {CcmCounter(ivec, counter)};
  EncryptLanes<1>(stream, rk, key->rounds);
  for (; blocks > 0; blocks--, in += 16, out += 16) {
    const __m128i p = _mm_xor_si128(Load(in), stream[0]);
    Store(out, p);
    if (blocks == 1) {
      __m128i last[1] = {_mm_xor_si128(mac, p)};
      EncryptLanes<1>(last, rk, key->rounds);
      mac = last[0];
    } else {
      // The MAC update runs together with the next block's keystream.
      __m128i b[2] = {CcmCounter(ivec, ++counter), _mm_xor_si128(mac, p)};
      EncryptLanes<2>(b, rk, key->rounds);
      stream[0] = b[0];
      mac = b[1];
    }
  }
  Store(cmac, mac);
  ClearVectorRegisters();
}

}  // extern "C"
