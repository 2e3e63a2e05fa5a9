#include "util/hash/fingerprint2011.h"

#include "util/coding/endian.h"
#include "util/hash/murmur.h"
#include "util/hash/shift_mix.h"

namespace {

using util_hash::kMul;
using util_hash::ShiftMix;

const uint64 k0 = 0xA5B85C5E198ED849ull;
const uint64 k1 = 0x8D58AC26AFE12E47ull;
const uint64 k2 = 0xC47B6E9E3A970ED3ull;
const uint64 kShortSeed = 0xEC9B9EE68CF8F8DDull;

inline uint64 F64(const char* p) { return LittleEndian::Load64(p); }

inline uint64 Rol(uint64 v, int r) { return (v << r) | (v >> (64 - r)); }

// Reduces 128 bits to 64.
inline uint64 H(uint64 u, uint64 v) {
  uint64 a = (u ^ v) * kMul;
  a ^= a >> 47;
  uint64 b = (v ^ a) * kMul;
  b ^= b >> 47;
  return b * kMul;
}

struct Pair {
  uint64 first;
  uint64 second;
};

// The 32 bytes at p folded into two running words.
inline Pair W(const char* p, uint64 a, uint64 b) {
  const uint64 w = F64(p);
  const uint64 x = F64(p + 8);
  const uint64 y = F64(p + 16);
  const uint64 z = F64(p + 24);
  const uint64 c = a + w;
  const uint64 d = c + x + y;
  return {d + z, c + Rol(d, 41) + Rol(c + b + z, 13)};
}

// 33 to 64 bytes: the first and the last 32 bytes, each as a chain of
// rotations and additions, crossed at the end.
uint64 HashMedium(const char* s, size_t n) {
  uint64 a = F64(s) + (n + F64(s + n - 16)) * k0;
  uint64 z = F64(s + 24);
  const uint64 vb = Rol(a + z, 12);
  uint64 vc = Rol(a, 27);
  a += F64(s + 8);
  vc += Rol(a, 57);
  a += F64(s + 16);
  const uint64 vf = a + z;
  const uint64 vs = vb + Rol(a, 33) + vc;

  a = F64(s + 16) + F64(s + n - 32);
  z = F64(s + n - 8);
  const uint64 wb = Rol(a + z, 12);
  uint64 wc = Rol(a, 27);
  a += F64(s + n - 24);
  wc += Rol(a, 57);
  a += F64(s + n - 16);
  const uint64 wf = a + z;
  const uint64 ws = wb + Rol(a, 33) + wc;

  const uint64 r = ShiftMix((vf + ws) * k2 + (wf + vs) * k0);
  return ShiftMix(r * k0 + vs) * k2;
}

// More than 64 bytes: the last 64 bytes seed the state, then every 64-byte
// block from the start up to the one holding byte n - 2 is folded in.
uint64 HashLong(const char* s, size_t n) {
  Pair v = W(s + n - 64, n, F64(s + n - 16) ^ k1);
  uint64 y = (F64(s + n - 56) ^ k0) + ShiftMix(v.second) * k1;
  Pair w = W(s + n - 32, n * k1, k0);
  uint64 x = Rol(y + F64(s), 25) * k1;
  uint64 z = Rol(F64(s + n - 16) ^ k1, 31) * k1;

  const char* const end = s + ((n - 1) & ~size_t{63});
  for (const char* p = s; p != end; p += 64) {
    const uint64 t = (Rol(x + z + v.first + F64(p + 16), 27) * k1) ^ w.second;
    const uint64 z2 = (Rol(z + v.second + F64(p + 48), 22) * k1) ^ v.first;
    const Pair v2 = W(p, v.second * k1, w.first + t);
    const uint64 x2 = Rol(w.first ^ y, 31);
    w = W(p + 32, w.second + x2, z2);
    v = v2;
    x = x2;
    y = t;
    z = z2;
  }
  return H(x + H(w.second, v.second), y + ShiftMix(z) * k1 + H(w.first, v.first));
}

}  // namespace

uint64 Fingerprint2011(const char* s, size_t n) {
  const uint64 e = n >= 8 ? F64(s) : k0;
  const uint64 b = n >= 9 ? F64(s + n - 8) : k0;
  uint64 a;
  if (n <= 32) {
    a = util_hash::MurmurHash64WithSeed(s, n, kShortSeed);
  } else if (n <= 64) {
    a = HashMedium(s, n);
  } else {
    a = HashLong(s, n);
  }
  const uint64 f = H(e, a + b);
  // 0 and 1 are reserved: they become 2^64 - 2 and 2^64 - 1.
  return f > 1 ? f : f - 2;
}
