// The X25519 function on the five-limb kernels: unpacking, the ladder,
// the inversion chain and packing.
#include <string.h>

#include "crypto/curve25519/x25519_kernels.h"
#include "crypto/mem.h"

namespace crypto_internal {

namespace {

constexpr uint64_t kMask51 = (uint64_t{1} << 51) - 1;

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

void fe25519_setint(fe25519* r, uint64_t v) {
  r->v[0] = v;
  for (int i = 1; i < 5; i++) r->v[i] = 0;
}

// xr, zr = the ladder's X and Z of s * x1 for x1 = *xr, constant time.
void mladder(fe25519* xr, fe25519* zr, const uint8_t s[32]) {
  fe25519 work[5];
  work[0] = *xr;
  fe25519_setint(&work[1], 1);
  fe25519_setint(&work[2], 0);
  work[3] = *xr;
  fe25519_setint(&work[4], 1);
  uint64_t prevbit = 0;
  for (int i = 254; i >= 0; i--) {
    const uint64_t bit = (s[i / 8] >> (i % 8)) & 1;
    x25519_x86_64_work_cswap(&work[1], bit ^ prevbit);
    prevbit = bit;
    x25519_x86_64_ladderstep(work);
  }
  *xr = work[1];
  *zr = work[2];
  TESSEL_cleanse(work, sizeof(work));
}

}  // namespace

void fe25519_unpack(fe25519* r, const uint8_t in[32]) {
  r->v[0] = Load64(in) & kMask51;
  r->v[1] = (Load64(in + 6) >> 3) & kMask51;
  r->v[2] = (Load64(in + 12) >> 6) & kMask51;
  r->v[3] = (Load64(in + 19) >> 1) & kMask51;
  r->v[4] = (Load64(in + 24) >> 12) & kMask51;
}

void fe25519_pack(uint8_t out[32], const fe25519* x) {
  fe25519 t = *x;
  x25519_x86_64_freeze(&t);
  const uint64_t w[4] = {t.v[0] | (t.v[1] << 51), (t.v[1] >> 13) | (t.v[2] << 38),
                         (t.v[2] >> 26) | (t.v[3] << 25), (t.v[3] >> 39) | (t.v[4] << 12)};
  memcpy(out, w, 32);
}

void fe25519_square_times(fe25519* r, const fe25519* x, int n) {
  x25519_x86_64_square(r, x);
  for (int i = 1; i < n; i++) x25519_x86_64_square(r, r);
}

void fe25519_pow_2_250_minus_1(fe25519* r, fe25519* x11, const fe25519* x) {
  fe25519 z2, z9, z2_5_0, z2_10_0, z2_20_0, z2_50_0, z2_100_0, t;
  x25519_x86_64_square(&z2, x);              // 2
  fe25519_square_times(&t, &z2, 2);          // 8
  x25519_x86_64_mul(&z9, &t, x);             // 9
  x25519_x86_64_mul(x11, &z9, &z2);          // 11
  x25519_x86_64_square(&t, x11);             // 22
  x25519_x86_64_mul(&z2_5_0, &t, &z9);       // 2^5 - 1
  fe25519_square_times(&t, &z2_5_0, 5);
  x25519_x86_64_mul(&z2_10_0, &t, &z2_5_0);  // 2^10 - 1
  fe25519_square_times(&t, &z2_10_0, 10);
  x25519_x86_64_mul(&z2_20_0, &t, &z2_10_0);  // 2^20 - 1
  fe25519_square_times(&t, &z2_20_0, 20);
  x25519_x86_64_mul(&t, &t, &z2_20_0);  // 2^40 - 1
  fe25519_square_times(&t, &t, 10);
  x25519_x86_64_mul(&z2_50_0, &t, &z2_10_0);  // 2^50 - 1
  fe25519_square_times(&t, &z2_50_0, 50);
  x25519_x86_64_mul(&z2_100_0, &t, &z2_50_0);  // 2^100 - 1
  fe25519_square_times(&t, &z2_100_0, 100);
  x25519_x86_64_mul(&t, &t, &z2_100_0);  // 2^200 - 1
  fe25519_square_times(&t, &t, 50);
  x25519_x86_64_mul(r, &t, &z2_50_0);  // 2^250 - 1
}

void fe25519_invert(fe25519* r, const fe25519* x) {
  fe25519 t, z11;
  fe25519_pow_2_250_minus_1(&t, &z11, x);
  fe25519_square_times(&t, &t, 5);  // 2^255 - 32
  x25519_x86_64_mul(r, &t, &z11);   // 2^255 - 21
}

}  // namespace crypto_internal

extern "C" {

void x25519_x86_64(uint8_t out[32], const uint8_t scalar[32], const uint8_t point[32]) {
  using namespace crypto_internal;
  uint8_t e[32];
  memcpy(e, scalar, 32);
  e[0] &= 248;
  e[31] &= 127;
  e[31] |= 64;
  fe25519 t, z;
  fe25519_unpack(&t, point);
  mladder(&t, &z, e);
  fe25519_invert(&z, &z);
  x25519_x86_64_mul(&t, &t, &z);
  fe25519_pack(out, &t);
  TESSEL_cleanse(e, sizeof(e));
}

}  // extern "C"
