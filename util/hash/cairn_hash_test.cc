#include "util/hash/cairn_hash.h"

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
