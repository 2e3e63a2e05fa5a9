#include "util/hash/crc32c.h"

#include <memory>
#include <random>
#include <string>

#include "base/tavrel_initializer.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/hash/crc_internal.h"

// Outside the anonymous namespace: the macro declares the initializer
// object in the enclosing one.
void RequireCrc32cInitializer() { REQUIRE_MODULE_INITIALIZED(crc32c); }

namespace {

std::string RandomBytes(size_t n, uint64 seed) {
  std::mt19937_64 rng(seed);
  std::string s(n, '\0');
  for (size_t i = 0; i != n; ++i) s[i] = static_cast<char>(rng());
  return s;
}

TEST_CASE("CRC32C works before its module initializer has run") {
  // In a fresh child, where nothing has asked for the engine yet.
  const testing::ChildResult r = testing::RunInChild([] {
    if (CRC32C::Compute("123456789", 9) != 0xE3069283) _exit(1);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("the crc32c module initializer sets up the shared engine") {
  RequireCrc32cInitializer();
  EXPECT_EQ(CRC32C::Compute("123456789", 9), 0xE3069283u);
}

TEST_CASE("CRC32C gives the fixed values") {
  const std::string zeros(32, '\0');
  const std::string ones(32, '\xFF');
  EXPECT_EQ(CRC32C::Compute("", 0), 0u);
  EXPECT_EQ(CRC32C::Compute(nullptr, 0), 0u);
  EXPECT_EQ(CRC32C::Compute("123456789", 9), 0xE3069283u);
  EXPECT_EQ(CRC32C::Compute(zeros.data(), 32), 0x8A9136AAu);
  EXPECT_EQ(CRC32C::Compute(ones.data(), 32), 0x62A8AB43u);
  EXPECT_EQ(CRC32C::Extend(0xDEADBEEF, "x", 0), 0xDEADBEEFu);
}

TEST_CASE("CRC32C equals the table engine, whatever the processor") {
  std::unique_ptr<CRC> table(CRCImpl::NewTableEngine(0x82F63B78, 0, 32, 0));
  const std::string data = RandomBytes(200000, 1);
  for (size_t len : {1, 7, 8, 9, 16, 100, 1008, 4080, 8192, 16320, 131072,
                     199999}) {
    CAPTURE(len);
    uint64 v = 0xFFFFFFFF;
    table->Extend(&v, nullptr, data.data() + 1, static_cast<int64>(len));
    EXPECT_EQ(CRC32C::Compute(data.data() + 1, static_cast<int64>(len)),
              static_cast<uint32>(v ^ 0xFFFFFFFF));
  }
}

TEST_CASE("Extend and Concat of the two parts give the checksum of the whole") {
  const std::string data = RandomBytes(300, 2);
  const uint32 whole = CRC32C::Compute(data.data(), data.size());
  for (size_t split = 0; split <= data.size(); ++split) {
    const int64 len_b = static_cast<int64>(data.size() - split);
    const uint32 a = CRC32C::Compute(data.data(), static_cast<int64>(split));
    const uint32 b = CRC32C::Compute(data.data() + split, len_b);
    if (CRC32C::Concat(a, b, len_b) != whole ||
        CRC32C::Extend(a, data.data() + split, len_b) != whole) {
      FAIL_CHECK("split " << split);
    }
  }
}

TEST_CASE("ExtendByZeroes equals Compute over the zero bytes") {
  const std::string a = "prefix";
  const uint32 crc_a = CRC32C::Compute(a.data(), a.size());
  for (int64 n : {0, 1, 255, 256, 257, 100000}) {
    CAPTURE(n);
    const std::string whole = a + std::string(n, '\0');
    EXPECT_EQ(CRC32C::ExtendByZeroes(crc_a, n),
              CRC32C::Compute(whole.data(), whole.size()));
  }
}

TEST_CASE("Scramble gives the fixed values and Unscramble undoes it") {
  EXPECT_EQ(CRC32C::Scramble(0), 0x720D973Bu);
  EXPECT_EQ(CRC32C::Scramble(0xE3069283), 0xBB4F08BEu);
  EXPECT_EQ(CRC32C::Unscramble(0xBB4F08BE), 0xE3069283u);
  std::mt19937 rng(3);
  for (int i = 0; i != 100000; ++i) {
    const uint32 x = static_cast<uint32>(rng());
    if (CRC32C::Unscramble(CRC32C::Scramble(x)) != x) FAIL_CHECK(x);
  }
  for (uint32 x : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(CRC32C::Unscramble(CRC32C::Scramble(x)), x);
  }
}

}  // namespace
