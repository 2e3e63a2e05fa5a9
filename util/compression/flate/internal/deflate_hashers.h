// The match-finder tables of the deflate compressor, one family per speed:
//   - HashLongestMatchQuickly<bucket bits, sweep>: one or four recent
//     positions per hash of 5 bytes (levels 0 to 3);
//   - HashLongestMatch<bucket bits, block bits>: buckets of the 16 to 256
//     most recent positions per hash of 4 bytes (levels 4 to 9).
// HashersForQuality allocates the one table a level uses.
//
// A table holds 32-bit stream positions; the bytes are read from the
// compressor's ring at (position & mask), and may be read up to 64 KiB past
// the ring's end. Tables are allocated uncleared: the first block of each
// stream clears them.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_HASHERS_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_HASHERS_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>

#include "base/macros.h"
#include "util/coding/endian.h"

namespace util {
namespace compression {
namespace deflate_internal {

inline int Log2Floor(uint32_t d) { return 31 - __builtin_clz(d); }

// The score of a copy: 5 per byte, minus floor(log2(distance)).
inline int MatchScore(int length, uint32_t distance) {
  return 5 * length - Log2Floor(distance);
}

// The number of equal bytes at a and b, at most limit, compared 8 at a time
// (may read up to 7 bytes past the limit).
inline size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t n = 0;
  while (n + 8 <= limit) {
    const uint64_t x = LittleEndian::Load64(a + n) ^ LittleEndian::Load64(b + n);
    if (x != 0) return n + (__builtin_ctzll(x) >> 3);
    n += 8;
  }
  if (n < limit) {
    const uint64_t x = LittleEndian::Load64(a + n) ^ LittleEndian::Load64(b + n);
    const size_t tail = x == 0 ? 8 : (__builtin_ctzll(x) >> 3);
    n += tail < limit - n ? tail : limit - n;
  }
  return n;
}

// The best copy found at one position.
struct Match {
  int length = 0;
  uint32_t distance = 0;
  int score = 0;
};

}  // namespace deflate_internal

// One (sweep 1) or four (sweep 4) positions per hash of the 5 bytes at a
// position.
template <int kBucketBits, int kSweep>
class HashLongestMatchQuickly {
 public:
  static constexpr size_t kEntries = (size_t{1} << kBucketBits) + kSweep;

  HashLongestMatchQuickly() : table_(new uint32_t[kEntries]) {}

  static uint32_t HashBytes(const uint8_t* p) {
    const uint64_t h = LittleEndian::Load64(p) * 0x1E35A7BD000000ull;
    return static_cast<uint32_t>(h >> (64 - kBucketBits));
  }

  void Clear() { memset(table_.get(), 0, kEntries * sizeof(uint32_t)); }

  // Clears the entries positions start .. start + count - 1 hash to.
  void ClearFor(const uint8_t* ring, size_t mask, uint32_t start, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t key = HashBytes(ring + ((start + i) & mask));
      for (int s = 0; s < kSweep; ++s) table_[key + s] = 0;
    }
  }

  void Store(const uint8_t* ring, size_t mask, uint32_t p) {
    const uint32_t key = HashBytes(ring + (p & mask));
    table_[key + ((p >> 3) % kSweep)] = p;
  }

  // The best copy at cur of at most max_length bytes and distance at most
  // max_distance; the first byte comparison is at offset initial. True with
  // *m set when one of 4 bytes or more is found.
  bool FindLongestMatch(const uint8_t* ring, size_t mask, uint32_t cur,
                        size_t max_length, size_t max_distance, int initial,
                        deflate_internal::Match* m) const {
    const uint8_t* here = ring + (cur & mask);
    const uint32_t key = HashBytes(here);
    if (kSweep == 1) {
      const uint32_t c = table_[key];
      const uint32_t d = cur - c;
      const uint8_t* there = ring + (c & mask);
      if (there[initial] != here[initial] || d == 0 || d > max_distance) return false;
      const int len = static_cast<int>(deflate_internal::MatchLength(there, here, max_length));
      if (len < 4) return false;
      m->length = len;
      m->distance = d;
      m->score = deflate_internal::MatchScore(len, d);
      return true;
    }
    int best_len = 0;
    int offset = initial;
    int best_score = 4;
    uint32_t best_distance = 0;
    for (int s = 0; s < kSweep; ++s) {
      const uint32_t c = table_[key + s];
      const uint32_t d = cur - c;
      const uint8_t* there = ring + (c & mask);
      if (there[offset] != here[offset] || d == 0 || d > max_distance) continue;
      const int len = static_cast<int>(deflate_internal::MatchLength(there, here, max_length));
      const int score = deflate_internal::MatchScore(len, d);
      if (score > best_score) {
        best_score = score;
        best_len = len;
        offset = len;
        best_distance = d;
      }
    }
    if (best_len < 4) return false;
    m->length = best_len;
    m->distance = best_distance;
    m->score = best_score;
    return true;
  }

