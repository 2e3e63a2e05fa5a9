// Vector-permute AES kernels on SSSE3 intrinsics. State bytes live in a
// tower basis of GF(2^8) over GF(16) (see tools/gen_vpaes_constants.py),
// where the inverse of a byte comes from its two halves through 16-entry
// shuffles. ShiftRows is never applied to the state between rounds: the
// MixColumns permutations and the stored round keys carry its powers, and
// the last round's output is permuted once.
#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "crypto/aes/vpaes.h"
#include "crypto/mem.h"
#include "crypto/target_region.h"
#include "crypto/vector_registers.h"

namespace crypto_internal {

alignas(16) const uint8_t _vpaes_consts[kVpaesConstVectors][16] = {
#include "crypto/aes/vpaes_constants.inc"
};

}  // namespace crypto_internal

using crypto_internal::_vpaes_consts;
using crypto_internal::ClearVectorRegisters;
using crypto_internal::Load;
using crypto_internal::Store;

namespace {

// Indexes of the constant sections.
enum : int {
  kInv = 0,
  kInvOverK = 1,
  kNibbleMask = 2,
  kInputMap = 3,
  kSb1 = 5,
  kSb2 = 7,
  kSbo = 9,
  kMcForward = 11,
  kMcBackward = 15,
  kShiftRows = 19,
  kRcon = 23,
  kS63 = 24,
  kOutputMap = 25,
  kDeskew = 27,
  kDecKeyMaps = 29,
  kDecInputMap = 37,
  kDecSbox = 39,
};

inline const uint8_t* RoundKeys(const AES_KEY* key) {
  return reinterpret_cast<const uint8_t*>(key->round_keys);
}
inline uint8_t* RoundKeys(AES_KEY* key) { return reinterpret_cast<uint8_t*>(key->round_keys); }

}  // namespace

TESSEL_TARGET_BEGIN("ssse3")

