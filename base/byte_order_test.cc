#include "base/byte_order.h"

#include "testing/test.h"

namespace {

TEST_CASE("byte swaps reverse the bytes; network order is big-endian") {
  EXPECT_EQ(tbswap_16(0x1234), 0x3412);
  EXPECT_EQ(tbswap_32(0x11223344), 0x44332211u);
  EXPECT_EQ(tbswap_64(0x0102030405060708ull), 0x0807060504030201ull);
  EXPECT_EQ(thtons(0x1234), 0x3412);
  EXPECT_EQ(thtonl(0x11223344), 0x44332211u);
}

}  // namespace
