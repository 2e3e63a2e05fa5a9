// The x86-64 word kernels. Addition and subtraction keep the carry in the
// flags across a four-word loop (LEA and JRCXZ leave the flags alone);
// division is one DIV. With BMI2 and ADX, the multiply loops run MULX with
// two independent carry chains (ADCX through CF for the product words, ADOX
// through OF for the accumulator), four words per iteration; otherwise the
// portable loops run.
#include "crypto/bn/internal.h"
#include "crypto/cpu.h"

namespace {

bool HasMulxAdx() {
  constexpr uint32_t kNeeded = kTesselCap2Bmi2 | kTesselCap2Adx;
  return (TESSEL_ia32cap_P[2] & kNeeded) == kNeeded;
}

// r[0..4 * blocks) += a[0..4 * blocks) * w; the carry word out. blocks > 0.
BN_ULONG MulAddBlocksMulx(BN_ULONG* r, const BN_ULONG* a, size_t blocks, BN_ULONG w) {
  BN_ULONG carry = 0;
  BN_ULONG lo, hi, t;
  __asm__ volatile(
      "xorl %k[lo], %k[lo]\n\t"  // clears CF and OF
      "1:\n\t"
      "mulxq 0(%[a]), %[lo], %[hi]\n\t"
      "adcxq %[carry], %[lo]\n\t"
      "adoxq 0(%[r]), %[lo]\n\t"
      "movq %[lo], 0(%[r])\n\t"
      "mulxq 8(%[a]), %[lo], %[carry]\n\t"
      "adcxq %[hi], %[lo]\n\t"
      "adoxq 8(%[r]), %[lo]\n\t"
      "movq %[lo], 8(%[r])\n\t"
      "mulxq 16(%[a]), %[lo], %[hi]\n\t"
      "adcxq %[carry], %[lo]\n\t"
      "adoxq 16(%[r]), %[lo]\n\t"
      "movq %[lo], 16(%[r])\n\t"
      "mulxq 24(%[a]), %[lo], %[carry]\n\t"
      "adcxq %[hi], %[lo]\n\t"
      "adoxq 24(%[r]), %[lo]\n\t"
      "movq %[lo], 24(%[r])\n\t"
      "leaq 32(%[a]), %[a]\n\t"
      "leaq 32(%[r]), %[r]\n\t"
      "leaq -1(%[n]), %[n]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      // The last high word takes both pending carries; the sum fits.
      "movl $0, %k[t]\n\t"
      "adcxq %[t], %[carry]\n\t"
      "adoxq %[t], %[carry]\n\t"
      : [carry] "+&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi), [t] "=&r"(t), [a] "+&r"(a),
        [r] "+&r"(r), [n] "+&c"(blocks)
      : "d"(w)
      : "cc", "memory");
  return carry;
}

// r[0..4 * blocks) = a[0..4 * blocks) * w; the carry word out. blocks > 0.
BN_ULONG MulBlocksMulx(BN_ULONG* r, const BN_ULONG* a, size_t blocks, BN_ULONG w) {
  BN_ULONG carry = 0;
  BN_ULONG lo, hi;
  __asm__ volatile(
      "xorl %k[lo], %k[lo]\n\t"  // clears CF
      "1:\n\t"
      "mulxq 0(%[a]), %[lo], %[hi]\n\t"
      "adcxq %[carry], %[lo]\n\t"
      "movq %[lo], 0(%[r])\n\t"
      "mulxq 8(%[a]), %[lo], %[carry]\n\t"
      "adcxq %[hi], %[lo]\n\t"
      "movq %[lo], 8(%[r])\n\t"
      "mulxq 16(%[a]), %[lo], %[hi]\n\t"
      "adcxq %[carry], %[lo]\n\t"
      "movq %[lo], 16(%[r])\n\t"
      "mulxq 24(%[a]), %[lo], %[carry]\n\t"
      "adcxq %[hi], %[lo]\n\t"
      "movq %[lo], 24(%[r])\n\t"
      "leaq 32(%[a]), %[a]\n\t"
      "leaq 32(%[r]), %[r]\n\t"
      "leaq -1(%[n]), %[n]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "movl $0, %k[lo]\n\t"
      "adcxq %[lo], %[carry]\n\t"
      : [carry] "+&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi), [a] "+&r"(a), [r] "+&r"(r),
        [n] "+&c"(blocks)
      : "d"(w)
      : "cc", "memory");
  return carry;
}

// r = a op b over four-word blocks (op is ADC or SBB), with the carry or
// borrow in and out. blocks > 0.
#define BN_ADD_SUB_BLOCKS(name, op)                                                     \
  BN_ULONG name(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, size_t blocks,       \
                BN_ULONG carry) {                                                       \
    BN_ULONG t;                                                                         \
    __asm__ volatile(                                                                   \
        "negq %[carry]\n\t" /* CF = carry */                                            \
        "1:\n\t"                                                                        \
        "movq 0(%[a]), %[t]\n\t" op                                                     \
        " 0(%[b]), %[t]\n\t"                                                            \
        "movq %[t], 0(%[r])\n\t"                                                        \
        "movq 8(%[a]), %[t]\n\t" op                                                     \
        " 8(%[b]), %[t]\n\t"                                                            \
        "movq %[t], 8(%[r])\n\t"                                                        \
        "movq 16(%[a]), %[t]\n\t" op                                                    \
        " 16(%[b]), %[t]\n\t"                                                           \
        "movq %[t], 16(%[r])\n\t"                                                       \
        "movq 24(%[a]), %[t]\n\t" op                                                    \
        " 24(%[b]), %[t]\n\t"                                                           \
        "movq %[t], 24(%[r])\n\t"                                                       \
        "leaq 32(%[a]), %[a]\n\t"                                                       \
        "leaq 32(%[b]), %[b]\n\t"                                                       \
        "leaq 32(%[r]), %[r]\n\t"                                                       \
        "leaq -1(%[n]), %[n]\n\t"                                                       \
        "jrcxz 2f\n\t"                                                                  \
        "jmp 1b\n\t"                                                                    \
        "2:\n\t"                                                                        \
        "sbbq %[carry], %[carry]\n\t"                                                   \
        "negq %[carry]\n\t"                                                             \
        : [carry] "+&r"(carry), [t] "=&r"(t), [a] "+&r"(a), [b] "+&r"(b), [r] "+&r"(r), \
          [n] "+&c"(blocks)                                                             \
        :                                                                               \
        : "cc", "memory");                                                              \
    return carry;                                                                       \
  }

BN_ADD_SUB_BLOCKS(AddBlocks, "adcq")
BN_ADD_SUB_BLOCKS(SubBlocks, "sbbq")

#undef BN_ADD_SUB_BLOCKS

typedef BN_ULONG (*MulKernel)(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w);

// Runs the portable kernel over the one to three words after the blocks
// (none when n is a multiple of 4) and ripples the blocks' carry into them;
// the carry word out, which fits: the whole result has n + 1 words.
BN_ULONG FinishTail(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w, BN_ULONG carry,
                    MulKernel portable) {
  const int done = n / 4 * 4;
  if (done == n) return carry;
  BN_ULONG* rest = r + done;
  const int left = n - done;
  const BN_ULONG c = portable(rest, a + done, left, w);
  for (int i = 0; i < left && carry != 0; i++) {
    rest[i] += carry;
    carry = rest[i] < carry;
  }
  return c + carry;
}

}  // namespace

