#include "util/compression/flate/internal/deflate_block_writer.h"

#include <stdint.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/sample_data.h"
#include "testing/test.h"
#include "util/compression/flate/internal/deflate_histogram.h"

namespace util {
namespace compression {
namespace {

// The value of `n` bits at bit `at` of a little-endian bit stream.
uint32_t BitsAt(const std::vector<uint8_t>& s, int at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= ((s[(at + i) >> 3] >> ((at + i) & 7)) & 1u) << i;
  return v;
}

std::vector<LiteralOrCopy> Literals(const std::string& s) {
  std::vector<LiteralOrCopy> c;
  for (char ch : s) c.push_back(LiteralOrCopy::Literal(static_cast<uint8_t>(ch)));
  return c;
}

// Writes commands as the last blocks of a stream.
std::vector<uint8_t> Store(const std::vector<LiteralOrCopy>& c, int level) {
  std::vector<uint8_t> out(16 * c.size() + 4096, 0);
  Histogram h;
  h.Build(c.data(), static_cast<int>(c.size()));
  int ix = 0;
  StoreBlock(&h, level, true, c.data(), 0, static_cast<int>(c.size()), &ix, out.data());
  out.resize((ix + 7) >> 3);
  return out;
}

std::string ZlibInflate(const std::vector<uint8_t>& stream) {
  z_stream z = {};
  REQUIRE_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out(1 << 20, '\0');
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(::inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

TEST_CASE("stored blocks and the zlib header") {
  std::vector<uint8_t> s(16, 0);
  int ix = 0;
  StoreUncompressedBlock(false, nullptr, 0, &ix, s.data());
  EXPECT_EQ(ix, 40);
  EXPECT(std::vector<uint8_t>(s.begin(), s.begin() + 5) ==
         std::vector<uint8_t>({0x00, 0x00, 0x00, 0xFF, 0xFF}));

  std::vector<uint8_t> f(16, 0);
  ix = 0;
  StoreUncompressedBlock(true, reinterpret_cast<const uint8_t*>("hi"), 2, &ix, f.data());
  EXPECT(std::vector<uint8_t>(f.begin(), f.begin() + 7) ==
         std::vector<uint8_t>({0x01, 0x02, 0x00, 0xFD, 0xFF, 'h', 'i'}));
  f.resize(7);
  EXPECT(ZlibInflate(f) == "hi");

  std::vector<uint8_t> h(8, 0xEE);
  ix = 0;
  StoreDeflateHeader(&ix, h.data());
  EXPECT_EQ(ix, 16);
  EXPECT(std::vector<uint8_t>(h.begin(), h.begin() + 6) ==
         std::vector<uint8_t>({0x78, 0xDA, 0, 0, 0, 0}));

  std::vector<uint8_t> big(70000, 0);
  EXPECT_DEATH(
      {
        int at = 0;
        StoreUncompressedBlock(true, big.data(), 65536, &at, big.data());
      },
      "Check failed: len <= 65535");
}

TEST_CASE("HDIST counts distance codes, with the escape past 30") {
  struct Case {
    uint32_t distance;  // 0: literals only
    uint32_t hdist;
    int extension;  // -1: none
  };
  const Case cases[] = {{0, 0, -1},     {1, 0, -1},         {24577, 29, -1},
                        {32769, 30, 0}, {1u << 19, 30, 7}, {(1u << 19) + 1, 31, 0},
                        {1u << 22, 31, 5}};
  for (const Case& k : cases) {
    CAPTURE(k.distance);
    std::vector<LiteralOrCopy> c = Literals("abcdefgh");
    if (k.distance != 0) c.push_back(LiteralOrCopy::Copy(5, k.distance));
    const std::vector<uint8_t> s = Store(c, 6);
    EXPECT_EQ(BitsAt(s, 0, 1), 1u);   // last block
    EXPECT_EQ(BitsAt(s, 1, 2), 2u);   // dynamic
    EXPECT_EQ(BitsAt(s, 3, 5), 29u);  // 286 literal/length codes
    EXPECT_EQ(BitsAt(s, 8, 5), k.hdist);
    const int at = k.extension < 0 ? 13 : 16;
    if (k.extension >= 0) EXPECT_EQ(BitsAt(s, 13, 3), static_cast<uint32_t>(k.extension));
    EXPECT_EQ(BitsAt(s, at, 4), 15u);  // 19 code-length codes
    Histogram h;
    h.Build(c.data(), static_cast<int>(c.size()));
    const int codes = k.distance == 0 ? 0
                      : k.extension < 0 ? static_cast<int>(k.hdist) + 1
                                        : (k.hdist == 30 ? 31 : 39) + k.extension;
    EXPECT_EQ(TotalDistanceCodes(h), codes);
  }
  EXPECT_DEATH(
      {
        std::vector<uint8_t> s(16, 0);
        int ix = 0;
        StoreDeflateBlockHeader(true, 286, 47, 19, &ix, s.data());
      },
      "Check failed: distance_codes < 47");
}

TEST_CASE("long blocks split where the estimates say it pays") {
  const std::string two_halves =
      testing::RandomLetters(500, "abcd", 1) + testing::RandomLetters(500, "wxyz", 2);
  const std::string uniform = testing::RandomLetters(1000, "abcdwxyz", 3);
  const std::string short_block =
      testing::RandomLetters(700, "abcd", 4) + testing::RandomLetters(60, "wxyz", 5);
  for (const std::string* input : {&two_halves, &uniform, &short_block}) {
    const std::vector<LiteralOrCopy> c = Literals(*input);
    const int n = static_cast<int>(c.size());
    // The estimates at the middle, as level 5 weighs them.
    Histogram whole;
    whole.Build(c.data(), n);
    Histogram first;
    first.Build(c.data(), n / 2);
    Histogram second;
    second.Build(c.data() + n / 2, n - n / 2);
    const bool pays =
        first.EstimateBits() + second.EstimateBits() + 50 < whole.EstimateBits();
    const bool long_enough = n >= 768;
    CAPTURE(n);
    for (int level : {3, 5, 9}) {
      CAPTURE(level);
      const std::vector<uint8_t> s = Store(c, level);
      const bool split = BitsAt(s, 0, 1) == 0;  // the first block is not the last
      if (level == 3 || !long_enough) {
        EXPECT_FALSE(split);
      } else if (level == 5) {
        EXPECT_EQ(split, pays);
      }
      EXPECT(ZlibInflate(s) == *input);
    }
  }
  // The halves differ, so the split pays.
  const std::vector<LiteralOrCopy> c = Literals(two_halves);
  EXPECT_EQ(BitsAt(Store(c, 5), 0, 1), 0u);
  EXPECT_EQ(BitsAt(Store(Literals(uniform), 5), 0, 1), 1u);
}

TEST_CASE("copies of every length and of near distances decode through zlib") {
  std::string text = testing::RandomLetters(300, "abcdefghij", 6);
  std::vector<LiteralOrCopy> c = Literals(text);
  std::string expected = text;
  for (uint32_t length = 4; length <= 258; ++length) {
    const uint32_t distance = 1 + (length * 37) % 300;
    c.push_back(LiteralOrCopy::Copy(length, distance));
    for (uint32_t k = 0; k < length; ++k) expected += expected[expected.size() - distance];
  }
  for (int level : {1, 9}) EXPECT(ZlibInflate(Store(c, level)) == expected);
}

}  // namespace
}  // namespace compression
}  // namespace util
