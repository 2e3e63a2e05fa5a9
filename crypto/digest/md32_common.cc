#include "crypto/digest/md32_common.h"

#include <assert.h>
#include <string.h>

namespace crypto_internal {

void md32_update(const Md32Fields& ctx, md32_block_func block, const uint8_t* in, size_t len) {
  if (len == 0) return;

  const uint32_t low = *ctx.bit_count_low + (static_cast<uint32_t>(len) << 3);
  if (low < *ctx.bit_count_low) (*ctx.bit_count_high)++;
  *ctx.bit_count_high += static_cast<uint32_t>(static_cast<uint64_t>(len) >> 29);
  *ctx.bit_count_low = low;

  uint32_t n = *ctx.data_len;
  if (n != 0) {
    if (len < 64 && n + len < 64) {
      memcpy(ctx.data + n, in, len);
      *ctx.data_len += static_cast<uint32_t>(len);
      return;
    }
    const size_t take = 64 - n;
    memcpy(ctx.data + n, in, take);
    block(ctx.h, ctx.data, 1);
    *ctx.data_len = 0;
    memset(ctx.data, 0, 64);
    in += take;
    len -= take;
  }

  const size_t whole = len / 64;
  if (whole > 0) {
    block(ctx.h, in, whole);
    in += whole * 64;
    len -= whole * 64;
  }

  if (len != 0) {
    *ctx.data_len = static_cast<uint32_t>(len);
    memcpy(ctx.data, in, len);
  }
}

void md32_final(const Md32Fields& ctx, md32_block_func block, bool big_endian_length,
                const Md32AssertSite& site) {
  size_t n = *ctx.data_len;
  if (!(n < 64)) __assert_fail("n < 64", site.file, 287, site.function);

  ctx.data[n] = 0x80;
  n++;
  if (n > 64 - 8) {
    memset(ctx.data + n, 0, 64 - n);
    n = 0;
    block(ctx.h, ctx.data, 1);
  }
  memset(ctx.data + n, 0, 64 - 8 - n);

  uint32_t low = *ctx.bit_count_low, high = *ctx.bit_count_high;
  if (big_endian_length) {
    high = __builtin_bswap32(high);
    low = __builtin_bswap32(low);
    memcpy(ctx.data + 56, &high, 4);
    memcpy(ctx.data + 60, &low, 4);
  } else {
    memcpy(ctx.data + 56, &low, 4);
    memcpy(ctx.data + 60, &high, 4);
  }
  block(ctx.h, ctx.data, 1);
  *ctx.data_len = 0;
  memset(ctx.data, 0, 64);
}

}  // namespace crypto_internal