namespace {

inline __m128i Const(int n) { return Load(_vpaes_consts[n]); }

// The registers every round needs, loaded once per call.
struct Preheat {
  __m128i mask, inv, inv_over_k, out1a, out1b, out2a, out2b;
};

Preheat _vpaes_preheat(int out1, int out2) {
  return {Const(kNibbleMask), Const(kInv),      Const(kInvOverK),    Const(out1),
          Const(out1 + 1),    Const(out2), Const(out2 + 1)};
}

// A byte map applied as a lookup on the low half XOR one on the high half.
inline __m128i Transform(__m128i x, __m128i lo, __m128i hi, __m128i mask) {
  __m128i l = _mm_and_si128(x, mask);
  __m128i h = _mm_and_si128(_mm_srli_epi32(x, 4), mask);
  return _mm_xor_si128(_mm_shuffle_epi8(lo, l), _mm_shuffle_epi8(hi, h));
}

// The two indexes io and jo from which every function of a byte's inverse
// is read as table1[io] ^ table2[jo].
struct Inverse {
  __m128i io, jo;
};

inline Inverse Invert(__m128i x, const Preheat& p) {
  __m128i k = _mm_and_si128(x, p.mask);
  __m128i i = _mm_and_si128(_mm_srli_epi32(x, 4), p.mask);
  __m128i j = _mm_xor_si128(i, k);
  __m128i ak = _mm_shuffle_epi8(p.inv_over_k, k);
  __m128i iak = _mm_xor_si128(_mm_shuffle_epi8(p.inv, i), ak);
  __m128i jak = _mm_xor_si128(_mm_shuffle_epi8(p.inv, j), ak);
  return {_mm_xor_si128(_mm_shuffle_epi8(p.inv, iak), j),
          _mm_xor_si128(_mm_shuffle_epi8(p.inv, jak), i)};
}

inline __m128i Output(const Inverse& v, __m128i t1, __m128i t2) {
  return _mm_xor_si128(_mm_shuffle_epi8(t1, v.io), _mm_shuffle_epi8(t2, v.jo));
}

__m128i _vpaes_encrypt_core(__m128i block, const uint8_t* keys, unsigned rounds,
                            const Preheat& p) {
  __m128i s = _mm_xor_si128(Transform(block, Const(kInputMap), Const(kInputMap + 1), p.mask),
                            Load(keys));
  for (unsigned r = 1; r <= rounds; ++r) {
    Inverse v = Invert(s, p);
    __m128i a = Output(v, p.out1a, p.out1b);   // A: the S-box output
    __m128i a2 = Output(v, p.out2a, p.out2b);  // 2A
    __m128i forward = Const(kMcForward + r % 4);
    __m128i t = _mm_xor_si128(_mm_shuffle_epi8(a, forward), a2);          // 2A + B
    __m128i u = _mm_xor_si128(t, _mm_shuffle_epi8(a, Const(kMcBackward + r % 4)));  // + D
    s = _mm_xor_si128(_mm_xor_si128(_mm_shuffle_epi8(t, forward), u),  // 2A + 3B + C + D
                      Load(keys + 16 * r));
  }
  Inverse v = Invert(s, p);
  s = _mm_xor_si128(Output(v, Const(kSbo), Const(kSbo + 1)), Load(keys + 16 * (rounds + 1)));
  return _mm_shuffle_epi8(s, Const(kShiftRows + (rounds + 1) % 4));
}

// The decryption round reads the four InvMixColumns multiples 9, 13, 11
// and 14 of the inverse S-box output, with one column rotation between
// them (Horner's rule over the rotation).
__m128i _vpaes_decrypt_core(__m128i block, const uint8_t* keys, unsigned rounds,
                            const Preheat& p) {
  __m128i s = _mm_xor_si128(
      Transform(block, Const(kDecInputMap), Const(kDecInputMap + 1), p.mask), Load(keys));
  for (unsigned r = 1; r <= rounds; ++r) {
    Inverse v = Invert(s, p);
    __m128i rotate = Const(kMcForward + (4 - r % 4) % 4);
    __m128i acc = Output(v, p.out1a, p.out1b);
    acc = _mm_xor_si128(_mm_shuffle_epi8(acc, rotate), Output(v, p.out2a, p.out2b));
    acc = _mm_xor_si128(_mm_shuffle_epi8(acc, rotate),
                        Output(v, Const(kDecSbox + 4), Const(kDecSbox + 5)));
    acc = _mm_xor_si128(_mm_shuffle_epi8(acc, rotate),
                        Output(v, Const(kDecSbox + 6), Const(kDecSbox + 7)));
    s = _mm_xor_si128(acc, Load(keys + 16 * r));
  }
  Inverse v = Invert(s, p);
  s = _mm_xor_si128(Output(v, Const(kDecSbox + 8), Const(kDecSbox + 9)),
                    Load(keys + 16 * (rounds + 1)));
  return _mm_shuffle_epi8(s, Const(kShiftRows + (rounds + 1) % 4));
}

// SubWord of one word of the internal basis, by the encryption core's
// S-box computation.
uint32_t SubWord(uint32_t w, const Preheat& p) {
  __m128i s = _mm_xor_si128(Output(Invert(_mm_cvtsi32_si128(static_cast<int>(w)), p), p.out1a,
                                   p.out1b),
                            Const(kS63));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

// InvMixColumns folded into a key of the internal basis, taking it into
// the decryption core's basis.
__m128i DecryptionKeyMap(__m128i k, __m128i mask) {
  __m128i rotate = Const(kMcForward);
  __m128i acc = Transform(k, Const(kDecKeyMaps), Const(kDecKeyMaps + 1), mask);
  for (int n = 1; n < 4; ++n) {
    acc = _mm_xor_si128(_mm_shuffle_epi8(acc, rotate),
                        Transform(k, Const(kDecKeyMaps + 2 * n), Const(kDecKeyMaps + 2 * n + 1),
                                  mask));
  }
  return acc;
}

// Expands the key in the internal basis word by word (FIPS 197's key
// expansion with the vector S-box), then stores each round key in the
// form the core of the chosen direction reads.
void _vpaes_schedule_core(const uint8_t* user_key, int bits, AES_KEY* key, bool decrypt) {
  const int nk = bits / 32;
  const int nr = nk + 6;
  key->rounds = static_cast<unsigned>(nr - 1);
  const Preheat p = _vpaes_preheat(kSb1, kSb2);
  const __m128i s63 = Const(kS63);

  alignas(16) uint32_t words[4 * (AES_MAXNR + 1)];
  uint8_t bytes[32] = {};  // a 192-bit key's second vector ends in 8 zeros
  memcpy(bytes, user_key, 4 * nk);
  for (int i = 0; i < nk; i += 4) {
    Store(bytes + 4 * i, Transform(Load(bytes + 4 * i), Const(kInputMap), Const(kInputMap + 1),
                                   p.mask));
  }
  memcpy(words, bytes, 4 * nk);
  for (int i = nk; i < 4 * (nr + 1); ++i) {
    uint32_t t = words[i - 1];
    if (i % nk == 0) {
      t = SubWord((t >> 8) | (t << 24), p) ^ _vpaes_consts[kRcon][15 - (i / nk - 1)];
    } else if (nk > 6 && i % nk == 4) {
      t = SubWord(t, p);
    }
    words[i] = words[i - nk] ^ t;
  }

  uint8_t* out = RoundKeys(key);
  auto round_key = [&](int r) { return Load(words + 4 * r); };
  if (!decrypt) {
    Store(out, round_key(0));
    for (int r = 1; r < nr; ++r) {
      Store(out + 16 * r, _mm_shuffle_epi8(_mm_xor_si128(round_key(r), s63),
                                           Const(kShiftRows + (4 - r % 4) % 4)));
    }
    __m128i last =
        _mm_shuffle_epi8(_mm_xor_si128(round_key(nr), s63), Const(kShiftRows + nr % 4));
    Store(out + 16 * nr, Transform(last, Const(kOutputMap), Const(kOutputMap + 1), p.mask));
  } else {
    Store(out + 16 * nr, _mm_shuffle_epi8(Load(user_key), Const(kShiftRows + nr % 4)));
    for (int r = nr - 1; r >= 1; --r) {
      __m128i k = DecryptionKeyMap(_mm_xor_si128(round_key(nr - r), s63), p.mask);
      Store(out + 16 * r, _mm_shuffle_epi8(k, Const(kShiftRows + r % 4)));
    }
    Store(out, Transform(_mm_xor_si128(round_key(nr), s63), Const(kDeskew), Const(kDeskew + 1),
                         p.mask));
  }
  TESSEL_cleanse(words, sizeof(words));
  TESSEL_cleanse(bytes, sizeof(bytes));
  ClearVectorRegisters();
}

}  // namespace

extern "C" {

int vpaes_set_encrypt_key(const uint8_t* user_key, int bits, AES_KEY* key) {
  _vpaes_schedule_core(user_key, bits, key, false);
  return 0;
}

int vpaes_set_decrypt_key(const uint8_t* user_key, int bits, AES_KEY* key) {
  _vpaes_schedule_core(user_key, bits, key, true);
  return 0;
}

void vpaes_encrypt(const uint8_t in[16], uint8_t out[16], const AES_KEY* key) {
  Store(out, _vpaes_encrypt_core(Load(in), RoundKeys(key), key->rounds,
                                 _vpaes_preheat(kSb1, kSb2)));
  ClearVectorRegisters();
}

void vpaes_decrypt(const uint8_t in[16], uint8_t out[16], const AES_KEY* key) {
  Store(out, _vpaes_decrypt_core(Load(in), RoundKeys(key), key->rounds,
                                 _vpaes_preheat(kDecSbox, kDecSbox + 2)));
  ClearVectorRegisters();
}

void vpaes_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key,
                       uint8_t ivec[16], int enc) {
  if (length < 16) return;
  const uint8_t* keys = RoundKeys(key);
  const unsigned rounds = key->rounds;
  __m128i chain = Load(ivec);
  if (enc) {
    const Preheat p = _vpaes_preheat(kSb1, kSb2);
    for (; length >= 16; length -= 16, in += 16, out += 16) {
      chain = _vpaes_encrypt_core(_mm_xor_si128(Load(in), chain), keys, rounds, p);
      Store(out, chain);
    }
  } else {
    const Preheat p = _vpaes_preheat(kDecSbox, kDecSbox + 2);
    for (; length >= 16; length -= 16, in += 16, out += 16) {
      __m128i c = Load(in);  // held aside: out may be in
      Store(out, _mm_xor_si128(_vpaes_decrypt_core(c, keys, rounds, p), chain));
      chain = c;
    }
  }
  Store(ivec, chain);
  ClearVectorRegisters();
}

}  // extern "C"

TESSEL_TARGET_END
