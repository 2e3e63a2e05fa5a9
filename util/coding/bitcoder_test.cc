#include "util/coding/bitcoder.h"

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// The first n bits of the buffer in stream order, as '0' and '1'.
std::string StreamBits(const unsigned char* buf, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back((buf[i / 8] >> (i % 8)) & 1 ? '1' : '0');
  return s;
}

TEST_CASE("gamma codes: the unary length prefix, then the bits below the top one") {
  struct Case {
    uint32 x;
    const char* bits;  // stream order
  } cases[] = {
      {1, "0"},
      {2, "100"},
      {3, "101"},
      {4, "11000"},
      {7, "11011"},
      {255, "111111101111111"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.x);
    unsigned char buf[8] = {};
    BitEncoder be(buf, sizeof buf);
    be.PutGamma(c.x);
    const int n = static_cast<int>(strlen(c.bits));
    EXPECT_EQ(be.Bits(), static_cast<uint64>(n));
    be.Flush(0);
    EXPECT_EQ(StreamBits(buf, n), c.bits);

    // The table path and the computed path agree.
    unsigned char buf2[8] = {};
    BitEncoder be2(buf2, sizeof buf2);
    be2.InternalPutGamma(c.x);
    be2.Flush(0);
    EXPECT_EQ(memcmp(buf, buf2, sizeof buf), 0);
  }
}

TEST_CASE("PutUnary writes whole words of ones once the pending word fills") {
  unsigned char buf[16];
  memset(buf, 0xAA, sizeof buf);
  {
    BitEncoder be(buf, sizeof buf);
    be.PutUnary(33);
    EXPECT_EQ(be.Bits(), 33u);  // one word written, the zero bit pending
    EXPECT_EQ(LittleEndian::Load32(buf), 0xFFFFFFFFu);
    EXPECT_EQ(buf[4], 0xAA);  // nothing beyond the word yet
    be.Flush(0);
    EXPECT_EQ(buf[4], 0x00);
  }
  memset(buf, 0xAA, sizeof buf);
  {
    BitEncoder be(buf, sizeof buf);
    be.PutUnary(32);
    EXPECT_EQ(be.Bits(), 32u);
    EXPECT_EQ(LittleEndian::Load32(buf), 0x7FFFFFFFu);
    be.Flush(1);  // nothing pending: nothing more written
    EXPECT_EQ(buf[4], 0xAA);
  }
  memset(buf, 0, sizeof buf);
  {
    BitEncoder be(buf, sizeof buf);
    be.PutBits(0, 3);
    be.PutUnary(70);  // fills the first word, one more word, 9 bits pending
    EXPECT_EQ(be.Bits(), 73u);
    be.Flush(0);
    EXPECT_EQ(StreamBits(buf, 74), "000" + std::string(69, '1') + "00");
  }
}

TEST_CASE("PutBits of 32 bits over pending bits carries the top bits over") {
  unsigned char buf[8] = {};
  BitEncoder be(buf, sizeof buf);
  be.PutBits(0x15, 5);  // 10101
  be.PutBits(0xF8000003, 32);
  // The word holds the 5 pending bits and the low 27 bits of the value.
  EXPECT_EQ(LittleEndian::Load32(buf), (0x3u << 5) | 0x15);
  EXPECT_EQ(be.Bits(), 37u);
  be.Flush(0);
  EXPECT_EQ(buf[4], 0x1F);  // the value's top 5 bits
}

TEST_CASE("Flush pads to a byte with ones or zeros") {
  unsigned char buf[8];
  memset(buf, 0, sizeof buf);
  {
    BitEncoder be(buf, sizeof buf);
    be.PutBits(0x5, 3);
    be.Flush(1);
    EXPECT_EQ(be.Bits(), 8u);
    EXPECT_EQ(buf[0], 0xFD);  // 101 then five ones
    EXPECT_EQ(buf[1], 0);
  }
  memset(buf, 0xEE, sizeof buf);
  {
    BitEncoder be(buf, sizeof buf);
    be.PutBits(0x5, 3);
    be.Flush(0);
    EXPECT_EQ(buf[0], 0x05);
    EXPECT_EQ(buf[1], 0xEE);
  }
  memset(buf, 0xEE, sizeof buf);
  {
    BitEncoder be(buf, sizeof buf);
    be.Flush(0);
    EXPECT_EQ(be.Bits(), 0u);
    EXPECT_EQ(buf[0], 0xEE);
    be.PutBits(0x123456, 25);
    be.Flush(0);
    EXPECT_EQ(be.Bits(), 32u);
    EXPECT_EQ(LittleEndian::Load32(buf), 0x123456u);
  }
}

