#include "util/random/acmrandom.h"

#include <limits.h>

#include <memory>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("ACMRandom is the minimal standard sequence") {
  ACMRandom one(1);
  EXPECT_EQ(one.Next(), 16807);
  ACMRandom check(1);
  int32 v = 0;
  for (int i = 0; i < 10000; ++i) v = check.Next();
  EXPECT_EQ(v, 1043618065);  // the published check value

  ACMRandom det(ACMRandom::DeterministicSeed());
  EXPECT_EQ(ACMRandom::DeprecatedDefaultSeed(), 301);
  EXPECT_EQ(det.Next(), static_cast<int32>(301LL * 16807 % 2147483647));
}

TEST_CASE("ACMRandom seeds outside the range start from 1") {
  const int32 seeds[] = {0, -1, 0x7FFFFFFF, INT_MIN};
  for (int32 seed : seeds) {
    CAPTURE(seed);
    ACMRandom rng(seed);
    EXPECT_EQ(rng.GetSeed(), 1u);
    EXPECT_EQ(rng.Next(), 16807);
  }
  ACMRandom masked(static_cast<int32>(0x80000005));
  EXPECT_EQ(masked.GetSeed(), 5u);
}

TEST_CASE("ACMRandom draws derive from Next") {
  ACMRandom a(42), b(42);
  for (int i = 0; i < 100; ++i) {
    const int32 n = b.Next();
    switch (i % 3) {
      case 0: EXPECT_EQ(a.Rand32(), static_cast<uint32>(n - 1)); break;
      case 1: EXPECT_EQ(a.Rand8(), (n >> 1) & 0xFF); break;
      case 2: EXPECT_EQ(a.Rand16(), (n >> 1) & 0xFFFF); break;
    }
  }
  const int64 first = b.Next(), second = b.Next();
  EXPECT_EQ(a.Rand64(), static_cast<uint64>((first - 1) * 2147483646 + second - 1));

  // The largest state stays below 1 as a float.
  ACMRandom top(2147483646 / 16807 + 1);
  float f = 0;
  for (int i = 0; i < 1000; ++i) {
    f = top.RndFloat();
    EXPECT_LT(f, 1.0f);
    EXPECT_GT(f, 0.0f);
  }
}

TEST_CASE("ACMRandom bounded draws") {
  ACMRandom a(7), b(7);
  EXPECT_EQ(a.Uniform(0), 0);
  b.Next();
  EXPECT_EQ(a.GetSeed(), b.GetSeed());  // one step consumed
  EXPECT_EQ(a.UnbiasedUniform(0), 0);
  b.Next();
  EXPECT_EQ(a.GetSeed(), b.GetSeed());
  EXPECT_EQ(a.Uniform(10), b.Next() % 10);

  ACMRandom big(99);
  const int32 r = big.UnbiasedUniform(2147483645);  // the largest accepted
  EXPECT_GE(r, 0);
  EXPECT_LT(r, 2147483645);
  EXPECT_DEATH(ACMRandom(1).UnbiasedUniform(2147483646), "n <= range");

  ACMRandom u64(5);
  for (int i = 0; i < 200; ++i) {
    EXPECT_LT(u64.UnbiasedUniform64(1000000007), 1000000007u);
    EXPECT_LT(u64.UnbiasedUniform64(64), 64u);
  }
}

TEST_CASE("ACMRandom clones continue the stream") {
  ACMRandom rng(12345);
  for (int i = 0; i < 17; ++i) rng.Rand32();
  std::unique_ptr<ACMRandom> clone(rng.Clone());
  for (int i = 0; i < 50; ++i) EXPECT_EQ(clone->Rand64(), rng.Rand64());
  EXPECT_NE(ACMRandom::HostnamePidTimeSeed(), 0u);
}

}  // namespace
