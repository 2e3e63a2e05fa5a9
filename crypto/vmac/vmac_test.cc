#include "crypto/vmac/vmac.h"

#include <stddef.h>
#include <string.h>

#include <string>

#include "crypto/test_util.h"
#include "crypto/vmac/rijndael.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;

const uint8_t kDraftKey[17] = "abcdefghijklmnop";

// The draft's nonce "bcdefghi" placed in the last eight bytes.
const uint8_t kDraftNonce[16] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};

// Contexts compared without their trailing padding.
bool SameContext(const vmac_ctx_t& a, const vmac_ctx_t& b) {
  return memcmp(&a, &b, offsetof(vmac_ctx_t, first_block_done) + sizeof(int)) == 0;
}

std::string Repeat(const std::string& s, size_t times) {
  std::string out;
  out.reserve(s.size() * times);
  for (size_t i = 0; i < times; i++) out += s;
  return out;
}

TEST_CASE("vmac gives the draft's VMAC-64 tags") {
  struct Case {
    size_t abc_repeats;
    uint64_t tag;
  };
  const Case cases[] = {{0, 0x2576be1c56d8b81bull},
                        {1, 0x2d376cf5b1813ce5ull},
                        {16, 0xe8421f61d573d298ull},
                        {100, 0x4492df6c5cac1bbeull},
                        {1000000, 0x09ba597dd7601113ull}};
  vmac_ctx_t ctx;
  vmac_set_key(kDraftKey, &ctx);
  for (const Case& c : cases) {
    CAPTURE(c.abc_repeats);
    const std::string m = Repeat("abc", c.abc_repeats);
    EXPECT(vmac(Bytes(m), static_cast<unsigned>(m.size()), kDraftNonce, nullptr, &ctx) == c.tag);
    // The same message with its whole blocks absorbed first.
    const unsigned whole = static_cast<unsigned>(m.size() / 128 * 128);
    vhash_update(Bytes(m), whole, &ctx);
    EXPECT(vmac(Bytes(m) + whole, static_cast<unsigned>(m.size()) - whole, kDraftNonce, nullptr,
                &ctx) == c.tag);
  }
}

TEST_CASE("vmac_set_key derives masked polynomial keys and L3 keys below 2^64 - 257") {
  for (uint32_t seed = 1; seed <= 20; seed++) {
    CAPTURE(seed);
    const std::string key = testing::RandomBytes(16, seed);
    vmac_ctx_t ctx;
    memset(&ctx, 0x5a, sizeof(ctx));
    vmac_set_key(Bytes(key), &ctx);
    EXPECT((ctx.poly_key[0] & ~0x1fffffff1fffffffull) == 0);
    EXPECT((ctx.poly_key[1] & ~0x1fffffff1fffffffull) == 0);
    EXPECT(ctx.poly_accumulator[0] == ctx.poly_key[0]);
    EXPECT(ctx.poly_accumulator[1] == ctx.poly_key[1]);
    EXPECT(ctx.l3_key[0] < 0xfffffffffffffeffull);
    EXPECT(ctx.l3_key[1] < 0xfffffffffffffeffull);
    EXPECT(ctx.first_block_done == 0);
    const uint8_t empty_mark[16] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    EXPECT(memcmp(ctx.pad_nonce, empty_mark, 16) == 0);
    // NH key word 0 is the first half of AES(80 00 .. 00) read big-endian.
    uint8_t in[16] = {0x80}, out[16];
    rijndaelEncrypt(ctx.aes_key_schedule, 10, in, out);
    uint64_t word = 0;
    for (int i = 0; i < 8; i++) word = (word << 8) | out[i];
    EXPECT(ctx.nh_key[0] == word);
  }
}

TEST_CASE("vhash_update absorbs whole blocks only and ignores the rest") {
  const std::string m = testing::RandomBytes(200, 7);
  vmac_ctx_t a, b;
  vmac_set_key(kDraftKey, &a);
  b = a;
  vhash_update(Bytes(m), 200, &a);
  vhash_update(Bytes(m), 128, &b);
  EXPECT(a.first_block_done == 1);
  EXPECT(SameContext(a, b));
  // Shorter than a block changes nothing.
  vmac_ctx_t c = b;
  vhash_update(Bytes(m), 127, &c);
  EXPECT(SameContext(c, b));
}

