#include "util/hash/hash_to_32.h"

#include <string>

#include "testing/test.h"
#include "util/hash/string_hash.h"

namespace {

TEST_CASE("HashTo32 gives the fixed values") {
  EXPECT_EQ(HashTo32("", 0), 0x5BC18CC0u);
  EXPECT_EQ(HashTo32(nullptr, 0), 0x5BC18CC0u);
  EXPECT_EQ(HashTo32("abcdefgh", 8), 0x9B5B035Fu);
}

TEST_CASE("HashTo32 never returns all ones") {
  // These seven bytes hash to 0xFFFFFFFF under HashTo32's seed.
  const std::string reserved("key\x30\xdb\x90\x0e", 7);
  REQUIRE_EQ(Hash32StringWithSeed(reserved.data(), reserved.size(), 314159265),
             0xFFFFFFFFu);
  EXPECT_EQ(HashTo32(reserved.data(), reserved.size()), 0xFFFFFFFEu);
}

}  // namespace
