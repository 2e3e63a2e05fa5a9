#include "util/hash/string_hash.h"

#include <string.h>

namespace {

// The little-endian word at p with each of its lower three bytes taken as
// a signed byte, modulo 2^32.
inline uint32 SignedByteWordAt(const char* p) {
  uint32 w;
  memcpy(&w, p, sizeof w);
  return w - ((w << 1) & 0x01010100);
}

inline void Mix(uint32& a, uint32& b, uint32& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

inline uint32 Byte(const char* p, int i) {
  return static_cast<uint8>(p[i]);
}

}  // namespace

uint32 Hash32StringWithSeed(const char* s, size_t len, uint32 seed) {
  uint32 a = 0x9e3779b9;
  uint32 b = 0x9e3779b9;
  uint32 c = seed;
  size_t left = len;
  for (; left >= 12; left -= 12, s += 12) {
    a += SignedByteWordAt(s);
    b += SignedByteWordAt(s + 4);
    c += SignedByteWordAt(s + 8);
    Mix(a, b, c);
  }
  c += static_cast<uint32>(len);
  // Whole 4-byte words of the tail use the signed-byte load, partial ones
  // unsigned bytes; the low byte of c is left to the length.
  switch (left) {
    case 11:
      c += Byte(s, 10) << 24;
      [[fallthrough]];
    case 10:
      c += Byte(s, 9) << 16;
      [[fallthrough]];
    case 9:
      c += Byte(s, 8) << 8;
      [[fallthrough]];
    case 8:
      b += SignedByteWordAt(s + 4);
      a += SignedByteWordAt(s);
      break;
    case 7:
      b += Byte(s, 6) << 16;
      [[fallthrough]];
    case 6:
      b += Byte(s, 5) << 8;
      [[fallthrough]];
    case 5:
      b += Byte(s, 4);
      [[fallthrough]];
    case 4:
      a += SignedByteWordAt(s);
      break;
    case 3:
      a += Byte(s, 2) << 16;
      [[fallthrough]];
    case 2:
      a += Byte(s, 1) << 8;
      [[fallthrough]];
    case 1:
      a += Byte(s, 0);
      break;
    case 0:
      break;
  }
  Mix(a, b, c);
  return c;
}
