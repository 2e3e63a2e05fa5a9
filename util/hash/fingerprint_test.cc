#include "util/hash/fingerprint.h"

#include <string>

#include "testing/test.h"
#include "util/hash/hash_to_32.h"

namespace {

TEST_CASE("Fingerprint gives the fixed values") {
  EXPECT_EQ(Fingerprint(uint64{0}), 0xC9C918F01DB1C114u);
  EXPECT_EQ(Fingerprint("", 0), 0xBD49D10D10CBEE50u);
  EXPECT_EQ(Fingerprint(nullptr, 0), 0xBD49D10D10CBEE50u);
  EXPECT_EQ(Fingerprint("abc", 3), 0x251E4793C1E0C8D4u);
  EXPECT_EQ(Fingerprint(std::string("abc")), 0x251E4793C1E0C8D4u);
  EXPECT_EQ(Fingerprint(std::string()), 0xBD49D10D10CBEE50u);
}

TEST_CASE("Fingerprint of a string hashes all its bytes, NULs included") {
  const std::string with_nul("a\0b", 3);
  EXPECT_EQ(Fingerprint(with_nul), Fingerprint(with_nul.data(), 3));
  EXPECT_NE(Fingerprint(with_nul), Fingerprint("a", 1));
}

TEST_CASE("HashTo32 of a number is the high half of its fingerprint") {
  const uint64 values[] = {0, 1, 42, 0xDEADBEEFCAFEF00Dull, ~uint64{0}};
  for (uint64 x : values) {
    CAPTURE(x);
    EXPECT_EQ(HashTo32(x), static_cast<uint32>(Fingerprint(x) >> 32));
  }
}

}  // namespace
