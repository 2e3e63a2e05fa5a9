// Poly1305 two blocks at a time in 128-bit registers: each 64-bit lane
// holds one running accumulator as five 26-bit limbs, the lanes take
// alternate blocks, and a 64-byte step multiplies by precomputed r^4 and
// r^2 with the 32 x 32 -> 64-bit multiply every x86-64 processor has. The
// last blocks, and messages too short for the lanes, go through a scalar
// path on 44/44/42-bit limbs with 128-bit products.
#include <emmintrin.h>
#include <stddef.h>
#include <string.h>

#include <initializer_list>

#include "crypto/poly1305/poly1305.h"

namespace {

typedef unsigned __int128 uint128_t;

// Powers of r for the two lanes: 26-bit limbs R20..R24 and S2i = 5 * R2i,
// each vector's 32-bit words 0 and 2 serving lanes 0 and 1.
struct Power {
  __m128i R20, R21, R22, R23, R24, S21, S22, S23, S24;
};

// The working state, at the first 64-byte boundary of the caller's area.
// P[0] holds r^4 and P[1] r^2 (lane 1 replaced by r at finish); words 1
// and 3 of P[1]'s first five vectors carry r (44/44/42-bit limbs, low and
// high halves) and s from init. After the lanes are combined, the first
// three 64-bit words of H hold the scalar accumulator.
struct AlignedState {
  Power P[2];
  __m128i H[5];
  uint64_t started;
  uint64_t leftover;
  uint8_t buffer[64];
};
static_assert(sizeof(AlignedState) == 448, "state layout");
static_assert(sizeof(AlignedState) + 63 <= sizeof(poly1305_state), "state fits when aligned");

constexpr uint64_t kMask26 = 0x3ffffff;
constexpr uint64_t kMask44 = 0xfffffffffff;
constexpr uint64_t kMask42 = 0x3ffffffffff;

AlignedState* poly1305_aligned_state(poly1305_state* state) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(*state);
  return reinterpret_cast<AlignedState*>((p + 63) & ~static_cast<uintptr_t>(63));
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

inline uint32_t* Words(__m128i* v) { return reinterpret_cast<uint32_t*>(v); }
inline const uint32_t* Words(const __m128i* v) { return reinterpret_cast<const uint32_t*>(v); }

// Copies n (0-63) bytes in pieces chosen by the bits of n.
void poly1305_block_copy(uint8_t* dst, const uint8_t* src, size_t n) {
  for (size_t piece : {32, 16, 8, 4, 2, 1}) {
    if (n & piece) {
      memcpy(dst, src, piece);
      dst += piece;
      src += piece;
    }
  }
}

inline size_t poly1305_min(size_t a, size_t b) { return a < b ? a : b; }

// --- Scalar arithmetic on 44/44/42-bit limbs ---------------------------------

struct Scalar {
  uint64_t h0, h1, h2;
};

// a * b mod 2^130 - 5, limbs carried (h1 may reach 2^44 by one).
Scalar ScalarMul(const Scalar& a, const Scalar& b) {
  const uint64_t s1 = b.h1 * 20, s2 = b.h2 * 20;  // 2^132 = 4 * 5 mod p
  const uint128_t d0 = static_cast<uint128_t>(a.h0) * b.h0 + static_cast<uint128_t>(a.h1) * s2 +
                       static_cast<uint128_t>(a.h2) * s1;
  uint128_t d1 = static_cast<uint128_t>(a.h0) * b.h1 + static_cast<uint128_t>(a.h1) * b.h0 +
                 static_cast<uint128_t>(a.h2) * s2;
  uint128_t d2 = static_cast<uint128_t>(a.h0) * b.h2 + static_cast<uint128_t>(a.h1) * b.h1 +
                 static_cast<uint128_t>(a.h2) * b.h0;
  Scalar r;
  r.h0 = static_cast<uint64_t>(d0) & kMask44;
  d1 += static_cast<uint64_t>(d0 >> 44);
  r.h1 = static_cast<uint64_t>(d1) & kMask44;
  d2 += static_cast<uint64_t>(d1 >> 44);
  r.h2 = static_cast<uint64_t>(d2) & kMask42;
  r.h0 += static_cast<uint64_t>(d2 >> 42) * 5;
  r.h1 += r.h0 >> 44;
  r.h0 &= kMask44;
  return r;
}

// Writes x as 26-bit limbs into word `word` of the power vectors, with the
// S vectors; x is carried so that h0 and h1 fit 44 bits.
void SetPowerLane(Power* p, Scalar x, int word) {
  x.h2 += x.h1 >> 44;
  x.h1 &= kMask44;
  const uint64_t l[5] = {x.h0 & kMask26, ((x.h0 >> 26) | (x.h1 << 18)) & kMask26,
                         (x.h1 >> 8) & kMask26, ((x.h1 >> 34) | (x.h2 << 10)) & kMask26,
                         x.h2 >> 16};
  __m128i* r[5] = {&p->R20, &p->R21, &p->R22, &p->R23, &p->R24};
  __m128i* s[4] = {&p->S21, &p->S22, &p->S23, &p->S24};
  for (int i = 0; i < 5; i++) Words(r[i])[word] = static_cast<uint32_t>(l[i]);
  for (int i = 1; i < 5; i++) Words(s[i - 1])[word] = static_cast<uint32_t>(l[i] * 5);
}

Scalar KeyR(const AlignedState* st) {
  const __m128i* r[3] = {&st->P[1].R20, &st->P[1].R21, &st->P[1].R22};
  Scalar x;
  uint64_t* limbs[3] = {&x.h0, &x.h1, &x.h2};
  for (int i = 0; i < 3; i++) {
    *limbs[i] = Words(r[i])[1] | static_cast<uint64_t>(Words(r[i])[3]) << 32;
  }
  return x;
}

// --- Two-lane arithmetic on 26-bit limbs -------------------------------------

struct Lanes {
  __m128i v[5];
};

// Two 16-byte blocks (lane 0 from a, lane 1 from b) as 26-bit limbs with
// the 2^128 bit.
inline Lanes LoadBlocks(const uint8_t* a, const uint8_t* b) {
  const __m128i mask = _mm_set1_epi64x(kMask26);
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i t0 = _mm_unpacklo_epi64(x, y), t1 = _mm_unpackhi_epi64(x, y);
  Lanes m;
  m.v[0] = _mm_and_si128(t0, mask);
  m.v[1] = _mm_and_si128(_mm_srli_epi64(t0, 26), mask);
  m.v[2] = _mm_and_si128(_mm_or_si128(_mm_srli_epi64(t0, 52), _mm_slli_epi64(t1, 12)), mask);
  m.v[3] = _mm_and_si128(_mm_srli_epi64(t1, 14), mask);
  m.v[4] = _mm_or_si128(_mm_srli_epi64(t1, 40), _mm_set1_epi64x(1 << 24));
  return m;
}

// acc += h * p, per lane, as unreduced 64-bit sums.
inline void MulAdd(Lanes& acc, const Lanes& h, const Power& p) {
  const __m128i r0 = p.R20, r1 = p.R21, r2 = p.R22, r3 = p.R23, r4 = p.R24;
  const __m128i s1 = p.S21, s2 = p.S22, s3 = p.S23, s4 = p.S24;
  const __m128i h0 = h.v[0], h1 = h.v[1], h2 = h.v[2], h3 = h.v[3], h4 = h.v[4];
#define M(a, b) _mm_mul_epu32(a, b)
  acc.v[0] = _mm_add_epi64(acc.v[0], _mm_add_epi64(_mm_add_epi64(M(h0, r0), M(h1, s4)),
                                                   _mm_add_epi64(_mm_add_epi64(M(h2, s3), M(h3, s2)),
                                                                 M(h4, s1))));
  acc.v[1] = _mm_add_epi64(acc.v[1], _mm_add_epi64(_mm_add_epi64(M(h0, r1), M(h1, r0)),
                                                   _mm_add_epi64(_mm_add_epi64(M(h2, s4), M(h3, s3)),
                                                                 M(h4, s2))));
  acc.v[2] = _mm_add_epi64(acc.v[2], _mm_add_epi64(_mm_add_epi64(M(h0, r2), M(h1, r1)),
                                                   _mm_add_epi64(_mm_add_epi64(M(h2, r0), M(h3, s4)),
                                                                 M(h4, s3))));
  acc.v[3] = _mm_add_epi64(acc.v[3], _mm_add_epi64(_mm_add_epi64(M(h0, r3), M(h1, r2)),
                                                   _mm_add_epi64(_mm_add_epi64(M(h2, r1), M(h3, r0)),
                                                                 M(h4, s4))));
  acc.v[4] = _mm_add_epi64(acc.v[4], _mm_add_epi64(_mm_add_epi64(M(h0, r4), M(h1, r3)),
                                                   _mm_add_epi64(_mm_add_epi64(M(h2, r2), M(h3, r1)),
                                                                 M(h4, r0))));
#undef M
}

// Carries each lane's limbs back to about 26 bits, as two interleaved
// chains (from limbs 0 and 3) to shorten the dependency path.
inline void Carry(Lanes& t) {
  const __m128i mask = _mm_set1_epi64x(kMask26);
  __m128i c0 = _mm_srli_epi64(t.v[0], 26), c3 = _mm_srli_epi64(t.v[3], 26);
  t.v[0] = _mm_and_si128(t.v[0], mask);
  t.v[3] = _mm_and_si128(t.v[3], mask);
  t.v[1] = _mm_add_epi64(t.v[1], c0);
  t.v[4] = _mm_add_epi64(t.v[4], c3);
  __m128i c1 = _mm_srli_epi64(t.v[1], 26), c4 = _mm_srli_epi64(t.v[4], 26);
  t.v[1] = _mm_and_si128(t.v[1], mask);
  t.v[4] = _mm_and_si128(t.v[4], mask);
  t.v[2] = _mm_add_epi64(t.v[2], c1);
  t.v[0] = _mm_add_epi64(t.v[0], _mm_add_epi64(c4, _mm_slli_epi64(c4, 2)));
  __m128i c2 = _mm_srli_epi64(t.v[2], 26);
  c0 = _mm_srli_epi64(t.v[0], 26);
  t.v[2] = _mm_and_si128(t.v[2], mask);
  t.v[0] = _mm_and_si128(t.v[0], mask);
  t.v[3] = _mm_add_epi64(t.v[3], c2);
  t.v[1] = _mm_add_epi64(t.v[1], c0);
  c3 = _mm_srli_epi64(t.v[3], 26);
  t.v[3] = _mm_and_si128(t.v[3], mask);
  t.v[4] = _mm_add_epi64(t.v[4], c3);
}

inline Lanes LoadH(const AlignedState* st) {
  Lanes h;
  for (int i = 0; i < 5; i++) h.v[i] = _mm_load_si128(&st->H[i]);
  return h;
}

inline void StoreH(AlignedState* st, const Lanes& h) {
  for (int i = 0; i < 5; i++) _mm_store_si128(&st->H[i], h.v[i]);
}

// Starts the lanes on 32 bytes: computes r^2 and r^4 and loads the two
// blocks into H.
void poly1305_first_block(AlignedState* st, const uint8_t* m) {
  const Scalar r = KeyR(st);
  const Scalar r2 = ScalarMul(r, r);
  const Scalar r4 = ScalarMul(r2, r2);
  for (int word : {0, 2}) {
    SetPowerLane(&st->P[1], r2, word);
    SetPowerLane(&st->P[0], r4, word);
  }
  StoreH(st, LoadBlocks(m, m + 16));
}

// Whole 64-byte chunks: per lane H = H * r^4 + M1 * r^2 + M2.
void poly1305_blocks(AlignedState* st, const uint8_t* m, size_t len) {
  Lanes h = LoadH(st);
  const Power& p4 = st->P[0];
  const Power& p2 = st->P[1];
  for (; len >= 64; len -= 64, m += 64) {
    Lanes t = LoadBlocks(m + 32, m + 48);
    MulAdd(t, h, p4);
    MulAdd(t, LoadBlocks(m, m + 16), p2);
    Carry(t);
    h = t;
  }
  StoreH(st, h);
}

// Finishes the lanes: one more step on 32 buffered bytes if there are
// that many, then lane 0 times r^2 plus lane 1 times r, into the scalar
// limbs. Returns the bytes of the buffer consumed.
size_t poly1305_combine(AlignedState* st, const uint8_t* m, size_t len) {
  size_t consumed = 0;
  Lanes h = LoadH(st);
  if (len >= 32) {
    Lanes t = LoadBlocks(m, m + 16);
    MulAdd(t, h, st->P[1]);
    Carry(t);
    h = t;
    consumed = 32;
  }
  SetPowerLane(&st->P[1], KeyR(st), 2);
  Lanes t;
  for (__m128i& v : t.v) v = _mm_setzero_si128();
  MulAdd(t, h, st->P[1]);
  Carry(t);
  uint64_t l[5];
  for (int i = 0; i < 5; i++) {
    uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), t.v[i]);
    l[i] = lanes[0] + lanes[1];
  }
  // Carry the sum back to 26-bit limbs, then regroup as 44/44/42 bits.
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < 4; i++) {
      l[i + 1] += l[i] >> 26;
      l[i] &= kMask26;
    }
    l[0] += (l[4] >> 26) * 5;
    l[4] &= kMask26;
  }
  uint64_t scalar[3];
  scalar[0] = l[0] + (l[1] << 26);
  scalar[1] = (scalar[0] >> 44) + (l[2] << 8) + (l[3] << 34);
  scalar[0] &= kMask44;
  scalar[2] = (scalar[1] >> 44) + (l[4] << 16);
  scalar[1] &= kMask44;
  memcpy(st->H, scalar, sizeof(scalar));
  return consumed;
}

}  // namespace

