#include "util/random/random_base.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/random/random_test_util.h"

namespace {

TEST_CASE("RandomBase bounded draws: rejection, masks and the empty bound") {
  {
    ScriptedRandom rng({0, 5});
    EXPECT_EQ(rng.UnbiasedUniform(3), 2);  // threshold 1 rejects 0
    EXPECT_EQ(rng.draws(), 2);
  }
  {
    ScriptedRandom rng({0xFFFFFFFF});
    EXPECT_EQ(rng.UnbiasedUniform(1), 0);
    EXPECT_EQ(rng.draws(), 1);
  }
  {
    ScriptedRandom rng({0xFFFFFFFF});
    EXPECT_EQ(rng.UnbiasedUniform(16), 15);
    EXPECT_EQ(rng.draws(), 1);
  }
  {
    ScriptedRandom rng({0xFFFFFFFF, 0xFFFFFFFF});
    EXPECT_EQ(rng.UnbiasedUniform64(uint64{1} << 63), (uint64{1} << 63) - 1);
    EXPECT_EQ(rng.draws(), 2);  // one Rand64
  }
  {
    // 2^64 mod 3 = 1: a zero word pair is rejected.
    ScriptedRandom rng({0, 0, 0, 7});
    EXPECT_EQ(rng.UnbiasedUniform64(3), 1u);
  }
  {
    ScriptedRandom rng({10});
    EXPECT_EQ(rng.Uniform(7), 3);
  }
  // The zero bound returns 0 and still consumes one raw draw.
  ScriptedRandom a({9}), b({9}), c({9, 9});
  EXPECT_EQ(a.Uniform(0), 0);
  EXPECT_EQ(a.draws(), 1);
  EXPECT_EQ(b.UnbiasedUniform(0), 0);
  EXPECT_EQ(b.draws(), 1);
  EXPECT_EQ(c.UnbiasedUniform64(0), 0u);
  EXPECT_EQ(c.draws(), 2);
}

TEST_CASE("RandomBase floats and doubles come from fixed mantissa bits") {
  struct Case {
    std::deque<uint32> words;
    double expected;
  } float_cases[] = {
      {{0}, 0.0},
      {{0xFFFFFFFF}, 1.0 - 1.0 / (1 << 23)},
      {{0x00400000}, 0.5},
      {{0xFFC00000}, 0.5},  // only the low 23 bits count
  };
  for (const Case& c : float_cases) {
    ScriptedRandom rng(c.words);
    CAPTURE(c.expected);
    EXPECT_EQ(rng.RandFloat(), static_cast<float>(c.expected));
  }
  Case double_cases[] = {
      {{0, 0}, 0.0},
      {{0xFFFFFFFF, 0xFFFFFFFF}, 1.0 - 0x1p-52},
      {{0x80000, 0}, 0.5},  // the first draw gives the high bits
      {{0, 1}, 0x1p-52},
  };
  for (const Case& c : double_cases) {
    ScriptedRandom rng(c.words);
    CAPTURE(c.expected);
    EXPECT_EQ(rng.RandDouble(), c.expected);
    EXPECT_EQ(rng.draws(), 2);
  }
  ScriptedRandom zero({0, 0});
  EXPECT_EQ(zero.RandExponential(), 0.0);
}

TEST_CASE("RandomBase strings and jitter") {
  ScriptedRandom rng({'a', 'b', 'c'});
  EXPECT_EQ(rng.RandString(0), "");
  EXPECT_EQ(rng.draws(), 0);
  EXPECT_EQ(rng.RandString(3), "abc");

  ScriptedRandom low({0}), high({19});
  EXPECT_EQ(low.PlusOrMinus(100, 0.1f), 90);
  EXPECT_EQ(high.PlusOrMinus(100, 0.1f), 109);
  ScriptedRandom tiny({12345});
  EXPECT_EQ(tiny.PlusOrMinus(5, 0.1f), 5);
  EXPECT_EQ(tiny.draws(), 1);
  ScriptedRandom flt({0});
  EXPECT_EQ(flt.PlusOrMinusFloat(10.0f, 0.5f), 5.0f);

  std::vector<int> v = {1, 2, 3, 4};
  ScriptedRandom shuffler({7, 1, 3});
  std::shuffle(v.begin(), v.end(), shuffler);  // usable as a bit generator
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4}));
}

TEST_CASE("RandomBase misuse stops the process") {
  EXPECT_DEATH(ScriptedRandom({}).Uniform(-1), "n >= 0");
  EXPECT_DEATH(ScriptedRandom({}).UnbiasedUniform(-1), "0 <= n");
  EXPECT_DEATH(ScriptedRandom({}).RandString(-1), "desired_len >= 0");
}

TEST_CASE("WeakSeed writes only whole fields, then the host name") {
  char host[256] = {};
  REQUIRE(gethostname(host, sizeof(host)) == 0);
  const int host_len = static_cast<int>(strlen(host));
  struct Case {
    int len;
    int written;
  } cases[] = {{0, 0}, {2, 2}, {10, 10}, {14, 14}, {18, 18},
               {200, 18 + host_len}};
  for (const Case& c : cases) {
    CAPTURE(c.len);
    std::vector<uint8> buf(c.len + 1, 0xAA);
    EXPECT_EQ(RandomBase::WeakSeed(buf.data(), c.len), c.written);
    EXPECT_EQ(buf[c.len], 0xAA);  // nothing past len
    EXPECT_EQ(RandomBase::WeakSeed(c.len).size(), static_cast<size_t>(c.written));
  }
  std::vector<uint8> buf(200);
  RandomBase::WeakSeed(buf.data(), 200);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()) + 18, host_len),
            host);
  // Consecutive seeds differ at least by their sequence number.
  const std::string s1 = RandomBase::WeakSeed(2), s2 = RandomBase::WeakSeed(2);
  EXPECT_NE(s1, s2);
  EXPECT_NE(RandomBase::WeakSeed32(), RandomBase::WeakSeed32());
}

}  // namespace
