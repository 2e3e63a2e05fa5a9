#include "util/compression/krelmo/internal/entropy.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "testing/test.h"
#include "util/compression/krelmo/internal/entropy_code_builder.h"

namespace util {
namespace compression {
namespace krelmo {
namespace {

TEST_CASE("the sample mask classes") {
  const int expected[32] = {0, 3, 2, 7, 2, 7, 5, 11, 2, 7, 5,  11, 5,  11, 9,  14,
                            1, 6, 4, 10, 4, 10, 8, 13, 4, 10, 8, 13, 8, 13, 12, 15};
  for (int i = 0; i < 32; ++i) {
    CAPTURE(i);
    EXPECT_EQ(testing::ExposeOrder(i), expected[i]);
  }
}

TEST_CASE("the copy tables choose the type by length and offset class") {
  struct Case {
    int index;  // 16 * (floor(log2 length) - 2) + floor(log2((offset - 1) | 1))
    int type, offset_bits, length_bits;
  };
  const Case cases[] = {
      {0, 2, 10, 12},  {9, 2, 10, 12},  {10, 3, 13, 15}, {12, 3, 13, 15},
      {13, 4, 16, 18}, {15, 4, 16, 18}, {16, 5, 10, 13}, {25, 5, 10, 13},
      {26, 6, 16, 19}, {31, 6, 16, 19}, {32, 7, 16, 22}, {79, 7, 16, 22},
  };
  for (const Case& c : cases) {
    CAPTURE(c.index);
    EXPECT_EQ(testing::ExposeKBitsType(c.index), c.type);
    EXPECT_EQ(testing::ExposeKOffsetBits(c.index), c.offset_bits);
    EXPECT_EQ(testing::ExposeKLengthBits(c.index), c.length_bits);
  }
}

TEST_CASE("sampling looks at ten offsets of each whole 43-byte stretch") {
  unsigned char content[86];
  for (int i = 0; i < 86; ++i) content[i] = static_cast<unsigned char>(i);
  uint8_t masks[256];
  Entropy::SampleContent(content, 86, masks);
  struct Case {
    int value, mask;
  };
  const Case cases[] = {{0, 1},   {2, 2},   {7, 4},  {13, 8}, {16, 16}, {23, 1},
                        {25, 2},  {30, 4},  {36, 8}, {39, 1}, {43, 1},  {59, 16},
                        {82, 1},  {1, 0},   {42, 0}, {84, 0}, {85, 0}};
  for (const Case& c : cases) {
    CAPTURE(c.value);
    EXPECT_EQ(masks[c.value], c.mask);
  }
}

TEST_CASE("the entropy code pays only for skewed samples") {
  uint8_t classes[256];
  for (uint8_t& c : classes) c = 0;
  EXPECT_FALSE(Entropy::CountSamples(classes));
  for (int x = 0; x < 32; ++x) classes[x * 8] = 15;
  EXPECT(Entropy::CountSamples(classes));
}

struct Code {
  int from, to;  // byte values, inclusive
  int length;
  int first_code;  // the code of the first value; later ones count up
};

void ExpectCodes(const uint8_t classes[256], const std::vector<Code>& expected) {
  EntropyCodeBuilder builder;
  uint16_t codes[256];
  uint8_t lengths[256];
  builder.FindLimits(classes);
  builder.ProduceSymbolOrder(classes, codes, lengths);
  for (const Code& range : expected) {
    for (int x = range.from; x <= range.to; ++x) {
      CAPTURE(x);
      EXPECT_EQ(lengths[x], range.length);
      const int code = range.length == 10 ? 0x300 + x : range.first_code + x - range.from;
      EXPECT_EQ(codes[x], code);
    }
  }
}

TEST_CASE("one class for all values: the lowest 32 get 6 bits, the next 64 get 8") {
  uint8_t classes[256] = {0};
  ExpectCodes(classes, {{0, 31, 6, 0}, {32, 95, 8, 0x80}, {96, 255, 10, 0}});
  for (uint8_t& c : classes) c = 7;
  ExpectCodes(classes, {{0, 31, 6, 0}, {32, 95, 8, 0x80}, {96, 255, 10, 0}});
}

TEST_CASE("higher classes win the short codes, ties go to lower byte values") {
  uint8_t classes[256] = {0};
  for (int x = 200; x < 210; ++x) classes[x] = 15;
  for (int x = 0; x < 50; ++x) classes[x] = 10;
  // Class 15 (10 values) and 22 of class 10 get 6 bits; the other 28 of
  // class 10 and the first 36 of class 0 get 8 bits.
  ExpectCodes(classes, {{0, 21, 6, 0},
                        {22, 49, 8, 0x80},
                        {50, 85, 8, 0x80 + 28},
                        {86, 199, 10, 0},
                        {200, 209, 6, 22},
                        {210, 255, 10, 0}});
}

TEST_CASE("the table mask, group bytes and width flags") {
  uint8_t lengths[256];
  for (int x = 0; x < 256; ++x) lengths[x] = x < 32 ? 6 : x < 96 ? 8 : 10;
  char mask[48];
  EXPECT_EQ(Entropy::BuildEntropyCodeBitmask(lengths, mask), 28);
  std::string expected("\xff\xf0\x00\x00", 4);
  expected += std::string(12, '\xff') + std::string("\xff\xff\xff\xff") + std::string(8, '\0');
  EXPECT_EQ(std::string(mask, 28), expected);

  // Table symbols only in groups 1 and 31: two group bytes.
  for (int x = 0; x < 256; ++x) lengths[x] = 10;
  for (int x = 8; x < 16; ++x) lengths[x] = 6;
  for (int x = 248; x < 256; ++x) lengths[x] = 8;
  EXPECT_EQ(Entropy::BuildEntropyCodeBitmask(lengths, mask), 18);
  EXPECT_EQ(std::string(mask, 18),
            std::string("\x40\x00\x00\x01" "\xff\xff" "\xff\x00", 8) + std::string(10, '\0'));
}

}  // namespace
}  // namespace krelmo
}  // namespace compression
}  // namespace util
