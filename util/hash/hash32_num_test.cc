#include "util/hash/hash32_num.h"

#include "testing/test.h"
#include "util/hash/string_hash.h"

namespace {

// The string hash starts from a = b = the golden ratio and c = seed + length
// and adds the tail bytes into a before its last mix; so a number hashed
// under a seed equals a short string hashed under that seed less its length.
TEST_CASE("Hash32NumWithSeed is the string hash's final mix of (num, golden ratio, seed)") {
  const uint32 seeds[] = {0, 1, 2, 314159265, 0xFFFFFFFFu};
  for (uint32 seed : seeds) {
    CAPTURE(seed);
    EXPECT_EQ(Hash32NumWithSeed(0x9e3779b9u, seed), Hash32StringWithSeed("", 0, seed));
    const char byte = 0x5a;
    EXPECT_EQ(Hash32NumWithSeed(0x9e3779b9u + 0x5a, seed),
              Hash32StringWithSeed(&byte, 1, seed - 1));
    const char two[2] = {0x01, 0x7f};
    EXPECT_EQ(Hash32NumWithSeed(0x9e3779b9u + 0x7f01, seed),
              Hash32StringWithSeed(two, 2, seed - 2));
  }
}

TEST_CASE("Hash32NumWithSeed gives the fixed values") {
  struct Case {
    uint32 num, seed, hash;
  } cases[] = {
      {0, 0, 0x0a94d6d4u},
      {0, 2, 0x2cfbf173u},
      {0x04030201u, 2, 0x9214f810u},
      {1, 0xFFFFFFFFu, 0x6fb2bd28u},
  };
  for (const Case& c : cases) {
    CAPTURE(c.num);
    CAPTURE(c.seed);
    EXPECT_EQ(Hash32NumWithSeed(c.num, c.seed), c.hash);
  }
}

}  // namespace
