// Fixed-width integers at unaligned addresses, in little-endian and
// big-endian byte order. The host is little-endian: the LittleEndian
// conversions are the identity and the BigEndian ones swap bytes. A load
// reads the bytes at any alignment and converts them to host order; a store
// converts and writes. Pure functions on the caller's memory.
//
//   LittleEndian::Store32(buf, n);
//   uint64 v = BigEndian::Load64(buf + 4);
#ifndef UTIL_CODING_ENDIAN_H_
#define UTIL_CODING_ENDIAN_H_

#include <string.h>

#include "base/byte_order.h"
#include "base/int128.h"
#include "base/integral_types.h"

class LittleEndian {
 public:
  LittleEndian() = delete;

  static uint16 FromHost16(uint16 x) { return x; }
  static uint16 ToHost16(uint16 x) { return x; }
  static uint32 FromHost32(uint32 x) { return x; }
  static uint32 ToHost32(uint32 x) { return x; }
  static uint64 FromHost64(uint64 x) { return x; }
  static uint64 ToHost64(uint64 x) { return x; }

  static constexpr bool IsLittleEndian() { return true; }

  static uint32 Load32(const void* p) {
    uint32 v;
    memcpy(&v, p, sizeof v);
    return ToHost32(v);
  }
  static uint64 Load64(const void* p) {
    uint64 v;
    memcpy(&v, p, sizeof v);
    return ToHost64(v);
  }
  // The low 64 bits at p, the high 64 bits at p + 8, each little-endian.
  static uint128 Load128(const void* p) {
    const char* c = static_cast<const char*>(p);
    return uint128(Load64(c + 8), Load64(c));
  }

  static void Store16(void* p, uint16 v) {
    v = FromHost16(v);
    memcpy(p, &v, sizeof v);
  }
  static void Store32(void* p, uint32 v) {
    v = FromHost32(v);
    memcpy(p, &v, sizeof v);
  }
  static void Store64(void* p, uint64 v) {
    v = FromHost64(v);
    memcpy(p, &v, sizeof v);
  }
  static void Store128(void* p, const uint128& v) {
    char* c = static_cast<char*>(p);
    Store64(c, Uint128Low64(v));
    Store64(c + 8, Uint128High64(v));
  }
};

class BigEndian {
 public:
  BigEndian() = delete;

  static uint32 FromHost32(uint32 x) { return tbswap_32(x); }
  static uint64 FromHost64(uint64 x) { return tbswap_64(x); }
  static uint16 ToHost16(uint16 x) { return tbswap_16(x); }
  static uint32 ToHost32(uint32 x) { return tbswap_32(x); }
  static uint64 ToHost64(uint64 x) { return tbswap_64(x); }

  static uint16 Load16(const void* p) {
    uint16 v;
    memcpy(&v, p, sizeof v);
    return ToHost16(v);
  }
  static uint32 Load32(const void* p) {
    uint32 v;
    memcpy(&v, p, sizeof v);
    return ToHost32(v);
  }
  static uint64 Load64(const void* p) {
    uint64 v;
    memcpy(&v, p, sizeof v);
    return ToHost64(v);
  }

  static void Store32(void* p, uint32 v) {
    v = FromHost32(v);
    memcpy(p, &v, sizeof v);
  }
  static void Store64(void* p, uint64 v) {
    v = FromHost64(v);
    memcpy(p, &v, sizeof v);
  }
};

#endif  // UTIL_CODING_ENDIAN_H_