TEST_CASE("large gamma codes read back unchanged") {
  const uint32 values[] = {256, 1000, (1u << 31) + 1, 0xFFFFFFFF, 65536, 1};
  unsigned char buf[64] = {};
  BitEncoder be(buf, sizeof buf);
  for (uint32 v : values) be.InternalPutGamma(v);
  be.Flush(0);
  BitDecoder bd(buf, sizeof buf);
  for (uint32 v : values) {
    CAPTURE(v);
    uint32 out = 0;
    REQUIRE(bd.GetGamma(&out));
    EXPECT_EQ(out, v);
  }
}

TEST_CASE("a mixed stream of fields, unary and gamma codes reads back") {
  std::mt19937 rng(25);
  struct Item {
    int kind;  // 0 field, 1 unary, 2 gamma
    uint32 value;
    int nbits;
  };
  std::vector<Item> items;
  for (int i = 0; i < 5000; ++i) {
    Item it;
    it.kind = static_cast<int>(rng() % 3);
    if (it.kind == 0) {
      it.nbits = static_cast<int>(rng() % 33);
      it.value = static_cast<uint32>(BitEncoder::LowBits(rng(), it.nbits));
    } else if (it.kind == 1) {
      it.value = 1 + rng() % (rng() % 8 == 0 ? 200 : 20);
      it.nbits = 0;
    } else {
      it.value = 1 + (rng() >> (rng() % 32));
      it.nbits = 0;
    }
    items.push_back(it);
  }
  std::vector<unsigned char> buf(64 * 1024, 0);
  BitEncoder be(buf.data(), buf.size());
  uint64 expected_bits = 0;
  for (const Item& it : items) {
    if (it.kind == 0) {
      be.PutBits(it.value, it.nbits);
      expected_bits += it.nbits;
    } else if (it.kind == 1) {
      be.PutUnary(it.value);
      expected_bits += it.value;
    } else {
      be.PutGamma(it.value);
      expected_bits += 2 * BitEncoder::FloorLogBase2(it.value) + 1;
    }
  }
  EXPECT_EQ(be.Bits(), expected_bits);
  be.Flush(1);
  // An exact-size copy: ASan sees any read past the end.
  std::vector<unsigned char> in(buf.begin(), buf.begin() + (expected_bits + 7) / 8);
  BitDecoder bd(in.data(), in.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    CAPTURE(i);
    uint32 out = 0;
    if (it.kind == 0) {
      REQUIRE(bd.GetBits(it.nbits, &out));
    } else if (it.kind == 1) {
      REQUIRE(bd.GetUnary(&out));
    } else {
      REQUIRE(bd.GetGamma(&out));
    }
    REQUIRE_EQ(out, it.value);
  }
  // Only the padding ones are left: no zero bit ends another unary code.
  uint32 out;
  EXPECT_FALSE(bd.GetUnary(&out));
}

TEST_CASE("a BitDecoder near the end loads the last bytes one by one") {
  const unsigned char three[] = {0x11, 0x22, 0x33};
  BitDecoder bd(three, sizeof three);
  uint32 out = 0;
  EXPECT_FALSE(bd.GetBits(25, &out));
  EXPECT(bd.GetBits(24, &out));
  EXPECT_EQ(out, 0x332211u);
  EXPECT_FALSE(bd.GetBits(1, &out));
  EXPECT(bd.GetBits(0, &out));
  EXPECT_EQ(out, 0u);

  // A field that spans the 64-bit word and the byte-wise tail.
  const unsigned char ten[] = {0, 0, 0, 0, 0, 0, 0, 0xF0, 0xAB, 0x01};
  bd.reset(ten, sizeof ten);
  REQUIRE(bd.GetBits(32, &out));
  REQUIRE(bd.GetBits(28, &out));
  REQUIRE(bd.GetBits(16, &out));
  EXPECT_EQ(out, 0x1ABFu);  // 4 bits from the word, 12 from the tail
  REQUIRE(bd.GetBits(4, &out));
  EXPECT_EQ(out, 0u);
  EXPECT_FALSE(bd.GetBits(1, &out));
}