extern "C" {

BN_ULONG bn_add_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n) {
  if (n <= 0) return 0;
  BN_ULONG carry = 0;
  const size_t blocks = static_cast<size_t>(n) / 4;
  if (blocks > 0) carry = AddBlocks(r, a, b, blocks, 0);
  for (int i = static_cast<int>(blocks * 4); i < n; i++) {
    const BN_ULONG t = a[i] + carry;
    carry = t < carry;
    const BN_ULONG s = t + b[i];
    carry += s < t;
    r[i] = s;
  }
  return carry;
}

BN_ULONG bn_sub_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n) {
  if (n <= 0) return 0;
  BN_ULONG borrow = 0;
  const size_t blocks = static_cast<size_t>(n) / 4;
  if (blocks > 0) borrow = SubBlocks(r, a, b, blocks, 0);
  for (int i = static_cast<int>(blocks * 4); i < n; i++) {
    const BN_ULONG t1 = a[i];
    const BN_ULONG t2 = b[i];
    r[i] = t1 - t2 - borrow;
    if (t1 != t2) borrow = t1 < t2;
  }
  return borrow;
}

BN_ULONG bn_mul_add_words(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w) {
  if (n <= 0) return 0;
  if (!HasMulxAdx() || n < 4) return crypto_internal::bn_mul_add_words_portable(r, a, n, w);
  const size_t blocks = static_cast<size_t>(n) / 4;
  return FinishTail(r, a, n, w, MulAddBlocksMulx(r, a, blocks, w),
                    crypto_internal::bn_mul_add_words_portable);
}

BN_ULONG bn_mul_words(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w) {
  if (n <= 0) return 0;
  if (!HasMulxAdx() || n < 4) return crypto_internal::bn_mul_words_portable(r, a, n, w);
  const size_t blocks = static_cast<size_t>(n) / 4;
  return FinishTail(r, a, n, w, MulBlocksMulx(r, a, blocks, w),
                    crypto_internal::bn_mul_words_portable);
}

BN_ULONG bn_div_words(BN_ULONG h, BN_ULONG l, BN_ULONG d) {
  BN_ULONG quotient, remainder;
  __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(l), "d"(h), "rm"(d) : "cc");
  return quotient;
}

}  // extern "C"
