// The X25519 field and ladder kernels: 64 x 64 -> 128-bit products, no
// branch or address depending on data.
#include <string.h>

#include "crypto/curve25519/x25519_kernels.h"

namespace {

typedef unsigned __int128 uint128_t;

constexpr uint64_t kMask51 = (uint64_t{1} << 51) - 1;
// 2p by limbs, added before a subtraction so no limb goes negative.
constexpr uint64_t kTwoP0 = (uint64_t{1} << 52) - 38;
constexpr uint64_t kTwoP = (uint64_t{1} << 52) - 2;

inline uint128_t Mul(uint64_t a, uint64_t b) { return static_cast<uint128_t>(a) * b; }

// Carries five 128-bit column sums into limbs. For inputs below 2^54 the
// top carry is below 2^60, so 19 times it still fits a word.
inline void Reduce(fe25519* r, uint128_t t0, uint128_t t1, uint128_t t2, uint128_t t3,
                   uint128_t t4) {
  t1 += static_cast<uint64_t>(t0 >> 51);
  t2 += static_cast<uint64_t>(t1 >> 51);
  t3 += static_cast<uint64_t>(t2 >> 51);
  t4 += static_cast<uint64_t>(t3 >> 51);
  const uint64_t x = (static_cast<uint64_t>(t0) & kMask51) + 19 * static_cast<uint64_t>(t4 >> 51);
  r->v[0] = x & kMask51;
  r->v[1] = (static_cast<uint64_t>(t1) & kMask51) + (x >> 51);
  r->v[2] = static_cast<uint64_t>(t2) & kMask51;
  r->v[3] = static_cast<uint64_t>(t3) & kMask51;
  r->v[4] = static_cast<uint64_t>(t4) & kMask51;
}

inline void Add(fe25519* r, const fe25519* a, const fe25519* b) {
  for (int i = 0; i < 5; i++) r->v[i] = a->v[i] + b->v[i];
}

// r = a + 2p - b, limb by limb.
inline void Sub(fe25519* r, const fe25519* a, const fe25519* b) {
  r->v[0] = a->v[0] + kTwoP0 - b->v[0];
  for (int i = 1; i < 5; i++) r->v[i] = a->v[i] + kTwoP - b->v[i];
}

// r = 121666 * a + b.
inline void Mul121666Add(fe25519* r, const fe25519* a, const fe25519* b) {
  uint64_t low[5], carry[5];
  for (int i = 0; i < 5; i++) {
    const uint128_t p = Mul(a->v[i], 121666);
    low[i] = static_cast<uint64_t>(p) & kMask51;
    carry[i] = static_cast<uint64_t>(p >> 51);
  }
  r->v[0] = low[0] + 19 * carry[4] + b->v[0];
  for (int i = 1; i < 5; i++) r->v[i] = low[i] + carry[i - 1] + b->v[i];
}

inline void CarryPass(uint64_t v[5]) {
  for (int i = 0; i < 4; i++) {
    v[i + 1] += v[i] >> 51;
    v[i] &= kMask51;
  }
  v[0] += 19 * (v[4] >> 51);
  v[4] &= kMask51;
}

}  // namespace

