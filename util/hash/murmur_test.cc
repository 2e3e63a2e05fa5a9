#include "util/hash/murmur.h"

#include <string>

#include "testing/death.h"
#include "testing/test.h"
#include "util/hash/hash_test_util.h"

namespace {

TEST_CASE("MurmurHash64 gives the fixed values") {
  EXPECT_EQ(util_hash::MurmurHash64WithSeed("", 0, 0), 0u);
  EXPECT_EQ(util_hash::MurmurHash64WithSeed(nullptr, 0, 0), 0u);
  EXPECT_EQ(util_hash::MurmurHash64WithSeed("abc", 3, 0), 0x9CC9C33498A95EFBu);
  EXPECT_EQ(util_hash::MurmurHash64("abc", 3), 0x9CC9C33498A95EFBu);
}

TEST_CASE("MurmurHash64WithSeed depends on the seed") {
  EXPECT_NE(util_hash::MurmurHash64WithSeed("abc", 3, 1),
            util_hash::MurmurHash64WithSeed("abc", 3, 0));
  EXPECT_NE(util_hash::MurmurHash64WithSeed("", 0, 1), 0u);
}

TEST_CASE("MurmurHash64 reads every byte, whole words and every tail size") {
  for (size_t len = 1; len <= 33; ++len) {
    hash_testing::CheckReadsExactlyItsBytes(
        [](const char* s, size_t n) {
          return util_hash::MurmurHash64WithSeed(s, n, 77);
        },
        len);
  }
}

}  // namespace

namespace {

TEST_CASE("MurmurCat over pieces equals the one-shot hash") {
  {
    util_hash::MurmurCat cat;
    cat.Init(0, 3);
    cat.Append("a", 1);
    cat.Append("bc", 2);
    EXPECT_EQ(cat.GetHash(), 0x9cc9c33498a95efbull);
  }
  const std::string data = hash_testing::PatternBytes(40);
  for (uint64 seed : {uint64{0}, uint64{0x5555aaaa12345678ull}}) {
    for (size_t len = 0; len <= data.size(); ++len) {
      const uint64 want = util_hash::MurmurHash64WithSeed(data.data(), len, seed);
      for (size_t i = 0; i <= len; ++i) {
        for (size_t j = i; j <= len; ++j) {
          util_hash::MurmurCat cat;
          cat.Init(seed, len);
          cat.Append(data.data(), i);
          cat.Append(data.data() + i, j - i);
          cat.Append(data.data() + j, len - j);
          if (cat.GetHash() != want) {
            CAPTURE(len);
            CAPTURE(i);
            CAPTURE(j);
            EXPECT_EQ(cat.GetHash(), want);
          }
        }
      }
    }
  }
}

TEST_CASE("MurmurHash128WithSeed reads every byte and both seed halves") {
  const uint128 seed(7, 9);
  for (size_t len : {0, 1, 7, 8, 9, 15, 16, 17, 64, 100}) {
    for (int half = 0; half < 2; ++half) {
      hash_testing::CheckReadsExactlyItsBytes(
          [&](const char* s, size_t n) {
            const uint128 h = util_hash::MurmurHash128WithSeed(s, n, seed);
            return half == 0 ? Uint128Low64(h) : Uint128High64(h);
          },
          len);
    }
    const std::string data = hash_testing::PatternBytes(len);
    const uint128 h = util_hash::MurmurHash128WithSeed(data.data(), len, seed);
    EXPECT(h != util_hash::MurmurHash128WithSeed(data.data(), len, uint128(8, 9)));
    EXPECT(h != util_hash::MurmurHash128WithSeed(data.data(), len, uint128(7, 10)));
  }
  // Empty input, zero seed: h = 0 throughout, l = 0.
  EXPECT(util_hash::MurmurHash128WithSeed("", 0, uint128(0, 0)) == uint128(0, 0));
}

TEST_CASE("LoadBytes reads up to 8 bytes little-endian and refuses more") {
  EXPECT_EQ(util_hash::LoadBytes("\x01\x02\x03", 3), 0x030201u);
  EXPECT_EQ(util_hash::LoadBytes("\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8", 8), 0xf8f9fafbfcfdfeffull);
  EXPECT_EQ(util_hash::LoadBytes("x", 0), 0u);
  EXPECT_DEATH(util_hash::LoadBytes("123456789", 9), "Check failed: n < 9");
}

}  // namespace
