// ShiftMix: folds the high bits of a word into its low bits, the finishing
// step the 64-bit multiplicative hashes share.
#ifndef UTIL_HASH_SHIFT_MIX_H_
#define UTIL_HASH_SHIFT_MIX_H_

#include "base/integral_types.h"

namespace util_hash {

// The multiplier the 64-bit multiplicative hashes share.
inline constexpr uint64 kMul = 0xC6A4A7935BD1E995ull;

inline constexpr uint64 ShiftMix(uint64 v) { return v ^ (v >> 47); }

}  // namespace util_hash

#endif  // UTIL_HASH_SHIFT_MIX_H_
