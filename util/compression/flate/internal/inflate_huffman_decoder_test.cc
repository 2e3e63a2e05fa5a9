#include "util/compression/flate/internal/inflate_huffman_decoder.h"

#include <stdint.h>

#include <random>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/compression/flate/internal/test_util.h"

namespace util {
namespace compression {
namespace inflate {
namespace {

using Symbols = std::vector<HuffmanDecoder::Symbol>;

using flate_testing::CanonicalCodes;

// The input bits of a code: its bits in stream order, lowest first.
uint64_t StreamBits(uint32_t code, int length) {
  uint64_t bits = 0;
  for (int b = 0; b < length; ++b) bits |= uint64_t{(code >> (length - 1 - b)) & 1} << b;
  return bits;
}

TEST_CASE("three symbols of lengths 1, 2, 2 fill a two-bit root table") {
  HuffmanDecoder d;
  REQUIRE(d.Build(Symbols{{'A', 1}, {'B', 2}, {'C', 2}}, 9));
  EXPECT_EQ(d.root_bits(), 2);
  REQUIRE_EQ(d.table_size(), 4);
  const int expected[4][2] = {{'A', 1}, {'B', 2}, {'A', 1}, {'C', 2}};
  for (int i = 0; i < 4; ++i) {
    CAPTURE(i);
    EXPECT_EQ(d.Entry(i).value, expected[i][0]);
    EXPECT_EQ(d.Entry(i).bits, expected[i][1]);
  }
  // B is the bit 1 followed by the bit 0 in the stream.
  EXPECT_EQ(d.Decode(0b01), 'B' | 2u << 16);
  EXPECT_EQ(d.Decode(0b11), 'C' | 2u << 16);
  EXPECT_EQ(d.Decode(0b10), 'A' | 1u << 16);
}

TEST_CASE("a single symbol needs length 1 and decodes from any bit") {
  HuffmanDecoder d;
  REQUIRE(d.Build(Symbols{{7, 1}}, 5));
  EXPECT_EQ(d.table_size(), 2);
  EXPECT_EQ(d.Decode(0), 7 | 1u << 16);
  EXPECT_EQ(d.Decode(1), 7 | 1u << 16);
  EXPECT_FALSE(d.Build(Symbols{{7, 2}}, 5));
}

TEST_CASE("incomplete, over-subscribed and empty codes are refused and leave the decoder invalid") {
  const Symbols cases[] = {
      {{0, 1}, {1, 1}, {2, 1}},
      {{0, 2}, {1, 2}, {2, 2}},
      {},
      {{0, 0}, {1, 1}},
      {{0, 16}, {1, 1}},
  };
  for (const Symbols& symbols : cases) {
    CAPTURE(symbols.size());
    HuffmanDecoder d;
    REQUIRE(d.Build(Symbols{{1, 1}, {2, 1}}, 4));
    EXPECT_FALSE(d.Build(symbols, 9));
    EXPECT_EQ(d.Decode(0), 0xFFFFu | 1u << 16);
    EXPECT_EQ(d.Decode(0x12345), 0xFFFFu | 1u << 16);
  }
}

TEST_CASE("codes longer than the root bits go through second-level tables") {
  // 16 codes of 10 bits under one 6-bit prefix, the rest shorter.
  std::vector<int> lengths(40, 0);
  Symbols symbols;
  for (int s = 0; s < 16; ++s) lengths[s] = 10;  // 16 / 1024
  lengths[16] = 6;                                // 16 / 1024
  // Fill the rest of the code space with one code of each length 1..5.
  for (int s = 0, l = 1; l <= 5; ++l, ++s) lengths[20 + s] = l;
  for (int s = 0; s < 40; ++s) {
    if (lengths[s] != 0) symbols.push_back({static_cast<uint16_t>(s), static_cast<uint8_t>(lengths[s])});
  }
  HuffmanDecoder d;
  REQUIRE(d.Build(symbols, 7));
  EXPECT_EQ(d.root_bits(), 7);
  EXPECT_GT(d.table_size(), 128);
  const std::vector<uint32_t> codes = CanonicalCodes(lengths);
  bool saw_link = false;
  for (int i = 0; i < 128; ++i) {
    if (d.Entry(i).bits <= 0) {
      saw_link = true;
      EXPECT_EQ(d.Entry(i).bits, 1 - 8);  // a table of 2^3 entries
    }
  }
  EXPECT(saw_link);
  for (const auto& s : symbols) {
    CAPTURE(s.symbol);
    EXPECT_EQ(d.Decode(StreamBits(codes[s.symbol], s.length) | 0xABC0000ull << s.length),
              s.symbol | uint32_t{s.length} << 16);
  }
}

TEST_CASE("random complete codes decode every symbol at every root size") {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 300; ++trial) {
    // Split leaves of a binary tree at random: a complete code.
    std::vector<int> leaves = {0};
    const int n = 2 + static_cast<int>(rng() % 285);
    while (static_cast<int>(leaves.size()) < n) {
      size_t i = rng() % leaves.size();
      if (leaves[i] >= 15) continue;
      leaves.push_back(++leaves[i]);
    }
    std::vector<int> lengths(288, 0);
    for (int s = 0; s < n; ++s) lengths[s * 288 / n] = leaves[s];
    Symbols symbols;
    for (int s = 0; s < 288; ++s) {
      if (lengths[s] != 0) symbols.push_back({static_cast<uint16_t>(s), static_cast<uint8_t>(lengths[s])});
    }
    const std::vector<uint32_t> codes = CanonicalCodes(lengths);
    HuffmanDecoder d;
    const int root = 1 + static_cast<int>(rng() % 15);
    REQUIRE(d.Build(symbols, root));
    for (const auto& s : symbols) {
      const uint64_t bits = StreamBits(codes[s.symbol], s.length) | uint64_t{rng()} << s.length;
      const uint32_t entry = d.Decode(bits);
      REQUIRE_EQ(entry, s.symbol | uint32_t{s.length} << 16);
    }
  }
}

TEST_CASE("bad arguments to Build are fatal") {
  EXPECT_DEATH(HuffmanDecoder().Build(Symbols{{1, 1}, {2, 1}}, 16),
               "Check failed: max_root_bits >= 1 && max_root_bits <= kMaxBits ");
  EXPECT_DEATH(HuffmanDecoder().Build(Symbols{{2, 1}, {1, 1}}, 9),
               "Check failed: symbols[i].symbol >= symbols[i - 1].symbol");
}

TEST_CASE("GetNextKey counts in bit-reversed order") {
  EXPECT_EQ(GetNextKey(0b000, 3), 0b100);
  EXPECT_EQ(GetNextKey(0b100, 3), 0b010);
  EXPECT_EQ(GetNextKey(0b010, 3), 0b110);
  EXPECT_EQ(GetNextKey(0b110, 3), 0b001);
  int counts[16] = {0};
  counts[9] = 2;
  counts[10] = 4;
  // Two codes of 9 bits fill half of a 2-bit table under a 7-bit root; four
  // of 10 bits fill the rest.
  EXPECT_EQ(NextTableBitSize(counts, 9, 7), 3);
}

}  // namespace
}  // namespace inflate
}  // namespace compression
}  // namespace util
