// The P-256 kernels with 128-bit products (MUL and ADC) and mask
// selection in place of conditional moves.
#include <string.h>

#include "crypto/ec/p256_kernels.h"

namespace {

typedef unsigned __int128 u128;

constexpr BN_ULONG kP[P256_LIMBS] = {0xffffffffffffffff, 0x00000000ffffffff, 0,
                                     0xffffffff00000001};
// 2^256 mod p: the Montgomery form of 1.
constexpr BN_ULONG kOne[P256_LIMBS] = {1, 0xffffffff00000000, 0xffffffffffffffff,
                                       0x00000000fffffffe};

// All ones when x is nonzero.
inline BN_ULONG NonZeroMask(BN_ULONG x) { return 0 - ((x | (0 - x)) >> 63); }

inline BN_ULONG IsZeroMask(const BN_ULONG a[P256_LIMBS]) {
  return ~NonZeroMask(a[0] | a[1] | a[2] | a[3]);
}

// r = t - p when t (four words and a carry word) is at least p, else t.
inline void ReduceOnce(BN_ULONG r[P256_LIMBS], const BN_ULONG t[P256_LIMBS], BN_ULONG carry) {
  BN_ULONG d[P256_LIMBS];
  BN_ULONG borrow = 0;
  for (int i = 0; i < P256_LIMBS; i++) {
    const u128 x = static_cast<u128>(t[i]) - kP[i] - borrow;
    d[i] = static_cast<BN_ULONG>(x);
    borrow = static_cast<BN_ULONG>(x >> 64) & 1;
  }
  // Keep t when the subtraction borrowed past the carry word.
  const BN_ULONG keep = 0 - (borrow & (carry ^ 1));
  for (int i = 0; i < P256_LIMBS; i++) r[i] = (t[i] & keep) | (d[i] & ~keep);
}

// One reduction step of the four-word value t plus its top word: the
// multiplier is t[0] itself (-p^-1 = 1 mod 2^64), and t + m p drops its
// low word.
inline void ReduceStep(BN_ULONG t[P256_LIMBS + 1]) {
  const BN_ULONG m = t[0];
  u128 acc = static_cast<u128>(m) * kP[0] + t[0];
  BN_ULONG c = static_cast<BN_ULONG>(acc >> 64);
  acc = static_cast<u128>(m) * kP[1] + t[1] + c;
  t[0] = static_cast<BN_ULONG>(acc);
  c = static_cast<BN_ULONG>(acc >> 64);
  acc = static_cast<u128>(t[2]) + c;
  t[1] = static_cast<BN_ULONG>(acc);
  c = static_cast<BN_ULONG>(acc >> 64);
  acc = static_cast<u128>(m) * kP[3] + t[3] + c;
  t[2] = static_cast<BN_ULONG>(acc);
  c = static_cast<BN_ULONG>(acc >> 64);
  acc = static_cast<u128>(t[4]) + c;
  t[3] = static_cast<BN_ULONG>(acc);
  t[4] = static_cast<BN_ULONG>(acc >> 64);
}

// r = a + b with the 257-bit rule: p is subtracted when the sum carries.
inline void AddMod(BN_ULONG r[P256_LIMBS], const BN_ULONG a[P256_LIMBS],
                   const BN_ULONG b[P256_LIMBS]) {
  BN_ULONG s[P256_LIMBS];
  BN_ULONG c = 0;
  for (int i = 0; i < P256_LIMBS; i++) {
    const u128 x = static_cast<u128>(a[i]) + b[i] + c;
    s[i] = static_cast<BN_ULONG>(x);
    c = static_cast<BN_ULONG>(x >> 64);
  }
  const BN_ULONG mask = 0 - c;
  BN_ULONG borrow = 0;
  for (int i = 0; i < P256_LIMBS; i++) {
    const u128 x = static_cast<u128>(s[i]) - (kP[i] & mask) - borrow;
    r[i] = static_cast<BN_ULONG>(x);
    borrow = static_cast<BN_ULONG>(x >> 64) & 1;
  }
}

// r = a - b, plus p when that borrows.
inline void SubMod(BN_ULONG r[P256_LIMBS], const BN_ULONG a[P256_LIMBS],
                   const BN_ULONG b[P256_LIMBS]) {
  BN_ULONG d[P256_LIMBS];
  BN_ULONG borrow = 0;
  for (int i = 0; i < P256_LIMBS; i++) {
    const u128 x = static_cast<u128>(a[i]) - b[i] - borrow;
    d[i] = static_cast<BN_ULONG>(x);
    borrow = static_cast<BN_ULONG>(x >> 64) & 1;
  }
  const BN_ULONG mask = 0 - borrow;
  BN_ULONG c = 0;
  for (int i = 0; i < P256_LIMBS; i++) {
    const u128 x = static_cast<u128>(d[i]) + (kP[i] & mask) + c;
    r[i] = static_cast<BN_ULONG>(x);
    c = static_cast<BN_ULONG>(x >> 64);
  }
}

// r = a / 2 mod p: p is added to an odd a as a 257-bit sum first.
inline void HalfMod(BN_ULONG r[P256_LIMBS], const BN_ULONG a[P256_LIMBS]) {
  const BN_ULONG mask = 0 - (a[0] & 1);
  BN_ULONG s[P256_LIMBS];
  BN_ULONG c = 0;
  for (int i = 0; i < P256_LIMBS; i++) {
    const u128 x = static_cast<u128>(a[i]) + (kP[i] & mask) + c;
    s[i] = static_cast<BN_ULONG>(x);
    c = static_cast<BN_ULONG>(x >> 64);
  }
  for (int i = 0; i < P256_LIMBS - 1; i++) r[i] = s[i] >> 1 | s[i + 1] << 63;
  r[P256_LIMBS - 1] = s[P256_LIMBS - 1] >> 1 | c << 63;
}

inline void Copy(BN_ULONG r[P256_LIMBS], const BN_ULONG a[P256_LIMBS]) {
  memcpy(r, a, P256_LIMBS * sizeof(BN_ULONG));
}

// r = mask ? a : r.
inline void Select(BN_ULONG r[P256_LIMBS], const BN_ULONG a[P256_LIMBS], BN_ULONG mask) {
  for (int i = 0; i < P256_LIMBS; i++) r[i] = (a[i] & mask) | (r[i] & ~mask);
}

// All ones when X and Y are both zero: the point at infinity.
inline BN_ULONG InfinityMask(const BN_ULONG x[P256_LIMBS], const BN_ULONG y[P256_LIMBS]) {
  return ~NonZeroMask(x[0] | x[1] | x[2] | x[3] | y[0] | y[1] | y[2] | y[3]);
}

}  // namespace

