#include "util/compression/flate/internal/deflate_entropy.h"

#include <stdint.h>

#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/compression/flate/internal/deflate_histogram.h"

namespace util {
namespace compression {
namespace {

// Kraft sum of the used lengths, in units of 2^-15: 32768 for a complete code.
int KraftSum(const uint8_t* depth, int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    if (depth[i] != 0) sum += 1 << (15 - depth[i]);
  }
  return sum;
}

TEST_CASE("code lengths become bit-reversed canonical codes") {
  const uint8_t depth[] = {2, 1, 3, 3};
  uint16_t bits[4] = {0};
  ConvertBitDepthsToSymbols(depth, 4, bits);
  EXPECT_EQ(bits[0], 1);
  EXPECT_EQ(bits[1], 0);
  EXPECT_EQ(bits[2], 3);
  EXPECT_EQ(bits[3], 7);

  // Zero lengths take no code; a five-bit code comes out mirrored.
  const uint8_t sparse[] = {0, 5, 0, 1, 5, 4, 3, 2, 0, 0};
  uint16_t sparse_bits[10] = {0};
  ConvertBitDepthsToSymbols(sparse, 10, sparse_bits);
  // Canonical: 3 -> 0, 7 -> 10, 6 -> 110, 5 -> 1110, 1 -> 11110, 4 -> 11111.
  EXPECT_EQ(sparse_bits[3], 0b0);
  EXPECT_EQ(sparse_bits[7], 0b01);
  EXPECT_EQ(sparse_bits[6], 0b011);
  EXPECT_EQ(sparse_bits[5], 0b0111);
  EXPECT_EQ(sparse_bits[1], 0b01111);   // 11110
  EXPECT_EQ(sparse_bits[4], 0b11111);   // 11111
}

TEST_CASE("tree building: one and two symbols, and the length limit") {
  SUBCASE("a single used symbol gets length 1") {
    const int32_t counts[5] = {0, 0, 9, 0, 0};
    uint8_t depth[5] = {0};
    CreateHuffmanTree(counts, 5, 15, depth);
    EXPECT_EQ(depth[2], 1);
    EXPECT_EQ(KraftSum(depth, 5), 16384);
  }
  SUBCASE("two used symbols get lengths 1 and 1") {
    const int32_t counts[4] = {0, 1000, 0, 1};
    uint8_t depth[4] = {0};
    CreateHuffmanTree(counts, 4, 15, depth);
    EXPECT_EQ(depth[1], 1);
    EXPECT_EQ(depth[3], 1);
    EXPECT_EQ(depth[0], 0);
  }
  SUBCASE("twenty Fibonacci counts: 19 levels unlimited, at most 15 with the limit") {
    int32_t counts[20];
    counts[0] = 1;
    counts[1] = 1;
    for (int i = 2; i < 20; ++i) counts[i] = counts[i - 1] + counts[i - 2];
    uint8_t unlimited[20] = {0};
    CreateHuffmanTree(counts, 20, 30, unlimited);
    int deepest = 0;
    for (uint8_t d : unlimited) deepest = std::max<int>(deepest, d);
    EXPECT_EQ(deepest, 19);
    uint8_t limited[20] = {0};
    CreateHuffmanTree(counts, 20, 15, limited);
    deepest = 0;
    for (uint8_t d : limited) deepest = std::max<int>(deepest, d);
    EXPECT_LE(deepest, 15);
    EXPECT_EQ(KraftSum(limited, 20), 32768);
    // More frequent symbols never get longer codes.
    for (int i = 1; i < 20; ++i) EXPECT_LE(limited[i], limited[i - 1]);
  }
  SUBCASE("code-length codes stay within 7 bits") {
    int32_t counts[19];
    for (int i = 0; i < 19; ++i) counts[i] = 1 << std::min(i, 17);
    uint8_t depth[19] = {0};
    CreateHuffmanTree(counts, 19, 7, depth);
    for (uint8_t d : depth) EXPECT_LE(d, 7);
    EXPECT_EQ(KraftSum(depth, 19), 32768);
  }
}

TEST_CASE("code-length runs") {
  struct Case {
    std::vector<uint8_t> depth;
    std::vector<uint8_t> symbols;
    std::vector<uint8_t> extra;
  };
  const Case cases[] = {
      {std::vector<uint8_t>(8, 8), {8, 16, 8}, {0, 3, 0}},
      {std::vector<uint8_t>(2, 0), {0, 0}, {0, 0}},
      {std::vector<uint8_t>(10, 0), {17}, {7}},
      {std::vector<uint8_t>(11, 0), {18}, {0}},
      {std::vector<uint8_t>(139, 0), {18, 0}, {127, 0}},
      {std::vector<uint8_t>(141, 0), {18, 17}, {127, 0}},
      {std::vector<uint8_t>(276, 0), {18, 18}, {127, 127}},
      {{5, 5, 5, 0, 5}, {5, 5, 5, 0, 5}, {0, 0, 0, 0, 0}},
      {{4, 4, 4, 4}, {4, 16}, {0, 0}},
      {std::vector<uint8_t>(14, 3), {3, 16, 16, 3}, {0, 3, 3, 0}},
  };
  for (const Case& k : cases) {
    CAPTURE(k.depth.size());
    std::vector<uint8_t> symbols;
    std::vector<uint8_t> extra;
    WriteHuffmanTree(k.depth, &symbols, &extra);
    EXPECT(symbols == k.symbols);
    EXPECT(extra == k.extra);
  }
}

TEST_CASE("block estimates") {
  SUBCASE("an empty command list costs 157 bits") {
    Histogram h;
    h.Build(nullptr, 0);
    EXPECT_EQ(h.EstimateBitsHeader(), 156);
    EXPECT_EQ(h.EstimateBits(), doctest::Approx(157.0));
  }
  SUBCASE("a literal-only histogram has no distance part but a full header") {
    const uint8_t data[] = {'a', 'b', 'a', 'b'};
    Histogram literals;
    literals.BuildForHuffmanOnly(data, 4);
    Histogram commands;
    const LiteralOrCopy c[] = {LiteralOrCopy::Literal('a'), LiteralOrCopy::Literal('b'),
                               LiteralOrCopy::Literal('a'), LiteralOrCopy::Literal('b')};
    commands.Build(c, 4);
    EXPECT_EQ(literals.EstimateBits(), commands.EstimateBits());
    EXPECT_EQ(literals.literal_[256], 1);
    // a, b and the end code: 5 symbols, entropy 2*2*log2(5/2) + log2(5).
    EXPECT_EQ(literals.EstimateBitsLiteralAndLength(), doctest::Approx(7.6096).epsilon(1e-4));
  }
  SUBCASE("copies count their length symbol, distance code and extra bits") {
    const LiteralOrCopy c[] = {LiteralOrCopy::Copy(11, 1), LiteralOrCopy::Copy(258, 40000),
                               LiteralOrCopy::Copy(100, 5)};
    Histogram h;
    h.Build(c, 3);
    EXPECT_EQ(h.literal_[256 + 9], 1);
    EXPECT_EQ(h.literal_[256 + 29], 1);
    EXPECT_EQ(h.literal_[256 + 23], 1);
    EXPECT_EQ(h.distance_[0], 1);
    EXPECT_EQ(h.distance_[30], 1);
    EXPECT_EQ(h.distance_[4], 1);
    // Entropy max(4, 4 * log2(4)) = 8 plus extra bits 1 (length 11) + 4 (100).
    EXPECT_EQ(h.EstimateBitsLiteralAndLength(), doctest::Approx(13.0));
    // 3 distances, entropy max(3, 3 log2 3) plus 14 + 1 extra bits.
    EXPECT_EQ(h.EstimateBitsDistance(), doctest::Approx(3 * 1.5849625 + 15).epsilon(1e-6));

    Histogram part;
    part.Build(c, 1);
    Histogram rest;
    rest.BuildBySubtracting(h, part);
    EXPECT_EQ(rest.literal_[256 + 9], 0);
    EXPECT_EQ(rest.literal_[256], 1);
    EXPECT_EQ(rest.distance_[30], 1);
  }
  SUBCASE("no command may stand for the end code") {
    const LiteralOrCopy bad[] = {{256}};
    Histogram h;
    EXPECT_DEATH(h.Build(bad, 1), "Check failed: 0 == literal_[kFlateStopCode]");
  }
}

}  // namespace
}  // namespace compression
}  // namespace util
