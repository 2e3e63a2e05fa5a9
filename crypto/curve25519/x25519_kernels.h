// Field arithmetic modulo p = 2^255 - 19 on five 51-bit limbs, and the
// X25519 Montgomery-ladder step. X25519 runs on these alone; the Edwards
// arithmetic of curve25519.cc uses the same multiplication and squaring.
// Constant time; reentrant.
//
// Limbs may exceed 51 bits between operations; every kernel accepts limbs
// below 2^54 and returns limbs 1-4 below 2^51 and limb 0 below 2^52
// (freeze: the canonical value below p).
#ifndef CRYPTO_CURVE25519_X25519_KERNELS_H_
#define CRYPTO_CURVE25519_X25519_KERNELS_H_

#include <stdint.h>

extern "C" {

// l0 + l1 2^51 + l2 2^102 + l3 2^153 + l4 2^204, modulo p.
struct fe25519 {
  uint64_t v[5];
};

// r = a * b mod p; r may alias a or b.
void x25519_x86_64_mul(fe25519* r, const fe25519* a, const fe25519* b);
// r = a^2 mod p; r may alias a.
void x25519_x86_64_square(fe25519* r, const fe25519* a);
// r = its canonical representative.
void x25519_x86_64_freeze(fe25519* r);
// One ladder step in place on the work area x1, x2, z2, x3, z3: (x2 : z2)
// is doubled, (x3 : z3) becomes the sum of the two points, whose
// difference has u-coordinate x1.
void x25519_x86_64_ladderstep(fe25519 work[5]);
// Exchanges (x2, z2) with (x3, z3) when b is 1 (w points at x2); any other
// b leaves them. The same memory is read and written either way.
void x25519_x86_64_work_cswap(fe25519* w, uint64_t b);

// The X25519 function of RFC 7748 on these kernels.
void x25519_x86_64(uint8_t out[32], const uint8_t scalar[32], const uint8_t point[32]);

}  // extern "C"

namespace crypto_internal {

// Bits 0-254 of in (bit 255 ignored, no reduction).
void fe25519_unpack(fe25519* r, const uint8_t in[32]);
// The canonical value of x, little-endian; bit 255 is 0.
void fe25519_pack(uint8_t out[32], const fe25519* x);
// r = x^(p - 2) (0 maps to 0); r may alias x.
void fe25519_invert(fe25519* r, const fe25519* x);
// The start of both exponentiation chains modulo p: *r = x^(2^250 - 1)
// and *x11 = x^11. Squares x n times into r for SquareTimes.
void fe25519_pow_2_250_minus_1(fe25519* r, fe25519* x11, const fe25519* x);
void fe25519_square_times(fe25519* r, const fe25519* x, int n);

}  // namespace crypto_internal

#endif  // CRYPTO_CURVE25519_X25519_KERNELS_H_