extern "C" {

void ecp_nistz256_mul_mont(BN_ULONG res[P256_LIMBS], const BN_ULONG a[P256_LIMBS],
                           const BN_ULONG b[P256_LIMBS]) {
  BN_ULONG t[P256_LIMBS + 1] = {0, 0, 0, 0, 0};
  for (int i = 0; i < P256_LIMBS; i++) {
    // t += a b[i], then one reduction step.
    BN_ULONG c = 0;
    for (int j = 0; j < P256_LIMBS; j++) {
      const u128 x = static_cast<u128>(a[j]) * b[i] + t[j] + c;
      t[j] = static_cast<BN_ULONG>(x);
      c = static_cast<BN_ULONG>(x >> 64);
    }
    t[P256_LIMBS] += c;
    // t[4] holds at most 2^64 - 1 here: t < 2^256 + 2^256.
    BN_ULONG top = t[P256_LIMBS] < c;
    ReduceStep(t);
    t[P256_LIMBS] += top;
  }
  ReduceOnce(res, t, t[P256_LIMBS]);
}

void ecp_nistz256_sqr_mont(BN_ULONG res[P256_LIMBS], const BN_ULONG a[P256_LIMBS]) {
  // The six cross products once, doubled, plus the four squares: ten
  // multiplications where a general product takes sixteen.
  BN_ULONG t[2 * P256_LIMBS];
  u128 x = static_cast<u128>(a[0]) * a[1];
  t[1] = static_cast<BN_ULONG>(x);
  x = static_cast<u128>(a[0]) * a[2] + static_cast<BN_ULONG>(x >> 64);
  t[2] = static_cast<BN_ULONG>(x);
  x = static_cast<u128>(a[0]) * a[3] + static_cast<BN_ULONG>(x >> 64);
  t[3] = static_cast<BN_ULONG>(x);
  t[4] = static_cast<BN_ULONG>(x >> 64);
  x = static_cast<u128>(a[1]) * a[2] + t[3];
  t[3] = static_cast<BN_ULONG>(x);
  x = static_cast<u128>(a[1]) * a[3] + t[4] + static_cast<BN_ULONG>(x >> 64);
  t[4] = static_cast<BN_ULONG>(x);
  t[5] = static_cast<BN_ULONG>(x >> 64);
  x = static_cast<u128>(a[2]) * a[3] + t[5];
  t[5] = static_cast<BN_ULONG>(x);
  t[6] = static_cast<BN_ULONG>(x >> 64);
  t[7] = t[6] >> 63;
  for (int i = 6; i > 1; i--) t[i] = t[i] << 1 | t[i - 1] >> 63;
  t[1] <<= 1;
  t[0] = 0;
  BN_ULONG c = 0;
  for (int i = 0; i < P256_LIMBS; i++) {
    const u128 sq = static_cast<u128>(a[i]) * a[i];
    x = static_cast<u128>(t[2 * i]) + static_cast<BN_ULONG>(sq) + c;
    t[2 * i] = static_cast<BN_ULONG>(x);
    x = static_cast<u128>(t[2 * i + 1]) + static_cast<BN_ULONG>(sq >> 64) +
        static_cast<BN_ULONG>(x >> 64);
    t[2 * i + 1] = static_cast<BN_ULONG>(x);
    c = static_cast<BN_ULONG>(x >> 64);
  }
  // Four reduction steps on the low half leave (low + m p) / 2^256 <= p;
  // the high half is added on top, and the sum is below 2p when a is
  // below p.
  BN_ULONG low[P256_LIMBS + 1] = {t[0], t[1], t[2], t[3], 0};
  for (int i = 0; i < P256_LIMBS; i++) ReduceStep(low);
  BN_ULONG sum[P256_LIMBS];
  c = 0;
  for (int i = 0; i < P256_LIMBS; i++) {
    x = static_cast<u128>(low[i]) + t[P256_LIMBS + i] + c;
    sum[i] = static_cast<BN_ULONG>(x);
    c = static_cast<BN_ULONG>(x >> 64);
  }
  ReduceOnce(res, sum, c + low[P256_LIMBS]);
}

void ecp_nistz256_from_mont(BN_ULONG res[P256_LIMBS], const BN_ULONG a[P256_LIMBS]) {
  BN_ULONG t[P256_LIMBS + 1] = {a[0], a[1], a[2], a[3], 0};
  for (int i = 0; i < P256_LIMBS; i++) ReduceStep(t);
  ReduceOnce(res, t, t[P256_LIMBS]);
}

void ecp_nistz256_neg(BN_ULONG res[P256_LIMBS], const BN_ULONG a[P256_LIMBS]) {
  const BN_ULONG zero[P256_LIMBS] = {0, 0, 0, 0};
  SubMod(res, zero, a);
}

void ecp_nistz256_mul_by_2(BN_ULONG res[P256_LIMBS], const BN_ULONG a[P256_LIMBS]) {
  AddMod(res, a, a);
}

void ecp_nistz256_select_w5(P256_POINT* val, const P256_POINT in_t[16], int index) {
  P256_POINT out;
  memset(&out, 0, sizeof(out));
  const BN_ULONG* in = reinterpret_cast<const BN_ULONG*>(in_t);
  BN_ULONG* o = reinterpret_cast<BN_ULONG*>(&out);
  for (int k = 1; k <= 16; k++, in += 3 * P256_LIMBS) {
    const BN_ULONG mask = ~NonZeroMask(static_cast<BN_ULONG>(static_cast<uint32_t>(k ^ index)));
    for (int i = 0; i < 3 * P256_LIMBS; i++) o[i] |= in[i] & mask;
  }
  memcpy(val, &out, sizeof(out));
}

void ecp_nistz256_select_w7(P256_POINT_AFFINE* val, const P256_POINT_AFFINE in_t[64],
                            int index) {
  P256_POINT_AFFINE out;
  memset(&out, 0, sizeof(out));
  const BN_ULONG* in = reinterpret_cast<const BN_ULONG*>(in_t);
  BN_ULONG* o = reinterpret_cast<BN_ULONG*>(&out);
  for (int k = 1; k <= 64; k++, in += 2 * P256_LIMBS) {
    const BN_ULONG mask = ~NonZeroMask(static_cast<BN_ULONG>(static_cast<uint32_t>(k ^ index)));
    for (int i = 0; i < 2 * P256_LIMBS; i++) o[i] |= in[i] & mask;
  }
  memcpy(val, &out, sizeof(out));
}

void ecp_nistz256_point_double(P256_POINT* r, const P256_POINT* a) {
  BN_ULONG S[P256_LIMBS], M[P256_LIMBS], Zsqr[P256_LIMBS], tmp0[P256_LIMBS];
  BN_ULONG X3[P256_LIMBS], Y3[P256_LIMBS], Z3[P256_LIMBS];
  AddMod(S, a->Y, a->Y);
  ecp_nistz256_sqr_mont(Zsqr, a->Z);
  ecp_nistz256_sqr_mont(S, S);
  ecp_nistz256_mul_mont(Z3, a->Z, a->Y);
  AddMod(Z3, Z3, Z3);
  AddMod(M, a->X, Zsqr);
  SubMod(Zsqr, a->X, Zsqr);
  ecp_nistz256_sqr_mont(Y3, S);
  HalfMod(Y3, Y3);
  ecp_nistz256_mul_mont(M, M, Zsqr);
  AddMod(tmp0, M, M);
  AddMod(M, tmp0, M);
  ecp_nistz256_mul_mont(S, S, a->X);
  AddMod(tmp0, S, S);
  ecp_nistz256_sqr_mont(X3, M);
  SubMod(X3, X3, tmp0);
  SubMod(S, S, X3);
  ecp_nistz256_mul_mont(S, S, M);
  SubMod(Y3, S, Y3);
  Copy(r->X, X3);
  Copy(r->Y, Y3);
  Copy(r->Z, Z3);
}

}  // extern "C"

