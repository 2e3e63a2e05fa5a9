#include "util/hash/fingerprint2011.h"

#include "strings/cord.h"
#include "strings/cord_reader.h"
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

// The running state of the long hash (more than 64 bytes).
struct LongState {
  Pair v;
  Pair w;
  uint64 x;
  uint64 y;
  uint64 z;
};

// The state before the first block: seeded by the last 64 bytes of the
// input (at last64), its length n and its first 8 bytes (first8).
inline LongState LongInit(const char* last64, uint64 n, uint64 first8) {
  LongState s;
  s.v = W(last64, n, F64(last64 + 48) ^ k1);
  s.y = (F64(last64 + 8) ^ k0) + ShiftMix(s.v.second) * k1;
  s.w = W(last64 + 32, n * k1, k0);
  s.x = Rol(s.y + first8, 25) * k1;
  s.z = Rol(F64(last64 + 48) ^ k1, 31) * k1;
  return s;
}

// Folds in the 64-byte block at p.
inline void LongBlock(LongState& s, const char* p) {
  const uint64 t = (Rol(s.x + s.z + s.v.first + F64(p + 16), 27) * k1) ^ s.w.second;
  const uint64 z2 = (Rol(s.z + s.v.second + F64(p + 48), 22) * k1) ^ s.v.first;
  const Pair v2 = W(p, s.v.second * k1, s.w.first + t);
  const uint64 x2 = Rol(s.w.first ^ s.y, 31);
  s.w = W(p + 32, s.w.second + x2, z2);
  s.v = v2;
  s.x = x2;
  s.y = t;
  s.z = z2;
}

inline uint64 LongFinish(const LongState& s) {
  return H(s.x + H(s.w.second, s.v.second),
           s.y + ShiftMix(s.z) * k1 + H(s.w.first, s.v.first));
}

// The number of 64-byte blocks folded in: those from the start up to the
// one holding byte n - 2 (the last 64 bytes were folded in by LongInit).
inline size_t LongBlocks(size_t n) { return (n - 1) / 64; }

// More than 64 bytes.
uint64 HashLong(const char* s, size_t n) {
  LongState state = LongInit(s + n - 64, n, F64(s));
  const char* const end = s + 64 * LongBlocks(n);
  for (const char* p = s; p != end; p += 64) LongBlock(state, p);
  return LongFinish(state);
}

// The final step over the first and last 8 bytes and the chosen hash.
inline uint64 Finish(uint64 e, uint64 a, uint64 b) {
  const uint64 f = H(e, a + b);
  // 0 and 1 are reserved: they become 2^64 - 2 and 2^64 - 1.
  return f > 1 ? f : f - 2;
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
  return Finish(e, a, b);
}

uint64 Fingerprint2011(const Cord& c) {
  const size_t n = c.size();
  if (n <= 64) {
    const FlattenedCord flat(c);
    return Fingerprint2011(flat.get());
  }
  // A larger Cord is streamed: its first and last 8 bytes, its last 64,
  // then every 64-byte block in order, in place where a fragment holds the
  // whole block.
  CordReader ends(c);
  uint64 e;
  uint64 b;
  ends.Read64(&e);
  ends.Skip(n - 16);
  ends.Read64(&b);

  CordReader reader(c);
  char block[64];
  reader.Skip(n - 64);
  reader.ReadN(sizeof block, block);
  LongState state = LongInit(block, n, e);
  reader.Reset(c);
  for (size_t blocks = LongBlocks(n); blocks > 0;) {
    // The whole blocks the current fragment holds are read in place; a
    // block that straddles fragments is gathered into the buffer.
    const StringPiece piece = reader.Peek();
    size_t in_place = static_cast<size_t>(piece.size()) / 64;
    if (in_place > blocks) in_place = blocks;
    if (in_place == 0) {
      reader.ReadN(sizeof block, block);
      LongBlock(state, block);
      --blocks;
      continue;
    }
    for (size_t i = 0; i < in_place; ++i) LongBlock(state, piece.data() + 64 * i);
    reader.Skip(64 * in_place);
    blocks -= in_place;
  }
  return Finish(e, LongFinish(state), b);
}