extern "C" {

void x25519_x86_64_mul(fe25519* r, const fe25519* a, const fe25519* b) {
  const uint64_t a0 = a->v[0], a1 = a->v[1], a2 = a->v[2], a3 = a->v[3], a4 = a->v[4];
  const uint64_t b0 = b->v[0], b1 = b->v[1], b2 = b->v[2], b3 = b->v[3], b4 = b->v[4];
  const uint64_t b1_19 = b1 * 19, b2_19 = b2 * 19, b3_19 = b3 * 19, b4_19 = b4 * 19;
  const uint128_t t0 = Mul(a0, b0) + Mul(a1, b4_19) + Mul(a2, b3_19) + Mul(a3, b2_19) + Mul(a4, b1_19);
  const uint128_t t1 = Mul(a0, b1) + Mul(a1, b0) + Mul(a2, b4_19) + Mul(a3, b3_19) + Mul(a4, b2_19);
  const uint128_t t2 = Mul(a0, b2) + Mul(a1, b1) + Mul(a2, b0) + Mul(a3, b4_19) + Mul(a4, b3_19);
  const uint128_t t3 = Mul(a0, b3) + Mul(a1, b2) + Mul(a2, b1) + Mul(a3, b0) + Mul(a4, b4_19);
  const uint128_t t4 = Mul(a0, b4) + Mul(a1, b3) + Mul(a2, b2) + Mul(a3, b1) + Mul(a4, b0);
  Reduce(r, t0, t1, t2, t3, t4);
}

void x25519_x86_64_square(fe25519* r, const fe25519* a) {
  const uint64_t a0 = a->v[0], a1 = a->v[1], a2 = a->v[2], a3 = a->v[3], a4 = a->v[4];
  const uint64_t a0_2 = a0 * 2, a1_2 = a1 * 2;
  const uint64_t a1_38 = a1 * 38, a2_38 = a2 * 38, a3_38 = a3 * 38;
  const uint64_t a3_19 = a3 * 19, a4_19 = a4 * 19;
  const uint128_t t0 = Mul(a0, a0) + Mul(a1_38, a4) + Mul(a2_38, a3);
  const uint128_t t1 = Mul(a0_2, a1) + Mul(a2_38, a4) + Mul(a3_19, a3);
  const uint128_t t2 = Mul(a0_2, a2) + Mul(a1, a1) + Mul(a3_38, a4);
  const uint128_t t3 = Mul(a0_2, a3) + Mul(a1_2, a2) + Mul(a4_19, a4);
  const uint128_t t4 = Mul(a0_2, a4) + Mul(a1_2, a3) + Mul(a2, a2);
  Reduce(r, t0, t1, t2, t3, t4);
}

void x25519_x86_64_freeze(fe25519* r) {
  uint64_t v[5];
  memcpy(v, r->v, sizeof(v));
  CarryPass(v);
  CarryPass(v);
  CarryPass(v);
  // v >= p exactly when limb 0 >= 2^51 - 19 and limbs 1-4 are all ones.
  uint64_t ones = 1;
  for (int i = 1; i < 5; i++) ones &= ((v[i] ^ kMask51) - 1) >> 63;
  const uint64_t ge0 = 1 ^ ((v[0] - (kMask51 - 18)) >> 63);
  const uint64_t mask = 0 - (ones & ge0);
  v[0] -= mask & (kMask51 - 18);
  for (int i = 1; i < 5; i++) v[i] -= mask & kMask51;
  memcpy(r->v, v, sizeof(v));
}

void x25519_x86_64_ladderstep(fe25519 work[5]) {
  fe25519* x1 = &work[0];
  fe25519* x2 = &work[1];
  fe25519* z2 = &work[2];
  fe25519* x3 = &work[3];
  fe25519* z3 = &work[4];
  fe25519 a, b, aa, bb, e, c, d, cb, da, t;
  Add(&a, x2, z2);
  Sub(&b, x2, z2);
  x25519_x86_64_square(&bb, &b);
  x25519_x86_64_square(&aa, &a);
  Sub(&e, &aa, &bb);
  Add(&c, x3, z3);
  Sub(&d, x3, z3);
  x25519_x86_64_mul(&cb, &c, &b);
  x25519_x86_64_mul(&da, &d, &a);
  Add(&t, &da, &cb);
  x25519_x86_64_square(x3, &t);
  Sub(&t, &da, &cb);
  x25519_x86_64_square(z3, &t);
  x25519_x86_64_mul(z3, z3, x1);
  x25519_x86_64_mul(x2, &aa, &bb);
  Mul121666Add(&t, &e, &bb);
  x25519_x86_64_mul(z2, &t, &e);
}

void x25519_x86_64_work_cswap(fe25519* w, uint64_t b) {
  const uint64_t mask = 0 - static_cast<uint64_t>(b == 1);
  uint64_t* p = w[0].v;
  for (int k = 0; k < 10; k++) {
    const uint64_t x = p[k], y = p[10 + k];
    const uint64_t t = mask & (x ^ y);
    p[k] = x ^ t;
    p[10 + k] = y ^ t;
  }
}

}  // extern "C"
