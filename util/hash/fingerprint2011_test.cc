#include "util/hash/fingerprint2011.h"

#include <random>
#include <string>
#include <vector>

#include "strings/cord.h"
#include "strings/cord_test_util.h"
#include "testing/test.h"
#include "util/hash/hash_test_util.h"

namespace {

std::string Sequence(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
  return s;
}

TEST_CASE("Fingerprint2011 gives the fixed values") {
  struct Case {
    std::string bytes;
    uint64 fp;
  } cases[] = {
      {"", 0x23AD7C904AA665E3},
      {"abc", 0x004F3187E3175983},
      {"12345678", 0x631C1A3B0C3BE0A5},
      {"123456789", 0x1BCF5F932FF957C7},
      {"0123456789012345678901234567890123456789", 0x52CF2610110DC881},
      {Sequence(64), 0xF31A3A8F65E3A99E},
      {Sequence(65), 0x50D6B8702EC7701A},
      {Sequence(100), 0xAF31A5BE59D90E75},
  };
  for (const Case& c : cases) {
    CAPTURE(c.bytes.size());
    EXPECT_EQ(Fingerprint2011(c.bytes.data(), c.bytes.size()), c.fp);
    EXPECT_EQ(Fingerprint2011(StringPiece(c.bytes)), c.fp);
  }
  EXPECT_EQ(Fingerprint2011(nullptr, 0), 0x23AD7C904AA665E3u);
}

TEST_CASE("Fingerprint2011 reads every byte across its case boundaries") {
  // 8 and 9 change the words e and b; 32/33 and 64/65 the hash of the
  // middle; 128 folds one block in the loop, 129 two.
  for (size_t len : {1, 7, 8, 9, 16, 31, 32, 33, 48, 63, 64, 65, 100, 127, 128,
                     129, 192, 193, 300}) {
    hash_testing::CheckReadsExactlyItsBytes(
        [](const char* s, size_t n) { return Fingerprint2011(s, n); }, len);
  }
}

TEST_CASE("Fingerprint2011 differs between neighbouring lengths") {
  const std::string data = hash_testing::PatternBytes(300);
  for (size_t len = 0; len < 299; ++len) {
    CAPTURE(len);
    EXPECT_NE(Fingerprint2011(data.data(), len),
              Fingerprint2011(data.data(), len + 1));
  }
  // A longer input of zero bytes is not the shorter one.
  const std::string zeros(200, '\0');
  for (size_t len = 0; len < 199; ++len) {
    CAPTURE(len);
    EXPECT_NE(Fingerprint2011(zeros.data(), len),
              Fingerprint2011(zeros.data(), len + 1));
  }
}

TEST_CASE("FingerprintCat2011 gives the fixed value and depends on order") {
  EXPECT_EQ(FingerprintCat2011(1, 2), 0xCAF5B6683F03C22Fu);
  EXPECT_NE(FingerprintCat2011(1, 2), FingerprintCat2011(2, 1));
}

}  // namespace

namespace {

TEST_CASE("Fingerprint2011 of a Cord equals that of its bytes in every shape") {
  EXPECT_EQ(Fingerprint2011(Cord("abc")), 0x004F3187E3175983u);
  EXPECT_EQ(Fingerprint2011(Cord()), 0x23AD7C904AA665E3u);
  EXPECT_EQ(Fingerprint2011(cord_testing::MakeCord(Sequence(100), {7, 50},
                                                   cord_testing::Shape::kLeftDeep)),
            0xAF31A5BE59D90E75u);
  // Inline values, the flattening path up to 64 bytes, the streaming path
  // from 65, with fragments split inside and across 64-byte blocks.
  for (size_t n : {0, 1, 8, 9, 15, 32, 33, 63, 64, 65, 127, 128, 129, 200, 1000, 9000}) {
    CAPTURE(n);
    const std::string bytes = cord_testing::Pattern(n);
    const uint64 want = Fingerprint2011(bytes.data(), n);
    for (const Cord& c : cord_testing::AllShapes(bytes)) {
      EXPECT_EQ(Fingerprint2011(c), want);
    }
  }
}

TEST_CASE("Fingerprint2011 of a Cord at 64 and 65 bytes in many fragments") {
  std::mt19937 rng(2011);
  for (size_t n : {64, 65}) {
    const std::string bytes = Sequence(static_cast<int>(n));
    const uint64 want = Fingerprint2011(bytes.data(), n);
    for (int round = 0; round < 50; ++round) {
      std::vector<size_t> sizes;
      for (int i = 0; i < 12; ++i) sizes.push_back(1 + rng() % 9);
      const Cord c = cord_testing::MakeCord(bytes, sizes, cord_testing::Shape::kBalanced);
      EXPECT_EQ(Fingerprint2011(c), want);
    }
  }
}

}  // namespace