 private:
  std::unique_ptr<uint32_t[]> table_;

  DISALLOW_COPY_AND_ASSIGN(HashLongestMatchQuickly);
};

// Buckets of the 2^kBlockBits most recent positions per hash of the 4 bytes
// at a position, with a 16-bit counter per bucket.
template <int kBucketBits, int kBlockBits>
class HashLongestMatch {
 public:
  static constexpr size_t kBuckets = size_t{1} << kBucketBits;
  static constexpr uint32_t kBlockSize = 1u << kBlockBits;

  HashLongestMatch()
      : num_(new uint16_t[kBuckets]), buckets_(new uint32_t[kBuckets << kBlockBits]) {}

  static uint32_t HashBytes(const uint8_t* p) {
    return (LittleEndian::Load32(p) * 0x1E35A7BDu) >> (32 - kBucketBits);
  }

  void Clear() { memset(num_.get(), 0, kBuckets * sizeof(uint16_t)); }

  void ClearFor(const uint8_t* ring, size_t mask, uint32_t start, size_t count) {
    for (size_t i = 0; i < count; ++i) num_[HashBytes(ring + ((start + i) & mask))] = 0;
  }

  void Store(const uint8_t* ring, size_t mask, uint32_t p) {
    const uint32_t key = HashBytes(ring + (p & mask));
    buckets_[(size_t{key} << kBlockBits) + (num_[key] & (kBlockSize - 1))] = p;
    ++num_[key];
  }

  // As HashLongestMatchQuickly::FindLongestMatch, over the bucket, newest
  // first; a copy must score above 4.
  bool FindLongestMatch(const uint8_t* ring, size_t mask, uint32_t cur,
                        size_t max_length, size_t max_distance, int initial,
                        deflate_internal::Match* m) const {
    const uint8_t* here = ring + (cur & mask);
    const uint32_t key = HashBytes(here);
    const uint32_t* bucket = &buckets_[size_t{key} << kBlockBits];
    const int k = num_[key];
    const int down_to = k > static_cast<int>(kBlockSize) ? k - static_cast<int>(kBlockSize) : 0;
    int offset = initial;
    int best_score = 4;
    bool found = false;
    for (int e = k - 1; e >= down_to; --e) {
      const uint32_t c = bucket[e & (kBlockSize - 1)];
      const uint32_t d = cur - c;
      if (d > max_distance) break;
      const uint8_t* there = ring + (c & mask);
      if (there[offset] != here[offset] || d == 0) continue;
      const int len = static_cast<int>(deflate_internal::MatchLength(there, here, max_length));
      if (len < 4) continue;
      const int score = deflate_internal::MatchScore(len, d);
      if (score > best_score) {
        best_score = score;
        offset = len;
        m->length = len;
        m->distance = d;
        m->score = score;
        found = true;
      }
    }
    return found;
  }

 private:
  std::unique_ptr<uint16_t[]> num_;
  std::unique_ptr<uint32_t[]> buckets_;

  DISALLOW_COPY_AND_ASSIGN(HashLongestMatch);
};

using H1 = HashLongestMatchQuickly<16, 1>;
using H2 = HashLongestMatchQuickly<17, 4>;
using H3 = HashLongestMatch<14, 4>;
using H4 = HashLongestMatch<14, 5>;
using H5 = HashLongestMatch<15, 6>;
using H6 = HashLongestMatch<15, 7>;
using H7 = HashLongestMatch<15, 8>;

// The one table of a level (0 to 9; none above).
class HashersForQuality {
 public:
  explicit HashersForQuality(int level);

  int level() const { return level_; }

  // Clears the whole table (the bucket counters of the bucketed ones).
  void Clear();

  // Clears the entries positions start .. start + count - 1 hash to.
  void ClearFor(const uint8_t* ring, size_t mask, uint32_t start, size_t count);

  // Stores positions start + i, i < count, hashing the bytes at
  // data + ((start + i) & mask).
  void StoreHashes(const uint8_t* data, size_t count, int start, int mask);

  // Calls f with the allocated table.
  template <typename F>
  auto Visit(F&& f) {
    if (h1_) return f(h1_.get());
    if (h2_) return f(h2_.get());
    if (h3_) return f(h3_.get());
    if (h4_) return f(h4_.get());
    if (h5_) return f(h5_.get());
    if (h6_) return f(h6_.get());
    return f(h7_.get());
  }

 private:
  std::unique_ptr<H1> h1_;
  std::unique_ptr<H2> h2_;
  std::unique_ptr<H3> h3_;
  std::unique_ptr<H4> h4_;
  std::unique_ptr<H5> h5_;
  std::unique_ptr<H6> h6_;
  std::unique_ptr<H7> h7_;
  int level_;

  DISALLOW_COPY_AND_ASSIGN(HashersForQuality);
};

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_HASHERS_H_
