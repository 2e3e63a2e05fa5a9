#include "util/hash/fp_format_converter.h"

#include "testing/test.h"
#include "util/coding/endian.h"

namespace {

using DoubleLE = FPFormatConverter<double, uint64, &LittleEndian::ToHost64,
                                   &LittleEndian::FromHost64>;
using FloatLE = FPFormatConverter<float, uint32, &LittleEndian::ToHost32,
                                  &LittleEndian::FromHost32>;

TEST_CASE("little-endian doubles and floats load from bytes") {
  // 1.5 is 0x3FF8000000000000; -2.25 is 0xC0100000.
  EXPECT_EQ(DoubleLE::LoadFromBuf("\0\0\0\0\0\0\xf8\x3f"), 1.5);
  EXPECT_EQ(DoubleLE::ToHostFP(0x3FF8000000000000ull), 1.5);
  EXPECT_EQ(FloatLE::LoadFromBuf("\0\0\x10\xc0"), -2.25f);
  EXPECT_EQ(FloatLE::ToHostFP(0xC0100000u), -2.25f);
  // Unaligned.
  const char buf[] = "x\0\0\0\0\0\0\xf8\x3f";
  EXPECT_EQ(DoubleLE::LoadFromBuf(buf + 1), 1.5);
}

}  // namespace
