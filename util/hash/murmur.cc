#include "util/hash/murmur.h"

#include "base/logging.h"
#include "util/coding/endian.h"
#include "util/hash/shift_mix.h"

namespace util_hash {
namespace {

// One whole word folded into the running hash.
inline uint64 FoldWord(uint64 h, uint64 w) { return (h ^ (ShiftMix(w * kMul) * kMul)) * kMul; }

}  // namespace

uint64 LoadBytes(const char* p, int n) {
  CHECK_LT(n, 9);
  uint64 v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8>(p[i]);
  return v;
}

uint64 MurmurHash64WithSeed(const char* s, size_t len, uint64 seed) {
  uint64 h = seed ^ (len * kMul);
  const char* const end = s + (len & ~size_t{7});
  for (; s != end; s += 8) {
    h = FoldWord(h, LittleEndian::Load64(s));
  }
  const int tail = static_cast<int>(len & 7);
  if (tail != 0) h = (h ^ LoadBytes(s, tail)) * kMul;
  return ShiftMix(ShiftMix(h) * kMul);
}

uint128 MurmurHash128WithSeed(const char* s, size_t len, uint128 seed) {
  uint64 h = Uint128High64(seed) ^ (len * kMul);
  uint64 l = Uint128Low64(seed);
  const char* const end = s + (len & ~size_t{7});
  for (; s != end; s += 8) {
    h = FoldWord(h, LittleEndian::Load64(s));
    l ^= h;
  }
  const int tail = static_cast<int>(len & 7);
  if (tail != 0) {
    h = (LoadBytes(s, tail) ^ h) * kMul;
    l ^= h;
  }
  h = ShiftMix(h) * kMul;
  l ^= h;
  h = ShiftMix(h);
  l = ShiftMix(l * 0x9e3779b97f4a7835ull) * 0x9e3779b97f4a7835ull;
  return uint128(l, h);
}

void MurmurCat::Init(uint64 seed, size_t total_len) {
  hash_ = seed ^ (total_len * kMul);
  pending_ = 0;
  pending_count_ = 0;
}

void MurmurCat::Append(const char* s, size_t len) {
  if (pending_count_ + len < 8) {
    pending_ |= LoadBytes(s, static_cast<int>(len)) << (8 * pending_count_);
    pending_count_ += static_cast<int>(len);
    return;
  }
  if (pending_count_ > 0) {
    const int take = 8 - pending_count_;
    hash_ = FoldWord(hash_, pending_ | LoadBytes(s, take) << (8 * pending_count_));
    s += take;
    len -= take;
  }
  const char* const end = s + (len & ~size_t{7});
  for (; s != end; s += 8) hash_ = FoldWord(hash_, LittleEndian::Load64(s));
  pending_count_ = static_cast<int>(len & 7);
  pending_ = pending_count_ > 0 ? LoadBytes(s, pending_count_) : 0;
}

uint64 MurmurCat::GetHash() const {
  uint64 h = hash_;
  if (pending_count_ != 0) h = (h ^ pending_) * kMul;
  return ShiftMix(ShiftMix(h) * kMul);
}

}  // namespace util_hash