extern "C" {

void CRYPTO_poly1305_init(poly1305_state* state, const uint8_t key[32]) {
  AlignedState* st = poly1305_aligned_state(state);
  const uint64_t t0 = Load64(key), t1 = Load64(key + 8);
  const uint64_t r[3] = {t0 & 0xffc0fffffff, ((t0 >> 44) | (t1 << 20)) & 0xfffffc0ffff,
                         (t1 >> 24) & 0x00ffffffc0f};
  __m128i* rv[3] = {&st->P[1].R20, &st->P[1].R21, &st->P[1].R22};
  for (int i = 0; i < 3; i++) {
    Words(rv[i])[1] = static_cast<uint32_t>(r[i]);
    Words(rv[i])[3] = static_cast<uint32_t>(r[i] >> 32);
  }
  uint32_t s[4];
  memcpy(s, key + 16, 16);
  Words(&st->P[1].R23)[1] = s[0];
  Words(&st->P[1].R23)[3] = s[1];
  Words(&st->P[1].R24)[1] = s[2];
  Words(&st->P[1].R24)[3] = s[3];
  for (__m128i& h : st->H) h = _mm_setzero_si128();
  st->started = 0;
  st->leftover = 0;
}

void CRYPTO_poly1305_update(poly1305_state* state, const uint8_t* in, size_t len) {
  AlignedState* st = poly1305_aligned_state(state);
  if (!st->started) {
    if (st->leftover == 0 && len > 32) {
      poly1305_first_block(st, in);
      in += 32;
      len -= 32;
    } else {
      const size_t want = poly1305_min(32 - st->leftover, len);
      poly1305_block_copy(st->buffer + st->leftover, in, want);
      in += want;
      len -= want;
      st->leftover += want;
      // Up to 32 bytes stay with the scalar path of finish.
      if (st->leftover < 32 || len == 0) return;
      poly1305_first_block(st, st->buffer);
      st->leftover = 0;
    }
    st->started = 1;
  }
  if (st->leftover != 0) {
    const size_t want = poly1305_min(64 - st->leftover, len);
    poly1305_block_copy(st->buffer + st->leftover, in, want);
    in += want;
    len -= want;
    st->leftover += want;
    if (st->leftover < 64) return;
    poly1305_blocks(st, st->buffer, 64);
    st->leftover = 0;
  }
  if (len >= 64) {
    const size_t whole = len & ~static_cast<size_t>(63);
    poly1305_blocks(st, in, whole);
    in += whole;
    len -= whole;
  }
  if (len != 0) {
    poly1305_block_copy(st->buffer, in, len);
    st->leftover = len;
  }
}

void CRYPTO_poly1305_finish(poly1305_state* state, uint8_t mac[16]) {
  AlignedState* st = poly1305_aligned_state(state);
  const uint8_t* m = st->buffer;
  size_t left = st->leftover;
  if (st->started) {
    const size_t consumed = poly1305_combine(st, m, left);
    m += consumed;
    left -= consumed;
  }
  uint64_t hw[3];
  memcpy(hw, st->H, sizeof(hw));
  Scalar h = {hw[0], hw[1], hw[2]};
  const Scalar r = KeyR(st);

  while (left > 0) {
    uint8_t block[16] = {0};
    uint64_t high_bit = 1ull << 40;
    if (left >= 16) {
      memcpy(block, m, 16);
      m += 16;
      left -= 16;
    } else {
      memcpy(block, m, left);
      block[left] = 1;
      high_bit = 0;
      left = 0;
    }
    const uint64_t t0 = Load64(block), t1 = Load64(block + 8);
    h.h0 += t0 & kMask44;
    h.h1 += ((t0 >> 44) | (t1 << 20)) & kMask44;
    h.h2 += ((t1 >> 24) & kMask42) | high_bit;
    h = ScalarMul(h, r);
  }

  // Full reduction modulo 2^130 - 5, then h + s mod 2^128.
  uint64_t c;
  c = h.h1 >> 44; h.h1 &= kMask44; h.h2 += c;
  c = h.h2 >> 42; h.h2 &= kMask42; h.h0 += c * 5;
  c = h.h0 >> 44; h.h0 &= kMask44; h.h1 += c;
  c = h.h1 >> 44; h.h1 &= kMask44; h.h2 += c;
  c = h.h2 >> 42; h.h2 &= kMask42; h.h0 += c * 5;
  c = h.h0 >> 44; h.h0 &= kMask44; h.h1 += c;

  uint64_t g0 = h.h0 + 5;
  c = g0 >> 44; g0 &= kMask44;
  uint64_t g1 = h.h1 + c;
  c = g1 >> 44; g1 &= kMask44;
  const uint64_t g2 = h.h2 + c - (1ull << 42);
  // All ones when g2 did not borrow, that is when h >= 2^130 - 5.
  const uint64_t take_g = (g2 >> 63) - 1;
  h.h0 = (h.h0 & ~take_g) | (g0 & take_g);
  h.h1 = (h.h1 & ~take_g) | (g1 & take_g);
  h.h2 = (h.h2 & ~take_g) | (g2 & take_g);

  const uint32_t* s1 = Words(&st->P[1].R23);
  const uint32_t* s2 = Words(&st->P[1].R24);
  const uint64_t pad0 = s1[1] | static_cast<uint64_t>(s1[3]) << 32;
  const uint64_t pad1 = s2[1] | static_cast<uint64_t>(s2[3]) << 32;
  const uint64_t lo = h.h0 | (h.h1 << 44);
  const uint64_t hi = (h.h1 >> 20) | (h.h2 << 24);
  const uint128_t tag = ((static_cast<uint128_t>(hi) << 64) | lo) +
                        ((static_cast<uint128_t>(pad1) << 64) | pad0);
  const uint64_t out[2] = {static_cast<uint64_t>(tag), static_cast<uint64_t>(tag >> 64)};
  memcpy(mac, out, 16);
}

}  // extern "C"
