#include "util/hash/murmur.h"

#include "base/logging.h"
#include "util/coding/endian.h"
#include "util/hash/shift_mix.h"

namespace util_hash {
namespace {

// The n (< 9) bytes at p as a little-endian number.
inline uint64 LoadBytes(const char* p, int n) {
  CHECK_LT(n, 9);
  uint64 v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8>(p[i]);
  return v;
}

}  // namespace

uint64 MurmurHash64WithSeed(const char* s, size_t len, uint64 seed) {
  uint64 h = seed ^ (len * kMul);
  const char* const end = s + (len & ~size_t{7});
  for (; s != end; s += 8) {
    h = (h ^ (ShiftMix(LittleEndian::Load64(s) * kMul) * kMul)) * kMul;
  }
  const int tail = static_cast<int>(len & 7);
  if (tail != 0) h = (h ^ LoadBytes(s, tail)) * kMul;
  return ShiftMix(ShiftMix(h) * kMul);
}

}  // namespace util_hash
