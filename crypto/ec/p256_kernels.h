// The NIST P-256 kernels: field arithmetic in Montgomery form (x 2^256 mod
// p, four 64-bit words least significant first), constant-time selection
// from window tables, and Jacobian point doubling and addition. Only the
// base 64-bit instruction set is used. Stateless and reentrant; outputs may
// share storage with inputs.
//
// A point with X and Y all zero is the point at infinity. Field values may
// lie in [p, 2^256) where the rules of each routine allow; from_mont always
// gives the canonical value below p.
#ifndef CRYPTO_EC_P256_KERNELS_H_
#define CRYPTO_EC_P256_KERNELS_H_

#include "crypto/bn/bn.h"

extern "C" {

#define P256_LIMBS 4

typedef struct {
  BN_ULONG X[P256_LIMBS];
  BN_ULONG Y[P256_LIMBS];
  BN_ULONG Z[P256_LIMBS];
} P256_POINT;

typedef struct {
  BN_ULONG X[P256_LIMBS];
  BN_ULONG Y[P256_LIMBS];
} P256_POINT_AFFINE;

// res = a b 2^-256 mod p; below p when a or b is.
void ecp_nistz256_mul_mont(BN_ULONG res[P256_LIMBS], const BN_ULONG a[P256_LIMBS],
                           const BN_ULONG b[P256_LIMBS]);
void ecp_nistz256_sqr_mont(BN_ULONG res[P256_LIMBS], const BN_ULONG a[P256_LIMBS]);
// res = a 2^-256 mod p, below p.
void ecp_nistz256_from_mont(BN_ULONG res[P256_LIMBS], const BN_ULONG a[P256_LIMBS]);
// res = -a: 0 stays 0, a nonzero a below p gives p - a.
void ecp_nistz256_neg(BN_ULONG res[P256_LIMBS], const BN_ULONG a[P256_LIMBS]);
void ecp_nistz256_mul_by_2(BN_ULONG res[P256_LIMBS], const BN_ULONG a[P256_LIMBS]);
// Entry index - 1 of a table of 16 (w5) or 64 (w7) points; zeros for any
// other index. Every entry is read.
void ecp_nistz256_select_w5(P256_POINT* val, const P256_POINT in_t[16], int index);
void ecp_nistz256_select_w7(P256_POINT_AFFINE* val, const P256_POINT_AFFINE in_t[64], int index);
void ecp_nistz256_point_double(P256_POINT* r, const P256_POINT* a);
// r = a + b; an infinite operand gives the other exactly, a = -b gives the
// all-zero point and a = b the double.
void ecp_nistz256_point_add(P256_POINT* r, const P256_POINT* a, const P256_POINT* b);
// r = a + (b, Z = 1).
void ecp_nistz256_point_add_affine(P256_POINT* r, const P256_POINT* a,
                                   const P256_POINT_AFFINE* b);

}  // extern "C"

#endif  // CRYPTO_EC_P256_KERNELS_H_