namespace {

// X3 = R^2 - 2 U1 H^2 - H^3 and Y3 = R (U1 H^2 - X3) - S1 H^3: the sum's
// coordinates from H = U2 - U1 and R = S2 - S1.
void AddCoordinates(BN_ULONG X3[P256_LIMBS], BN_ULONG Y3[P256_LIMBS],
                    const BN_ULONG R[P256_LIMBS], const BN_ULONG H[P256_LIMBS],
                    const BN_ULONG U1[P256_LIMBS], const BN_ULONG S1[P256_LIMBS]) {
  BN_ULONG Rsqr[P256_LIMBS], Hsqr[P256_LIMBS], Hcub[P256_LIMBS], V[P256_LIMBS], tmp[P256_LIMBS];
  ecp_nistz256_sqr_mont(Rsqr, R);
  ecp_nistz256_sqr_mont(Hsqr, H);
  ecp_nistz256_mul_mont(Hcub, Hsqr, H);
  ecp_nistz256_mul_mont(V, U1, Hsqr);
  AddMod(tmp, V, V);
  SubMod(X3, Rsqr, tmp);
  SubMod(X3, X3, Hcub);
  SubMod(tmp, V, X3);
  ecp_nistz256_mul_mont(Y3, R, tmp);
  ecp_nistz256_mul_mont(tmp, S1, Hcub);
  SubMod(Y3, Y3, tmp);
}

// Equal or opposite finite points (H = 0): a + a is the double, a + (-a)
// the all-zero point. Returns false when this is not the case. The only
// branch of the additions, which public inputs alone reach in the scalar
// multiplications.
bool AddSpecialCase(P256_POINT* r, const P256_POINT& a, const BN_ULONG H[P256_LIMBS],
                    const BN_ULONG R[P256_LIMBS], BN_ULONG a_infinity, BN_ULONG b_infinity) {
  if (!IsZeroMask(H) || a_infinity || b_infinity) return false;
  if (IsZeroMask(R)) {
    // The general formula would give the all-zero point for a + a.
    ecp_nistz256_point_double(r, &a);
  } else {
    memset(r, 0, sizeof(*r));
  }
  return true;
}

// r = the computed sum, b where a is infinite, a where b is.
void AddOutput(P256_POINT* r, BN_ULONG X3[P256_LIMBS], BN_ULONG Y3[P256_LIMBS],
               BN_ULONG Z3[P256_LIMBS], const P256_POINT& a, BN_ULONG a_infinity,
               const BN_ULONG bX[P256_LIMBS], const BN_ULONG bY[P256_LIMBS],
               const BN_ULONG bZ[P256_LIMBS], BN_ULONG b_infinity) {
  Select(X3, bX, a_infinity);
  Select(Y3, bY, a_infinity);
  Select(Z3, bZ, a_infinity);
  Select(X3, a.X, b_infinity);
  Select(Y3, a.Y, b_infinity);
  Select(Z3, a.Z, b_infinity);
  Copy(r->X, X3);
  Copy(r->Y, Y3);
  Copy(r->Z, Z3);
}

}  // namespace