TEST_CASE("vmac serves an even nonce and the odd one after it with one encryption") {
  vmac_ctx_t ctx;
  vmac_set_key(kDraftKey, &ctx);
  const std::string m = testing::RandomBytes(100, 3);
  const unsigned len = static_cast<unsigned>(m.size());
  uint8_t n2[16] = {}, n3[16] = {};
  n2[15] = 2;
  n3[15] = 3;
  const uint64_t hash = [&] {
    vmac_ctx_t copy = ctx;
    return vhash(Bytes(m), len, nullptr, &copy);
  }();

  // A miss on ...02 encrypts it and leaves the cache naming ...03.
  const uint64_t tag2 = vmac(Bytes(m), len, n2, nullptr, &ctx);
  EXPECT(memcmp(ctx.pad_nonce, n3, 16) == 0);
  uint8_t pad[16];
  uint8_t cleared[16] = {};
  cleared[15] = 2;
  rijndaelEncrypt(ctx.aes_key_schedule, 10, cleared, pad);
  EXPECT(memcmp(ctx.pad_block, pad, 16) == 0);
  uint64_t low_half = 0, high_half = 0;
  for (int i = 0; i < 8; i++) high_half = (high_half << 8) | pad[i];
  for (int i = 8; i < 16; i++) low_half = (low_half << 8) | pad[i];
  EXPECT(tag2 == high_half + hash);

  // ...03 hits: a marked pad block shows that nothing was encrypted.
  memset(ctx.pad_block + 8, 0, 8);
  EXPECT(vmac(Bytes(m), len, n3, nullptr, &ctx) == hash);
  EXPECT(vmac(Bytes(m), len, n3, nullptr, &ctx) == hash);  // a hit stays a hit

  // After the miss on ...02, ...02 itself misses again.
  vmac(Bytes(m), len, n2, nullptr, &ctx);
  EXPECT(memcmp(ctx.pad_block, pad, 16) == 0);
  EXPECT(vmac(Bytes(m), len, n3, nullptr, &ctx) == low_half + hash);
}

TEST_CASE("vmac's first call after keying encrypts its nonce") {
  vmac_ctx_t ctx;
  vmac_set_key(kDraftKey, &ctx);
  uint8_t nonce[16] = {};  // all zero: differs from the empty mark
  const uint64_t tag = vmac(nullptr, 0, nonce, nullptr, &ctx);
  uint8_t pad[16];
  rijndaelEncrypt(ctx.aes_key_schedule, 10, nonce, pad);
  uint64_t high = 0;
  for (int i = 0; i < 8; i++) high = (high << 8) | pad[i];
  vmac_ctx_t fresh;
  vmac_set_key(kDraftKey, &fresh);
  EXPECT(tag == high + vhash(nullptr, 0, nullptr, &fresh));
}

TEST_CASE("xvhash equals vhash for every length and absorbed prefix") {
  vmac_ctx_t ctx;
  vmac_set_key(Bytes(testing::RandomBytes(16, 11)), &ctx);
  const std::string m = testing::RandomBytes(700, 12);
  for (unsigned prefix : {0u, 128u, 384u}) {
    for (unsigned len : {0u, 1u, 16u, 17u, 127u, 128u, 129u, 255u, 256u, 300u}) {
      CAPTURE(prefix);
      CAPTURE(len);
      vmac_ctx_t a = ctx, b = ctx;
      vhash_update(Bytes(m), prefix, &a);
      vhash_update(Bytes(m), prefix, &b);
      const uint64_t expected = vhash(Bytes(m) + prefix, len, nullptr, &a);
      EXPECT(xvhash(Bytes(m) + prefix, len, nullptr, &b) == expected);
      EXPECT(SameContext(a, b));
      EXPECT(a.first_block_done == 0);
    }
  }
}

TEST_CASE("vhash_abort drops the message in progress and keeps keys and cache") {
  vmac_ctx_t ctx;
  vmac_set_key(kDraftKey, &ctx);
  uint8_t nonce[16] = {};
  vmac(nullptr, 0, nonce, nullptr, &ctx);
  const vmac_ctx_t before = ctx;
  const std::string m = testing::RandomBytes(256, 4);
  vhash_update(Bytes(m), 256, &ctx);
  vhash_abort(&ctx);
  EXPECT(SameContext(ctx, before));
  EXPECT(get_vmac_tag_len() == 64);
  EXPECT(get_use_sse() == 0);
}

}  // namespace