TEST_CASE("GetUnary and GetGamma fail at the end of the input") {
  const unsigned char ones[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF};
  uint32 out;
  BitDecoder bd(ones, sizeof ones);
  EXPECT_FALSE(bd.GetUnary(&out));
  bd.reset(ones, sizeof ones);
  EXPECT_FALSE(bd.GetGamma(&out));

  // A unary run longer than 64 bits that ends inside the input.
  const unsigned char run[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0x7F};
  bd.reset(run, sizeof run);
  EXPECT(bd.GetUnary(&out));
  EXPECT_EQ(out, 144u);

  // A gamma prefix asking for more value bits than a 32-bit value has.
  unsigned char big[16] = {};
  BitEncoder be(big, sizeof big);
  be.PutUnary(40);
  be.PutBits(0, 32);
  be.PutBits(0, 32);
  be.Flush(0);
  bd.reset(big, sizeof big);
  EXPECT_FALSE(bd.GetGamma(&out));
}

TEST_CASE("bit coder helpers: widths, low bits, reversal and text") {
  struct Case {
    uint64 n;
    int bits;
  } cases[] = {
      {0, 1},  {1, 1},  {2, 2},  {255, 8}, {256, 9}, {0xFFFFFFFF, 32},
      {uint64{1} << 32, 33}, {~uint64{0}, 64},
  };
  for (const Case& c : cases) {
    CAPTURE(c.n);
    EXPECT_EQ(BitEncoder::BitsRequired64(c.n), c.bits);
    EXPECT_EQ(BitEncoder::FloorLogBase2(c.n), c.bits == 1 ? 0 : c.bits - 1);
    if (c.n <= 0xFFFFFFFF) {
      EXPECT_EQ(BitEncoder::BitsRequired(static_cast<uint32>(c.n)), c.bits);
    }
  }
  EXPECT_EQ(BitEncoder::FloorLogBase2(0), 0);

  EXPECT_EQ(BitEncoder::LowBits(~uint64{0}, 0), 0u);
  EXPECT_EQ(BitEncoder::LowBits(0xABCD, 8), 0xCDu);
  EXPECT_EQ(BitEncoder::LowBits(~uint64{0}, 64), ~uint64{0});

  EXPECT_EQ(BitEncoder::ReverseBits(0, 0xFFFF), 0u);
  EXPECT_EQ(BitEncoder::ReverseBits(1, 1), 1u);
  EXPECT_EQ(BitEncoder::ReverseBits(3, 0x1), 0x4u);
  EXPECT_EQ(BitEncoder::ReverseBits(4, 0xB), 0xDu);
  EXPECT_EQ(BitEncoder::ReverseBits(32, 1), 0x80000000u);

  char text[10];
  EXPECT_EQ(BitEncoder::UnparseLSBFirst(text, 0x6, 4), text);
  EXPECT_EQ(std::string(text), "0110");
  BitEncoder::UnparseLSBFirst(text, 0xFF, 0);
  EXPECT_EQ(std::string(text), "");
}

TEST_CASE("bit coder misuse stops the process") {
  EXPECT_DEATH(
      {
        unsigned char buf[4];
        BitEncoder be(buf, sizeof buf);
        be.PutBits(0, 32);
        be.PutBits(0, 32);
      },
      "Check failed: avail() >= sizeof(v)");
  EXPECT_DEATH(
      {
        unsigned char buf[8] = {};
        BitDecoder bd(buf, sizeof buf);
        uint32 out;
        bd.GetBits(33, &out);
      },
      "Check failed: nbits <= 32");
  EXPECT_DEATH(
      {
        unsigned char buf[8] = {};
        BitDecoder bd(buf, sizeof buf);
        uint32 out;
        bd.GetBits(-1, &out);
      },
      "Check failed: nbits >= 0");
  EXPECT_DEATH(
      {
        unsigned char buf[8] = {};
        BitEncoder be(buf, sizeof buf);
        be.PutUnary(0);
      },
      "x >= 1");
}

}  // namespace