extern "C" {

void ecp_nistz256_point_add(P256_POINT* r, const P256_POINT* a_in, const P256_POINT* b_in) {
  const P256_POINT a = *a_in;
  const P256_POINT b = *b_in;
  const BN_ULONG a_infinity = InfinityMask(a.X, a.Y);
  const BN_ULONG b_infinity = InfinityMask(b.X, b.Y);
  BN_ULONG Z1sqr[P256_LIMBS], Z2sqr[P256_LIMBS], S1[P256_LIMBS], S2[P256_LIMBS], R[P256_LIMBS];
  BN_ULONG U1[P256_LIMBS], U2[P256_LIMBS], H[P256_LIMBS];
  ecp_nistz256_sqr_mont(Z2sqr, b.Z);
  ecp_nistz256_sqr_mont(Z1sqr, a.Z);
  ecp_nistz256_mul_mont(S1, Z2sqr, b.Z);
  ecp_nistz256_mul_mont(S2, Z1sqr, a.Z);
  ecp_nistz256_mul_mont(S1, S1, a.Y);
  ecp_nistz256_mul_mont(S2, S2, b.Y);
  SubMod(R, S2, S1);
  ecp_nistz256_mul_mont(U1, a.X, Z2sqr);
  ecp_nistz256_mul_mont(U2, b.X, Z1sqr);
  SubMod(H, U2, U1);
  if (AddSpecialCase(r, a, H, R, a_infinity, b_infinity)) return;
  BN_ULONG X3[P256_LIMBS], Y3[P256_LIMBS], Z3[P256_LIMBS];
  ecp_nistz256_mul_mont(Z3, H, a.Z);
  ecp_nistz256_mul_mont(Z3, Z3, b.Z);
  AddCoordinates(X3, Y3, R, H, U1, S1);
  AddOutput(r, X3, Y3, Z3, a, a_infinity, b.X, b.Y, b.Z, b_infinity);
}

void ecp_nistz256_point_add_affine(P256_POINT* r, const P256_POINT* a_in,
                                   const P256_POINT_AFFINE* b_in) {
  const P256_POINT a = *a_in;
  const P256_POINT_AFFINE b = *b_in;
  const BN_ULONG a_infinity = InfinityMask(a.X, a.Y);
  const BN_ULONG b_infinity = InfinityMask(b.X, b.Y);
  BN_ULONG Z1sqr[P256_LIMBS], U2[P256_LIMBS], H[P256_LIMBS], S2[P256_LIMBS], R[P256_LIMBS];
  ecp_nistz256_sqr_mont(Z1sqr, a.Z);
  ecp_nistz256_mul_mont(U2, b.X, Z1sqr);
  SubMod(H, U2, a.X);
  ecp_nistz256_mul_mont(S2, Z1sqr, a.Z);
  ecp_nistz256_mul_mont(S2, S2, b.Y);
  SubMod(R, S2, a.Y);
  if (AddSpecialCase(r, a, H, R, a_infinity, b_infinity)) return;
  BN_ULONG X3[P256_LIMBS], Y3[P256_LIMBS], Z3[P256_LIMBS];
  ecp_nistz256_mul_mont(Z3, H, a.Z);
  AddCoordinates(X3, Y3, R, H, a.X, a.Y);
  AddOutput(r, X3, Y3, Z3, a, a_infinity, b.X, b.Y, kOne, b_infinity);
}

}  // extern "C"
