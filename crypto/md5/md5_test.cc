#include "crypto/md5/md5.h"

#include <string.h>

#include <string>

#include "crypto/md4/md4.h"
#include "crypto/test_util.h"
#include "testing/death.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;

const char kDigits[] =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

std::string Md4(const std::string& m, size_t chunk = 0) {
  MD4_CTX ctx;
  MD4_Init(&ctx);
  if (chunk == 0) chunk = m.size() + 1;
  for (size_t off = 0; off < m.size(); off += chunk) {
    MD4_Update(&ctx, m.data() + off, std::min(chunk, m.size() - off));
  }
  uint8_t out[16];
  MD4_Final(out, &ctx);
  return Hex(out, 16);
}

std::string Md5(const std::string& m, size_t chunk = 0) {
  MD5_CTX ctx;
  MD5_Init(&ctx);
  if (chunk == 0) chunk = m.size() + 1;
  for (size_t off = 0; off < m.size(); off += chunk) {
    MD5_Update(&ctx, m.data() + off, std::min(chunk, m.size() - off));
  }
  uint8_t out[16];
  MD5_Final(out, &ctx);
  return Hex(out, 16);
}

TEST_CASE("MD4 and MD5 of the RFC test suites") {
  struct Case {
    std::string msg;
    const char* md4;
    const char* md5;
  };
  const Case cases[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "bde52cb31de33e46245e05fbdbd6fb24", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "d9130a8164549fe818874806e1c7014b", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9",
       "c3fcd3d76192e4007dfb496cca67e13b"},
      {kDigits, "e33b4ddc9c38f2199c3e7b164fcc0536", "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.msg);
    EXPECT_EQ(Md4(c.msg), c.md4);
    EXPECT_EQ(Md5(c.msg), c.md5);
  }
}

TEST_CASE("MD4 and MD5 across the padding edge, in any chunks") {
  for (size_t len = 55; len <= 65; len++) {
    CAPTURE(len);
    const std::string msg = testing::RandomBytes(len, static_cast<uint32_t>(len));
    for (size_t chunk : {1, 63, 64}) {
      CAPTURE(chunk);
      EXPECT_EQ(Md4(msg, chunk), Md4(msg));
      EXPECT_EQ(Md5(msg, chunk), Md5(msg));
    }
    // A second padding block from 56 bytes on: the final state differs
    // from one that pads into the data's own last block.
    MD5_CTX ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, msg.data(), len);
    EXPECT_EQ(ctx.data_len, len % 64);
    EXPECT_EQ(ctx.bit_count_low, 8 * len);
  }
  MD5_CTX ctx;
  MD5_Init(&ctx);
  MD5_Update(&ctx, "abc", 3);
  MD5_CTX before = ctx;
  EXPECT_EQ(MD5_Update(&ctx, nullptr, 0), 1);
  EXPECT_EQ(memcmp(&before, &ctx, sizeof(ctx)), 0);
}

TEST_CASE("MD5 with a null output uses one static buffer") {
  uint8_t* first = MD5(Bytes(std::string("abc")), 3, nullptr);
  EXPECT_EQ(Hex(first, 16), "900150983cd24fb0d6963f7d28e17f72");
  uint8_t* second = MD5(Bytes(std::string("a")), 1, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Hex(first, 16), "0cc175b9c0f1b6a831c399e269772661");
  uint8_t own[16];
  EXPECT_EQ(MD5(Bytes(std::string("abc")), 3, own), own);
}

TEST_CASE("MD5_Transform and MD4_Transform leave the counts and buffer alone") {
  const std::string block = testing::RandomBytes(64, 3);
  MD5_CTX ctx;
  MD5_Init(&ctx);
  MD5_Transform(&ctx, Bytes(block));
  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  md5_block_asm_data_order(state, Bytes(block), 1);
  EXPECT_EQ(memcmp(ctx.h, state, 16), 0);
  EXPECT_EQ(ctx.data_len, 0u);
  EXPECT_EQ(ctx.bit_count_low, 0u);
  md5_block_asm_data_order(state, Bytes(block), 0);
  EXPECT_EQ(memcmp(ctx.h, state, 16), 0);

  MD4_CTX ctx4;
  MD4_Init(&ctx4);
  MD4_Transform(&ctx4, Bytes(block));
  uint32_t state4[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  md4_block_data_order(state4, Bytes(block), 1);
  EXPECT_EQ(memcmp(ctx4.h, state4, 16), 0);
  EXPECT_EQ(ctx4.bit_count_low, 0u);
}

TEST_CASE("Final on a damaged context dies with the assertion") {
  EXPECT_DEATH(
      {
        MD5_CTX ctx;
        MD5_Init(&ctx);
        ctx.data_len = 64;
        uint8_t out[16];
        MD5_Final(out, &ctx);
      },
      "assert.h assertion failed at crypto/md5/../digest/md32_common:287 in int "
      "MD5_Final(uint8_t *, MD5_CTX *): n < 64");
  EXPECT_DEATH(
      {
        MD4_CTX ctx;
        MD4_Init(&ctx);
        ctx.data_len = 70;
        uint8_t out[16];
        MD4_Final(out, &ctx);
      },
      "assert.h assertion failed at crypto/md4/../digest/md32_common:287 in int "
      "MD4_Final(uint8_t *, MD4_CTX *): n < 64");
}

}  // namespace
