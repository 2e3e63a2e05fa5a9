#include "util/hash/cairn_hash.h"

#include <string.h>

#include <string>

#include "testing/test.h"
#include "util/hash/hash_test_util.h"

namespace {

TEST_CASE("CairnHash64 gives the fixed values") {
  EXPECT_EQ(util_hash::CairnHash64("", 0), 0xc47b6e9e3a970ed3u);
  EXPECT_EQ(util_hash::CairnHash64(nullptr, 0), 0xc47b6e9e3a970ed3u);
  EXPECT_EQ(util_hash::CairnHash64("abc", 3), 0x224ca0a599a6c2bfu);
  EXPECT_EQ(util_hash::CairnHash64("abcdefghabcdefghabcdefgh", 24),
            0x701834bbfd791ebdu);
}

TEST_CASE("CairnHash64 reads every byte in each length class") {
  // Class boundaries 3/4, 8/9, 16/17, 32/33, 64/65; 128 and 129 run the
  // long loop once and twice.
  for (size_t len : {1, 2, 3, 4, 5, 8, 9, 15, 16, 17, 24, 32, 33, 40, 64, 65,
                     100, 128, 129, 200}) {
    hash_testing::CheckReadsExactlyItsBytes(
        [](const char* s, size_t n) { return util_hash::CairnHash64(s, n); },
        len);
  }
}

TEST_CASE("CairnHash64 differs between neighbouring lengths of zero bytes") {
  const std::string zeros(200, '\0');
  for (size_t len = 0; len < 199; ++len) {
    CAPTURE(len);
    EXPECT_NE(util_hash::CairnHash64(zeros.data(), len),
              util_hash::CairnHash64(zeros.data(), len + 1));
  }
}

}  // namespace

namespace {

using util_hash::CairnHash128;
using util_hash::CairnHash128WithSeed;

constexpr uint64 kC0 = 0xa5b85c5e198ed849ull;
constexpr uint64 kC1 = 0x8d58ac26afe12e47ull;
constexpr uint64 kC2 = 0xc47b6e9e3a970ed3ull;
constexpr uint64 kC3 = 0xc70f6907e782aa0bull;

uint64 W64(const char* p) {
  uint64 v;
  memcpy(&v, p, 8);
  return v;
}

TEST_CASE("the seeded and 32-bit Cairn forms") {
  const std::string data = hash_testing::PatternBytes(300);
  for (size_t len : {0, 3, 8, 16, 17, 33, 64, 65, 200}) {
    CAPTURE(len);
    const uint64 h = util_hash::CairnHash64(data.data(), len);
    EXPECT_EQ(util_hash::CairnHash32(data.data(), len), static_cast<uint32>(h));
    // One seed is two seeds with the first fixed at C2.
    EXPECT_EQ(util_hash::CairnHash64WithSeed(data.data(), len, 99),
              util_hash::CairnHash64WithSeeds(data.data(), len, kC2, 99));
    EXPECT_EQ(util_hash::CairnHash32WithSeed(data.data(), len, 99),
              static_cast<uint32>(util_hash::CairnHash64WithSeed(data.data(), len, 99)));
    EXPECT_NE(util_hash::CairnHash64WithSeeds(data.data(), len, 1, 2),
              util_hash::CairnHash64WithSeeds(data.data(), len, 1, 3));
    EXPECT_NE(util_hash::CairnHash64WithSeeds(data.data(), len, 1, 2),
              util_hash::CairnHash64WithSeeds(data.data(), len, 2, 2));
    hash_testing::CheckReadsExactlyItsBytes(
        [](const char* s, size_t n) { return util_hash::CairnHash64WithSeed(s, n, 5); }, len);
  }
}

TEST_CASE("the 128-bit Cairn hashes read every byte in each length class") {
  // 127 takes the 16-byte groups; 128 one chunk and no tail piece; 129 one
  // chunk and one tail piece; 160 and 255 two and four tail pieces; 256 two
  // chunks.
  const uint128 seed(0x0123456789abcdefull, 0xfedcba9876543210ull);
  for (size_t len : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 100, 127, 128, 129, 160, 255, 256,
                     300}) {
    for (int half = 0; half < 2; ++half) {
      hash_testing::CheckReadsExactlyItsBytes(
          [&](const char* s, size_t n) {
            const uint128 h = CairnHash128WithSeed(s, n, seed);
            return half == 0 ? Uint128Low64(h) : Uint128High64(h);
          },
          len);
      hash_testing::CheckReadsExactlyItsBytes(
          [&](const char* s, size_t n) {
            const uint128 h = CairnHash128(s, n);
            return half == 0 ? Uint128Low64(h) : Uint128High64(h);
          },
          len);
    }
    const std::string data = hash_testing::PatternBytes(len);
    EXPECT(CairnHash128WithSeed(data.data(), len, seed) !=
           CairnHash128WithSeed(data.data(), len, uint128(1, 2)));
  }
}

TEST_CASE("CairnHash128 picks its path by length") {
  const std::string data = hash_testing::PatternBytes(64);
  const char* s = data.data();
  // Below 8 bytes: the seeded form under (C0, C1).
  EXPECT(CairnHash128(s, 7) == CairnHash128WithSeed(s, 7, uint128(kC0, kC1)));
  // 8 to 15 bytes: a closed form of its own.
  EXPECT(CairnHash128(s, 8) != CairnHash128WithSeed(s, 8, uint128(kC0, kC1)));
  EXPECT(CairnHash128(s, 15) != CairnHash128WithSeed(s, 15, uint128(kC0, kC1)));
  // From 16 bytes: the first 16 bytes are the seed of the rest.
  for (size_t len : {16, 40}) {
    EXPECT(CairnHash128(s, len) ==
           CairnHash128WithSeed(s + 16, len - 16, uint128(W64(s) ^ kC3, W64(s + 8))));
  }
}

}  // namespace
