// Arithmetic modulo 2^127 - 1 on 128-bit values held partially reduced, the
// polynomial layer shared by VMAC and AES-128-VCM, and the NH product of a
// message word pair. Keys are masked with 0x1fffffff1fffffff in each 64-bit
// word, which keeps every sum below 2^128 for operands that were folded.
#ifndef CRYPTO_VMAC_POLY127_H_
#define CRYPTO_VMAC_POLY127_H_

#include <stdint.h>

namespace crypto_internal {

using u128 = unsigned __int128;

constexpr uint64_t kPolyKeyMask = 0x1fffffff1fffffffull;
constexpr u128 kMask127 = (u128{1} << 127) - 1;

inline uint64_t Lo(u128 v) { return static_cast<uint64_t>(v); }
inline uint64_t Hi(u128 v) { return static_cast<uint64_t>(v >> 64); }
inline u128 Make128(uint64_t hi, uint64_t lo) { return (u128{hi} << 64) | lo; }

// Bit 127 cleared and added back at bit 0: congruent modulo 2^127 - 1, not
// fully reduced. Results that callers store depend on exactly this step.
inline u128 Fold(u128 t) { return (t & kMask127) + (t >> 127); }

inline u128 AddFold(u128 a, u128 b) { return Fold(a + b); }

// a * k modulo 2^127 - 1, partially reduced: the a_hi * k_hi term lands at
// 2^128 = 2 and the middle terms split at bit 63 of their sum.
inline u128 MultiplyFold(u128 a, u128 k) {
  const uint64_t a_lo = Lo(a), a_hi = Hi(a), k_lo = Lo(k), k_hi = Hi(k);
  const u128 mid = u128{a_lo} * k_hi + u128{a_hi} * k_lo;
  const u128 low = u128{a_lo} * k_lo + u128{a_hi} * (k_hi << 1);
  const u128 t = low + static_cast<uint64_t>(mid >> 63) +
                 (static_cast<u128>(static_cast<uint64_t>(mid) & ~(uint64_t{1} << 63)) << 64);
  return Fold(t);
}

// Fully reduced below 2^127 - 1.
inline u128 Reduce127(u128 v) {
  v = Fold(v);
  v = Fold(v);
  return v >= kMask127 ? v - kMask127 : v;
}

// One NH term: (k0 + m0) * (k1 + m1), each sum modulo 2^64.
inline u128 NhProduct(uint64_t m0, uint64_t m1, uint64_t k0, uint64_t k1) {
  return u128{m0 + k0} * (m1 + k1);
}

// The NH value of a chunk: the high word keeps 62 bits.
inline u128 NhMask(u128 sum) { return sum & ((u128{0x3fffffffffffffffull} << 64) | ~uint64_t{0}); }

}  // namespace crypto_internal

#endif  // CRYPTO_VMAC_POLY127_H_
