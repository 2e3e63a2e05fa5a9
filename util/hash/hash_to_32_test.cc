#include "util/hash/hash_to_32.h"

#include <string>

#include "testing/test.h"
#include "util/hash/hash64_num.h"
#include "util/hash/string_hash.h"

namespace {

TEST_CASE("HashTo32 gives the fixed values") {
  EXPECT_EQ(HashTo32("", 0), 0x5BC18CC0u);
  EXPECT_EQ(HashTo32(nullptr, 0), 0x5BC18CC0u);
  EXPECT_EQ(HashTo32("abcdefgh", 8), 0x9B5B035Fu);
  EXPECT_EQ(HashTo32(uint64{0}), 0xC9C918F0u);
  EXPECT_EQ(HashTo32(int64{0}), 0xC9C918F0u);
}

TEST_CASE("HashTo32 of a number is the high half of its 64-bit hash") {
  const uint64 values[] = {1, 7, 0x8000000000000000ull, ~uint64{0},
                           0x0123456789ABCDEFull};
  for (uint64 x : values) {
    CAPTURE(x);
    EXPECT_EQ(HashTo32(x),
              static_cast<uint32>(Hash64NumWithSeed(x, 0x2B992DDFA23249D6ull) >>
                                  32));
    EXPECT_EQ(HashTo32(static_cast<int64>(x)), HashTo32(x));
  }
  EXPECT_EQ(HashTo32(int64{-1}), HashTo32(~uint64{0}));
}

TEST_CASE("HashTo32 never returns all ones") {
  // These seven bytes hash to 0xFFFFFFFF under HashTo32's seed.
  const std::string reserved("key\x30\xdb\x90\x0e", 7);
  REQUIRE_EQ(Hash32StringWithSeed(reserved.data(), reserved.size(), 314159265),
             0xFFFFFFFFu);
  EXPECT_EQ(HashTo32(reserved.data(), reserved.size()), 0xFFFFFFFEu);

  // And this number's 64-bit hash has all ones in its high half.
  const uint64 x = 8938749913;
  REQUIRE_EQ(Hash64NumWithSeed(x, 0x2B992DDFA23249D6ull) >> 32, 0xFFFFFFFFu);
  EXPECT_EQ(HashTo32(x), 0xFFFFFFFEu);
  EXPECT_EQ(HashTo32(static_cast<int64>(x)), 0xFFFFFFFEu);
}

}  // namespace
