// Order-preserving keys: numbers written as fixed-length strings whose
// plain byte order (unsigned bytes, first to last) is the numbers' order, so
// that anything sorting keys by their bytes sorts them numerically. The
// layouts are a storage format and never change. Pure functions.
//
//   std::string k = Uint128ToKey(id);   // 16 bytes, big-endian
#ifndef STRINGS_ORDERED_KEYS_H_
#define STRINGS_ORDERED_KEYS_H_

#include <string>

#include "base/int128.h"

// Replaces *key with the 16 bytes of u128: the high 64 bits, then the low
// 64 bits, each big-endian.
void KeyFromUint128(uint128 u128, std::string* key);
// The same key as a new string.
std::string Uint128ToKey(uint128 u128);

#endif  // STRINGS_ORDERED_KEYS_H_
