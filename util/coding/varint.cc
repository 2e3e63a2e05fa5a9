#include "util/coding/varint.h"

#include <assert.h>

// clang-format off
const uint8 Varint::kLengthBytesRequired[65] = {
  1,                          // width 0
  1, 1, 1, 1, 1, 1, 1,        // 1-7
  2, 2, 2, 2, 2, 2, 2,        // 8-14
  3, 3, 3, 3, 3, 3, 3,        // 15-21
  4, 4, 4, 4, 4, 4, 4,        // 22-28
  5, 5, 5, 5, 5, 5, 5,        // 29-35
  6, 6, 6, 6, 6, 6, 6,        // 36-42
  7, 7, 7, 7, 7, 7, 7,        // 43-49
  8, 8, 8, 8, 8, 8, 8,        // 50-56
  9, 9, 9, 9, 9, 9, 9,        // 57-63
  10,                         // 64
};
// clang-format on

int Varint::Length32NonInline(uint32 v) { return FastLength32(v); }

char* Varint::Encode32(char* ptr, uint32 v) { return Encode32Inline(ptr, v); }

char* Varint::Encode64(char* sptr, uint64 v) {
  if (v < (1u << 28)) return Encode32(sptr, static_cast<uint32>(v));
  uint8* ptr = reinterpret_cast<uint8*>(sptr);
  static constexpr uint32 B = 128;
  // Bits 0-27 as four continuation bytes.
  uint32 v32 = static_cast<uint32>(v);
  *(ptr++) = static_cast<uint8>(v32 | B);
  *(ptr++) = static_cast<uint8>((v32 >> 7) | B);
  *(ptr++) = static_cast<uint8>((v32 >> 14) | B);
  *(ptr++) = static_cast<uint8>((v32 >> 21) | B);
  if (v < (uint64{1} << 35)) {
    *(ptr++) = static_cast<uint8>(v >> 28);
    return reinterpret_cast<char*>(ptr);
  }
  *(ptr++) = static_cast<uint8>((v >> 28) | B);
  return Encode32(reinterpret_cast<char*>(ptr), static_cast<uint32>(v >> 35));
}

void Varint::Append32Slow(std::string* s, uint32 value) {
  char buf[kMax32];
  const char* end = Encode32(buf, value);
  s->append(buf, end - buf);
}

void Varint::Append64Slow(std::string* s, uint64 value) {
  char buf[kMax64];
  const char* end = Encode64(buf, value);
  s->append(buf, end - buf);
}

inline const char* Varint::Parse32FallbackInline(const char* p,
                                                 uint32* OUTPUT) {
  const uint8* ptr = reinterpret_cast<const uint8*>(p);
  uint32 byte = *(ptr++);
  assert(byte >= 128);
  uint32 result = byte - 0x80;
  byte = *(ptr++);
  result += byte << 7;
  if (byte < 128) goto done;
  result -= 0x80 << 7;
  byte = *(ptr++);
  result += byte << 14;
  if (byte < 128) goto done;
  result -= 0x80 << 14;
  byte = *(ptr++);
  result += byte << 21;
  if (byte < 128) goto done;
  result -= 0x80 << 21;
  // The 5th byte carries bits 28-31 and must end the varint.
  byte = *(ptr++);
  if (byte > 15) return nullptr;
  result += byte << 28;
done:
  *OUTPUT = result;
  return reinterpret_cast<const char*>(ptr);
}

const char* Varint::Parse32Fallback(const char* ptr, uint32* OUTPUT) {
  assert(*ptr >= 128);
  return Parse32FallbackInline(ptr, OUTPUT);
}

// Three partial sums (bytes 0-3, 4-7, 8-9) keep the dependency chains short.
const char* Varint::Parse64Fallback(const char* p, uint64* OUTPUT) {
  assert(*p >= 128);
  const uint8* ptr = reinterpret_cast<const uint8*>(p);
  uint32 byte, part0, part1 = 0, part2 = 0;
  byte = *(ptr++);
  part0 = byte - 0x80;
  byte = *(ptr++);
  part0 += byte << 7;
  if (byte < 128) goto done;
  part0 -= 0x80 << 7;
  byte = *(ptr++);
  part0 += byte << 14;
  if (byte < 128) goto done;
  part0 -= 0x80 << 14;
  byte = *(ptr++);
  part0 += byte << 21;
  if (byte < 128) goto done;
  part0 -= 0x80 << 21;

  byte = *(ptr++);
  part1 = byte;
  if (byte < 128) goto done;
  part1 -= 0x80;
  byte = *(ptr++);
  part1 += byte << 7;
  if (byte < 128) goto done;
  part1 -= 0x80 << 7;
  byte = *(ptr++);
  part1 += byte << 14;
  if (byte < 128) goto done;
  part1 -= 0x80 << 14;
  byte = *(ptr++);
  part1 += byte << 21;
  if (byte < 128) goto done;
  part1 -= 0x80 << 21;

  byte = *(ptr++);
  part2 = byte;
  if (byte < 128) goto done;
  part2 -= 0x80;
  // The 10th byte carries bit 63 alone.
  byte = *(ptr++);
  if (byte > 1) return nullptr;
  part2 += byte << 7;
done:
  *OUTPUT = static_cast<uint64>(part0) | (static_cast<uint64>(part1) << 28) |
            (static_cast<uint64>(part2) << 56);
  return reinterpret_cast<const char*>(ptr);
}

