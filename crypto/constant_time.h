// Branch-free comparisons and selections on 32-bit words, for code whose
// timing must not depend on secret values (padding checks of decryption).
// A mask is all ones for true and all zeros for false.
//
//   uint32_t is_zero = constant_time_is_zero(byte);
//   index = constant_time_select(looking & is_zero, i, index);
//
// Pure functions; safe from any thread.
#ifndef CRYPTO_CONSTANT_TIME_H_
#define CRYPTO_CONSTANT_TIME_H_

#include <stdint.h>

// The top bit of a copied into every bit.
inline uint32_t constant_time_msb(uint32_t a) { return 0u - (a >> 31); }

// a < b.
inline uint32_t constant_time_lt(uint32_t a, uint32_t b) {
  return constant_time_msb(a ^ ((a ^ b) | ((a - b) ^ a)));
}

// a >= b.
inline uint32_t constant_time_ge(uint32_t a, uint32_t b) { return ~constant_time_lt(a, b); }

// a == 0.
inline uint32_t constant_time_is_zero(uint32_t a) { return constant_time_msb(~a & (a - 1)); }

// a == b.
inline uint32_t constant_time_eq(uint32_t a, uint32_t b) { return constant_time_is_zero(a ^ b); }

// a where mask is all ones, b where it is all zeros.
inline uint32_t constant_time_select(uint32_t mask, uint32_t a, uint32_t b) {
  return (mask & a) | (~mask & b);
}

// The same with the result's low 8 bits, or taking and giving ints.
inline uint8_t constant_time_ge_8(uint32_t a, uint32_t b) {
  return static_cast<uint8_t>(constant_time_ge(a, b));
}
inline uint8_t constant_time_eq_8(uint32_t a, uint32_t b) {
  return static_cast<uint8_t>(constant_time_eq(a, b));
}
inline uint32_t constant_time_eq_int(int a, int b) {
  return constant_time_eq(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}
inline uint8_t constant_time_select_8(uint8_t mask, uint8_t a, uint8_t b) {
  return static_cast<uint8_t>(constant_time_select(mask, a, b));
}
inline int constant_time_select_int(uint32_t mask, int a, int b) {
  return static_cast<int>(
      constant_time_select(mask, static_cast<uint32_t>(a), static_cast<uint32_t>(b)));
}

#endif  // CRYPTO_CONSTANT_TIME_H_
