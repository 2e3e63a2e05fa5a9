// The edwards25519 group under Ed25519 and SPAKE2: points in five
// coordinate forms over the field of x25519_kernels.h, their encoding,
// scalar multiplications and arithmetic modulo the group order L. Routines
// that may see secrets are constant time; those named vartime serve only
// public data. Reentrant; outputs must not overlap inputs.
#ifndef CRYPTO_CURVE25519_INTERNAL_H_
#define CRYPTO_CURVE25519_INTERNAL_H_

#include <stdint.h>

#include "crypto/curve25519/x25519_kernels.h"

extern "C" {

typedef fe25519 fe;

// x = X/Z, y = Y/Z.
struct ge_p2 {
  fe X, Y, Z;
};
// x = X/Z, y = Y/Z, xy = T/Z.
struct ge_p3 {
  fe X, Y, Z, T;
};
// x = X/Z, y = Y/T.
struct ge_p1p1 {
  fe X, Y, Z, T;
};
// An affine point as y + x, y - x, 2dxy.
struct ge_precomp {
  fe yplusx, yminusx, xy2d;
};
// Y + X, Y - X, Z, 2dT.
struct ge_cached {
  fe YplusX, YminusX, Z, T2d;
};

// Decodes a point encoding (y, bit 255 the sign of x; y is not required to
// be below p). Returns 0, or -1 when no x exists (h is then unusable).
// Variable time.
int x25519_ge_frombytes_vartime(ge_p3* h, const uint8_t s[32]);
// The encoding of a projective point.
void x25519_ge_tobytes(uint8_t s[32], const ge_p2* h);
void x25519_ge_p3_to_cached(ge_cached* r, const ge_p3* p);
void x25519_ge_p1p1_to_p2(ge_p2* r, const ge_p1p1* p);
void x25519_ge_p1p1_to_p3(ge_p3* r, const ge_p1p1* p);
// r = p + q, p - q.
void x25519_ge_add(ge_p1p1* r, const ge_p3* p, const ge_cached* q);
void x25519_ge_sub(ge_p1p1* r, const ge_p3* p, const ge_cached* q);
// h = a B for a[31] <= 127.
void x25519_ge_scalarmult_base(ge_p3* h, const uint8_t a[32]);
// r = scalar A, all 256 bits of scalar.
void x25519_ge_scalarmult(ge_p2* r, const uint8_t scalar[32], const ge_p3* A);
// h = a P for the point P of a comb table (15 entries of affine x then y,
// 32 bytes each; entry k - 1 the sum of 2^(64 j) P over the bits j of k).
void x25519_ge_scalarmult_small_precomp(ge_p3* h, const uint8_t a[32],
                                        const uint8_t precomp_table[15 * 2 * 32]);
// s[0..31] = s mod L for a 64-byte s; s[32..63] are left as they were.
void x25519_sc_reduce(uint8_t s[64]);

}  // extern "C"

namespace crypto_internal {

// h = -f.
void fe_neg(fe* h, const fe* f);
void ge_p3_tobytes(uint8_t s[32], const ge_p3* h);
// r = a A + b B; variable time.
void ge_double_scalarmult_vartime(ge_p2* r, const uint8_t a[32], const ge_p3* A,
                                  const uint8_t b[32]);
// s = (a b + c) mod L.
void sc_muladd(uint8_t s[32], const uint8_t a[32], const uint8_t b[32], const uint8_t c[32]);
// The width-5 signed sliding-window digits of a (a below 2^253).
void slide(int8_t r[256], const uint8_t a[32]);

}  // namespace crypto_internal

#endif  // CRYPTO_CURVE25519_INTERNAL_H_
