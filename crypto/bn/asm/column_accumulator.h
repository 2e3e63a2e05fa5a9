// The three-word column accumulator of the product-scanning (Comba-style)
// kernels: MUL, then ADD and ADC into the three words, so that the carries
// stay in the flags. Base instruction set only. Internal to the kernels.
#ifndef CRYPTO_BN_ASM_COLUMN_ACCUMULATOR_H_
#define CRYPTO_BN_ASM_COLUMN_ACCUMULATOR_H_

#include "crypto/bn/bn.h"

namespace crypto_internal {

struct ColumnAccumulator {
  BN_ULONG c0 = 0, c1 = 0, c2 = 0;

  // += a b: MUL, then ADD, ADC, ADC into the three words.
  __attribute__((always_inline)) void MulAdd(BN_ULONG a, BN_ULONG b) {
    BN_ULONG hi;
    __asm__("mulq %[b]\n\t"
            "addq %%rax, %[c0]\n\t"
            "adcq %%rdx, %[c1]\n\t"
            "adcq $0, %[c2]"
            : [c0] "+&r"(c0), [c1] "+&r"(c1), [c2] "+&r"(c2), "+&a"(a), "=&d"(hi)
            : [b] "rm"(b)
            : "cc");
  }
  // += 2 a b, the cross products of a square.
  __attribute__((always_inline)) void MulAdd2x(BN_ULONG a, BN_ULONG b) {
    BN_ULONG hi;
    __asm__("mulq %[b]\n\t"
            "addq %%rax, %%rax\n\t"
            "adcq %%rdx, %%rdx\n\t"
            "adcq $0, %[c2]\n\t"
            "addq %%rax, %[c0]\n\t"
            "adcq %%rdx, %[c1]\n\t"
            "adcq $0, %[c2]"
            : [c0] "+&r"(c0), [c1] "+&r"(c1), [c2] "+&r"(c2), "+&a"(a), "=&d"(hi)
            : [b] "rm"(b)
            : "cc");
  }
  __attribute__((always_inline)) BN_ULONG Shift() {
    const BN_ULONG out = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
    return out;
  }
};

}  // namespace crypto_internal

#endif  // CRYPTO_BN_ASM_COLUMN_ACCUMULATOR_H_
