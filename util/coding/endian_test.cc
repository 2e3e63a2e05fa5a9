#include "util/coding/endian.h"

#include <string.h>

#include "testing/test.h"

namespace {

TEST_CASE("little-endian stores put the low byte first, at any alignment") {
  unsigned char buf[24];
  memset(buf, 0xEE, sizeof buf);
  LittleEndian::Store16(buf + 1, 0x0102);
  LittleEndian::Store32(buf + 3, 0x03040506);
  LittleEndian::Store64(buf + 7, 0x0708090A0B0C0D0Eull);
  const unsigned char want[] = {0xEE, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03,
                                0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x09, 0x08,
                                0x07, 0xEE};
  EXPECT_EQ(memcmp(buf, want, sizeof want), 0);
  EXPECT_EQ(LittleEndian::Load32(buf + 3), 0x03040506u);
  EXPECT_EQ(LittleEndian::Load64(buf + 7), 0x0708090A0B0C0D0Eull);
  EXPECT(LittleEndian::IsLittleEndian());
  EXPECT_EQ(LittleEndian::FromHost32(0x1234), 0x1234u);
  EXPECT_EQ(LittleEndian::ToHost64(0x1234), 0x1234u);
}

TEST_CASE("Store128 writes the low half first and Load128 reads it back") {
  unsigned char buf[17];
  const uint128 v(0x1112131415161718ull, 0x0102030405060708ull);
  LittleEndian::Store128(buf + 1, v);
  EXPECT_EQ(buf[1], 0x08);  // the low byte of the low half
  EXPECT_EQ(buf[8], 0x01);
  EXPECT_EQ(buf[9], 0x18);
  EXPECT_EQ(buf[16], 0x11);
  EXPECT(LittleEndian::Load128(buf + 1) == v);
}

TEST_CASE("big-endian loads and stores put the high byte first") {
  unsigned char buf[16];
  BigEndian::Store32(buf + 1, 0x01020304);
  BigEndian::Store64(buf + 5, 0x05060708090A0B0Cull);
  const unsigned char want[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
  EXPECT_EQ(memcmp(buf + 1, want, sizeof want), 0);
  EXPECT_EQ(BigEndian::Load16(buf + 1), 0x0102);
  EXPECT_EQ(BigEndian::Load32(buf + 1), 0x01020304u);
  EXPECT_EQ(BigEndian::Load64(buf + 5), 0x05060708090A0B0Cull);
  EXPECT_EQ(BigEndian::FromHost32(0x01020304), 0x04030201u);
  EXPECT_EQ(BigEndian::ToHost16(0x0102), 0x0201);
  EXPECT_EQ(BigEndian::ToHost64(BigEndian::FromHost64(42)), 42u);
}

}  // namespace