const char* Varint::Parse32WithLimit(const char* p, const char* l,
                                     uint32* OUTPUT) {
  if (l - p >= kMax32) return Parse32(p, OUTPUT);
  if (p >= l) return nullptr;
  const uint8* ptr = reinterpret_cast<const uint8*>(p);
  const uint8* limit = reinterpret_cast<const uint8*>(l);
  uint32 b = *(ptr++);
  uint32 result = b & 127;
  if (b < 128) goto done;
  for (int shift = 7; shift < 28; shift += 7) {
    if (ptr >= limit) return nullptr;
    b = *(ptr++);
    result |= (b & 127) << shift;
    if (b < 128) goto done;
  }
  if (ptr >= limit) return nullptr;
  b = *(ptr++);
  if (b > 15) return nullptr;
  result |= b << 28;
done:
  *OUTPUT = result;
  return reinterpret_cast<const char*>(ptr);
}

const char* Varint::Parse64WithLimit(const char* p, const char* l,
                                     uint64* OUTPUT) {
  if (l - p >= kMax64) return Parse64WithTenBytes(p, OUTPUT);
  if (p >= l) return nullptr;
  const uint8* ptr = reinterpret_cast<const uint8*>(p);
  const uint8* limit = reinterpret_cast<const uint8*>(l);
  uint64 b = *(ptr++);
  uint64 result = b & 127;
  if (b < 128) goto done;
  for (int shift = 7; shift < 63; shift += 7) {
    if (ptr >= limit) return nullptr;
    b = *(ptr++);
    result |= (b & 127) << shift;
    if (b < 128) goto done;
  }
  if (ptr >= limit) return nullptr;
  b = *(ptr++);
  if (b > 1) return nullptr;
  result |= b << 63;
done:
  *OUTPUT = result;
  return reinterpret_cast<const char*>(ptr);
}

namespace {

// A varint ends at the first byte with its top bit clear; walking back from
// that byte, its start is just after the previous such byte (or at base).
inline const char* SkipBackward(const char* p, const char* base,
                                int max_bytes) {
  assert(p >= base);
  if (p == base || (p[-1] & 0x80) != 0) return nullptr;
  --p;
  for (int i = 0; i < max_bytes; ++i) {
    if (p == base) return p;
    if ((p[-1] & 0x80) == 0) return p;
    --p;
  }
  return nullptr;
}

}  // namespace

const char* Varint::Skip32BackwardSlow(const char* ptr, const char* base) {
  return SkipBackward(ptr, base, kMax32);
}

const char* Varint::Skip64BackwardSlow(const char* ptr, const char* base) {
  return SkipBackward(ptr, base, kMax64);
}

const char* Varint::Parse32BackwardSlow(const char* ptr, const char* base,
                                        uint32* OUTPUT) {
  const char* start = Skip32BackwardSlow(ptr, base);
  if (start == nullptr || Parse32(start, OUTPUT) == nullptr) return nullptr;
  return start;
}

const char* Varint::Parse64BackwardSlow(const char* ptr, const char* base,
                                        uint64* OUTPUT) {
  const char* start = Skip64BackwardSlow(ptr, base);
  if (start == nullptr || Parse64(start, OUTPUT) == nullptr) return nullptr;
  return start;
}

void Varint::EncodeTwo32Values(std::string* s, uint32 a, uint32 b) {
  uint64 v = 0;
  int shift = 0;
  while (a != 0 || b != 0) {
    v |= static_cast<uint64>(((b & 0xF) << 4) | (a & 0xF)) << shift;
    a >>= 4;
    b >>= 4;
    shift += 8;
  }
  Append64(s, v);
}

const char* Varint::DecodeTwo32ValuesSlow(const char* ptr, uint32* a,
                                          uint32* b) {
  uint64 v = 0;
  const char* result = Parse64Fallback(ptr, &v);
  *a = 0;
  *b = 0;
  if (result == nullptr) return nullptr;
  for (int shift = 0; v != 0; shift += 4, v >>= 8) {
    *a |= static_cast<uint32>(v & 0xF) << shift;
    *b |= static_cast<uint32>((v >> 4) & 0xF) << shift;
  }
  return result;
}
