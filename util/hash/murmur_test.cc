#include "util/hash/murmur.h"

#include <string>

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
