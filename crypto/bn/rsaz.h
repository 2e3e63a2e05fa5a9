// Modular exponentiation for 512-bit moduli: Montgomery arithmetic on
// eight words, a fixed 4-bit window over all 512 exponent bits and a
// 16-entry table of powers read in constant time at the granularity of
// 64-byte lines. Only the base 64-bit instruction set is used. Stateless
// and reentrant.
//
// m is odd and exactly 512 bits; k0 = -m^-1 mod 2^64; RR = 2^1024 mod m.
// Kernel values stay below 2^512 and congruent to the exact result, not
// necessarily below m.
#ifndef CRYPTO_BN_RSAZ_H_
#define CRYPTO_BN_RSAZ_H_

#include "crypto/bn/bn.h"

extern "C" {

// result = base^exponent mod m, below m (0 for a base equal to m). result
// may share storage with any input.
void RSAZ_512_mod_exp(BN_ULONG result[8], const BN_ULONG base[8], const BN_ULONG exponent[8],
                      const BN_ULONG m[8], BN_ULONG k0, const BN_ULONG RR[8]);

// The 1024-bit vector variant is not offered: always 0.
int rsaz_avx2_eligible(void);

// The kernels. Tables are 1024 bytes, 64-byte aligned, and followed by 128
// readable bytes; power is 0 to 15.
void rsaz_512_sqr(BN_ULONG out[8], const BN_ULONG a[8], const BN_ULONG m[8], BN_ULONG k0,
                  int times);
void rsaz_512_mul(BN_ULONG out[8], const BN_ULONG a[8], const BN_ULONG b[8], const BN_ULONG m[8],
                  BN_ULONG k0);
void rsaz_512_mul_gather4(BN_ULONG out[8], const BN_ULONG a[8], const void* table,
                          const BN_ULONG m[8], BN_ULONG k0, int power);
// out = out * a R^-1, also stored as table[power].
void rsaz_512_mul_scatter4(BN_ULONG out[8], const BN_ULONG a[8], const BN_ULONG m[8],
                           BN_ULONG k0, void* table, int power);
// out = a R^-1 mod m, at most m.
void rsaz_512_mul_by_one(BN_ULONG out[8], const BN_ULONG a[8], const BN_ULONG m[8],
                         BN_ULONG k0);
void rsaz_512_scatter4(void* table, const BN_ULONG a[8], int power);
void rsaz_512_gather4(BN_ULONG out[8], const void* table, int power);

}  // extern "C"

#endif  // CRYPTO_BN_RSAZ_H_
