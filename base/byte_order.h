// Byte-order helpers: reversing the bytes of a 16-, 32- or 64-bit value, and
// host to network (big-endian) order. The host is little-endian, so the
// network-order conversions are byte swaps. Pure functions.
#ifndef BASE_BYTE_ORDER_H_
#define BASE_BYTE_ORDER_H_

#include "base/integral_types.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the byte-order helpers assume a little-endian host");

inline constexpr uint16 tbswap_16(uint16 x) { return __builtin_bswap16(x); }
inline constexpr uint32 tbswap_32(uint32 x) { return __builtin_bswap32(x); }
inline constexpr uint64 tbswap_64(uint64 x) { return __builtin_bswap64(x); }

inline constexpr uint16 thtons(uint16 x) { return tbswap_16(x); }
inline constexpr uint32 thtonl(uint32 x) { return tbswap_32(x); }

#endif  // BASE_BYTE_ORDER_H_
