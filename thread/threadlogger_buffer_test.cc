#include "thread/threadlogger_buffer.h"

#include <string.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace threadlogger {
namespace {

TEST_CASE("bytes come back in the order written, across blocks") {
  SimpleBuffer b;
  EXPECT(b.Read(1) == nullptr);
  std::string written;
  for (int i = 0; i < 3000; ++i) {
    const std::string piece(1 + i % 37, static_cast<char>('a' + i % 26));
    b.Write(piece.data(), static_cast<int>(piece.size()));
    written += piece;
  }
  EXPECT_GT(b.blocks(), 1u);
  std::string read;
  for (int i = 0; i < 3000; ++i) {
    const int n = 1 + i % 37;
    const char* p = b.Read(n);
    REQUIRE(p != nullptr);
    read.append(p, n);
  }
  EXPECT(read == written);
  EXPECT(b.Read(1) == nullptr);
  EXPECT_EQ(b.blocks(), 0u);  // read blocks are freed
}

TEST_CASE("a write never splits: a long one gets a block of its own size") {
  SimpleBuffer b;
  const std::string small(100, 's');
  const std::string big(40000, 'B');
  b.Write(small.data(), 100);
  b.Write(big.data(), 40000);
  EXPECT_EQ(b.blocks(), 2u);
  // Filling the first block to its end moves the next write on.
  const std::string rest(SimpleBuffer::kBlockSize - 100, 'r');
  SimpleBuffer c;
  c.Write(small.data(), 100);
  c.Write(rest.data(), static_cast<int>(rest.size()));
  EXPECT_EQ(c.blocks(), 1u);
  c.Write("x", 1);
  EXPECT_EQ(c.blocks(), 2u);
  EXPECT_EQ(memcmp(b.Read(100), small.data(), 100), 0);
  EXPECT_EQ(memcmp(b.Read(40000), big.data(), 40000), 0);
}

TEST_CASE("reading past the written bytes is fatal") {
  EXPECT_DEATH(
      {
        SimpleBuffer b;
        b.Write("abc", 3);
        b.Read(4);
      },
      "Check failed: next_read_offset_ <= block_.front()->used");
}

}  // namespace
}  // namespace threadlogger
