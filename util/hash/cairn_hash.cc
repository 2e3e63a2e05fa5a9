#include "util/hash/cairn_hash.h"

#include <utility>

#include "util/coding/endian.h"
#include "util/hash/shift_mix.h"

namespace util_hash {
namespace {

const uint64 kC0 = 0xa5b85c5e198ed849ull;
const uint64 kC1 = 0x8d58ac26afe12e47ull;
const uint64 kC2 = 0xc47b6e9e3a970ed3ull;
const uint64 kC3 = 0xc70f6907e782aa0bull;

inline uint64 W64(const char* p) { return LittleEndian::Load64(p); }
inline uint64 W32(const char* p) { return LittleEndian::Load32(p); }

inline uint64 Ror(uint64 v, int s) {
  return s == 0 ? v : (v >> s) | (v << (64 - s));
}

inline uint64 Fold(uint64 u, uint64 v) {
  uint64 a = (v ^ u) * kMul;
  a ^= a >> 47;
  uint64 b = (u ^ a) * kMul;
  b ^= b >> 47;
  return b * kMul;
}

inline uint64 Byte(const char* p, size_t i) { return static_cast<uint8>(p[i]); }

uint64 HashLen0to16(const char* s, size_t len) {
  if (len > 8) {
    const uint64 a = W64(s);
    const uint64 b = W64(s + len - 8);
    return Fold(a, Ror(b + len, static_cast<int>(len))) ^ b;
  }
  if (len >= 4) {
    const uint64 a = W32(s);
    return Fold(len + (a << 3), W32(s + len - 4));
  }
  if (len > 0) {
    const uint32 y = static_cast<uint32>(Byte(s, 0) + (Byte(s, len >> 1) << 8));
    const uint32 z = static_cast<uint32>(len + (Byte(s, len - 1) << 2));
    return ShiftMix(y * kC2 ^ z * kC3) * kC2;
  }
  return kC2;
}

uint64 HashLen17to32(const char* s, size_t len) {
  const uint64 a = W64(s) * kC1;
  const uint64 b = W64(s + 8);
  const uint64 c = W64(s + len - 8) * kC2;
  const uint64 d = W64(s + len - 16) * kC0;
  return Fold(Ror(a - b, 43) + Ror(c, 30) + d,
              a + Ror(b ^ kC3, 20) - c + len);
}

uint64 HashLen33to64(const char* s, size_t len) {
  uint64 z = W64(s + 24);
  uint64 a = W64(s) + (len + W64(s + len - 16)) * kC0;
  uint64 b = Ror(a + z, 52);
  uint64 c = Ror(a, 37);
  a += W64(s + 8);
  c += Ror(a, 7);
  a += W64(s + 16);
  const uint64 p1 = a + z;
  const uint64 q1 = b + Ror(a, 31) + c;

  a = W64(s + 16) + W64(s + len - 32);
  z += W64(s + len - 8);
  b = Ror(a + z, 52);
  c = Ror(a, 37);
  a += W64(s + len - 24);
  c += Ror(a, 7);
  a += W64(s + len - 16);
  const uint64 p2 = a + z;
  const uint64 q2 = b + Ror(a, 31) + c;

  const uint64 r = ShiftMix((p1 + q2) * kC2 + (p2 + q1) * kC0);
  return ShiftMix(r * kC0 + q1) * kC2;
}

// The 32 bytes at p folded into two running words.
inline std::pair<uint64, uint64> Chunk32(const char* p, uint64 a, uint64 b) {
  const uint64 w = W64(p);
  const uint64 x = W64(p + 8);
  const uint64 y = W64(p + 16);
  const uint64 z = W64(p + 24);
  a += w;
  b = Ror(b + a + z, 51);
  const uint64 c = a;
  a += x;
  a += y;
  b += Ror(a, 23);
  return {a + z, b + c};
}

}  // namespace

uint64 CairnHash64(const char* s, size_t len) {
  if (len <= 32) {
    return len <= 16 ? HashLen0to16(s, len) : HashLen17to32(s, len);
  }
  if (len <= 64) return HashLen33to64(s, len);

  // The last 64 bytes seed the state; the loop then takes every 64-byte
  // chunk from the start, up to the one that holds the last byte's
  // predecessor.
  uint64 x = W64(s + len - 40);
  uint64 y = W64(s + len - 16) + W64(s + len - 56);
  uint64 z = Fold(W64(s + len - 48) + len, W64(s + len - 24));
  std::pair<uint64, uint64> v = Chunk32(s + len - 64, len, z);
  std::pair<uint64, uint64> w = Chunk32(s + len - 32, y + kC1, x);
  x = x * kC1 + W64(s);

  const char* const end = s + ((len - 1) & ~size_t{63});
  for (const char* p = s; p != end; p += 64) {
    x = Ror(x + y + v.first + W64(p + 8), 37) * kC1;
    y = Ror(y + v.second + W64(p + 48), 42) * kC1;
    x ^= w.second;
    y += v.first + W64(p + 40);
    z = Ror(z + w.first, 33) * kC1;
    v = Chunk32(p, v.second * kC1, x + w.first);
    w = Chunk32(p + 32, z + w.second, y + W64(p + 16));
    std::swap(z, x);
  }
  return Fold(Fold(v.first, w.first) + ShiftMix(y) * kC1 + z,
              Fold(v.second, w.second) + x);
}

uint64 CairnHash64WithSeeds(const char* s, size_t len, uint64 seed0, uint64 seed1) {
  return Fold(CairnHash64(s, len) - seed0, seed1);
}

uint64 CairnHash64WithSeed(const char* s, size_t len, uint64 seed) {
  return CairnHash64WithSeeds(s, len, kC2, seed);
}

namespace {

// Lengths below 128: the 16-byte groups.
uint128 Hash128Short(const char* s, size_t len, uint128 seed) {
  uint64 a = Uint128Low64(seed);
  uint64 b = Uint128High64(seed);
  uint64 c;
  uint64 d;
  if (len <= 16) {
    c = HashLen0to16(s, len) + b * kC1;
    d = Ror(a + (len >= 8 ? W64(s) : c), 32);
  } else {
    c = Fold(W64(s + len - 8) + kC1, a);
    d = Fold(b + len, c + W64(s + len - 16));
    a += d;
    const char* p = s;
    size_t left = len;
    do {
      c ^= ShiftMix(W64(p + 8) * kC1) * kC1;
      c *= kC1;
      d ^= c;
      a ^= ShiftMix(W64(p) * kC1) * kC1;
      a *= kC1;
      b ^= a;
      p += 16;
      left -= 16;
    } while (left > 16);
  }
  a = Fold(a, c);
  b = Fold(d, b);
  return uint128(a ^ b, Fold(b, a));
}

}  // namespace

uint128 CairnHash128WithSeed(const char* s, size_t len, uint128 seed) {
  if (len < 128) return Hash128Short(s, len, seed);

  uint64 x = Uint128Low64(seed);
  uint64 y = Uint128High64(seed);
  uint64 z = len * kC1;
  std::pair<uint64, uint64> v;
  std::pair<uint64, uint64> w;
  v.first = Ror(y ^ kC1, 49) * kC1 + W64(s);
  v.second = Ror(v.first, 42) * kC1 + W64(s + 8);
  w.first = Ror(y + z, 35) * kC1 + x;
  w.second = Ror(x + W64(s + 88), 53) * kC1;

  const char* p = s;
  size_t left = len;
  do {
    for (int half = 0; half < 2; ++half) {
      x = Ror(x + y + v.first + W64(p + 16), 37) * kC1;
      y = Ror(y + v.second + W64(p + 48), 42) * kC1;
      x ^= w.second;
      y ^= v.first;
      z = Ror(z ^ w.first, 33);
      v = Chunk32(p, v.second * kC1, x + w.first);
      w = Chunk32(p + 32, z + w.second, y);
      std::swap(z, x);
      p += 64;
    }
    left -= 128;
  } while (left >= 128);

  y += Ror(w.first, 37) * kC0 + z;
  x += Ror(v.first + z, 49) * kC0;
  const char* const end = s + len;
  for (size_t t = 32; t - 32 < left; t += 32) {
    y = Ror(y - x, 42) * kC0 + v.second;
    w.first += W64(end - t + 16);
    x = Ror(x, 49) * kC0 + w.first;
    w.first += v.first;
    v = Chunk32(end - t, v.first, v.second);
  }
  x = Fold(x, v.first);
  y = Fold(y, w.first);
  return uint128(Fold(x + v.second, w.second) + y, Fold(x + w.second, y + v.second));
}

uint128 CairnHash128(const char* s, size_t len) {
  if (len >= 16) {
    return CairnHash128WithSeed(s + 16, len - 16, uint128(W64(s) ^ kC3, W64(s + 8)));
  }
  if (len < 8) return CairnHash128WithSeed(s, len, uint128(kC0, kC1));
  const uint64 a = (len * kC0) ^ W64(s);
  const uint64 c = a * kC1 + kC2;
  const uint64 b = W64(s + len - 8) ^ kC1;
  const uint64 d = Ror(c + b, 32);
  const uint64 big_a = Fold(d, a);
  const uint64 big_b = Fold(b, c);
  return uint128(big_a ^ big_b, Fold(big_a, big_b));
}

}  // namespace util_hash
