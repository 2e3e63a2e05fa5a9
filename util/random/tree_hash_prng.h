// TreeHashPRNG: a stateless hash-addressed generator. The value at any
// index is computed directly, and independent child generators come from
// Fork. All operations are const, so one object may serve many threads.
// TreeHashPRNGRandom walks the indices 1, 2, 3, ... of one TreeHashPRNG as
// a RandomBase; it is not thread-safe.
//
//   TreeHashPRNG root = TreeHashPRNG::Create(seed);
//   uint32 v = root.Fork(shard).Uniform32(item);
#ifndef UTIL_RANDOM_TREE_HASH_PRNG_H_
#define UTIL_RANDOM_TREE_HASH_PRNG_H_

#include "base/integral_types.h"
#include "util/random/random_base.h"

class TreeHashPRNGRandom;

class TreeHashPRNG {
 public:
  TreeHashPRNG(uint32 a, uint32 b, uint32 c) : a_(a), b_(b), c_(c) {}
  TreeHashPRNG(const TreeHashPRNG&) = default;
  TreeHashPRNG& operator=(const TreeHashPRNG&) = default;

  static TreeHashPRNG Create(uint64 seed);

  TreeHashPRNG Fork(int i) const;
  TreeHashPRNG Fork(int i, int j) const;
  TreeHashPRNG InternalFork(int x, int y, uint32 salt) const;

  // The value at an index.
  uint32 Uniform32(int index) const;
  uint64 Uniform64(int64 index) const;

  // A generator over child i, owned by the caller.
  TreeHashPRNGRandom* NewRandom(int i) const;

  uint32 a() const { return a_; }
  uint32 b() const { return b_; }
  uint32 c() const { return c_; }

 private:
  uint32 a_, b_, c_;
};

class TreeHashPRNGRandom : public RandomBase {
 public:
  explicit TreeHashPRNGRandom(TreeHashPRNG prng) : prng_(prng), counter_(0) {}
  TreeHashPRNGRandom(TreeHashPRNG prng, uint32 counter)
      : prng_(prng), counter_(counter) {}

  TreeHashPRNGRandom* Clone() const override;
  uint8 Rand8() override;
  uint16 Rand16() override;
  uint32 Rand32() override;
  uint64 Rand64() override;

 private:
  TreeHashPRNG prng_;
  uint64 counter_;  // the index of the last value drawn
};

#endif  // UTIL_RANDOM_TREE_HASH_PRNG_H_
