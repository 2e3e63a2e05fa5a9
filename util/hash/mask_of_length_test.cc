#include "util/hash/mask_of_length.h"

#include "base/int128.h"
#include "base/integral_types.h"
#include "testing/test.h"

namespace {

TEST_CASE("MaskOfLength sets the low k bits, all of them at the type's width") {
  EXPECT_EQ(MaskOfLength<uint32>(1), 1u);
  EXPECT_EQ(MaskOfLength<uint32>(5), 0x1Fu);
  EXPECT_EQ(MaskOfLength<uint32>(31), 0x7FFFFFFFu);
  EXPECT_EQ(MaskOfLength<uint32>(32), 0xFFFFFFFFu);
  EXPECT_EQ(MaskOfLength<uint64>(33), 0x1FFFFFFFFull);
  EXPECT_EQ(MaskOfLength<uint64>(64), ~uint64{0});
  EXPECT(MaskOfLength<uint128>(64) == uint128(~uint64{0}));
  EXPECT(MaskOfLength<uint128>(65) == uint128(1, ~uint64{0}));
  EXPECT(MaskOfLength<uint128>(128) == uint128(kuint128max));
}

}  // namespace
