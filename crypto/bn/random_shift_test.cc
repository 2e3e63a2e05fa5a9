#include <string.h>

#include <string>
#include <vector>

#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

BIGNUM* Words(std::vector<BN_ULONG> w, bool negative = false) {
  BIGNUM* bn = BN_new();
  for (size_t i = w.size(); i-- > 0;) {
    REQUIRE(BN_lshift(bn, bn, 64));
    REQUIRE(BN_add_word(bn, w[i]));
  }
  BN_set_negative(bn, negative);
  return bn;
}

std::vector<BN_ULONG> ToWords(const BIGNUM* bn) {
  return std::vector<BN_ULONG>(bn->words, bn->words + bn->used);
}

int PopReason() { return ERR_GET_REASON(ERR_get_error()); }

TEST_CASE("BN_rand forces the top and bottom bits it is asked to") {
  BIGNUM* r = BN_new();
  REQUIRE(BN_rand(r, 1, 0, 0));
  EXPECT(BN_is_one(r));
  for (int i = 0; i < 200; i++) {
    REQUIRE(BN_rand(r, 8, 1, 1));
    REQUIRE(r->used == 1);
    EXPECT(r->words[0] >= 0xc1);
    EXPECT(r->words[0] <= 0xff);
    EXPECT(BN_is_odd(r));

    REQUIRE(BN_rand(r, 9, 1, 0));
    EXPECT_EQ(r->words[0] >> 7, 3u);  // first byte 1, second with its top bit
    REQUIRE(BN_rand(r, 130, 0, 0));
    EXPECT_EQ(BN_num_bits(r), 130u);
    REQUIRE(BN_rand(r, 130, -1, 0));
    EXPECT(BN_num_bits(r) <= 130u);
  }
  REQUIRE(BN_rand(r, 0, 0, 0));
  EXPECT(BN_is_zero(r));
  EXPECT_EQ(BN_rand(nullptr, 8, 0, 0), 0);
  // Without forcing, short results come up.
  bool shorter = false;
  for (int i = 0; i < 100 && !shorter; i++) {
    REQUIRE(BN_rand(r, 8, -1, 0));
    shorter = BN_num_bits(r) < 8;
  }
  EXPECT(shorter);
  BN_free(r);
}

TEST_CASE("BN_rand_range stays below its range and refuses empty ones") {
  BIGNUM* r = BN_new();
  BIGNUM* range = BN_new();
  REQUIRE(BN_set_word(range, 1));
  REQUIRE(BN_rand_range(r, range));
  EXPECT(BN_is_zero(r));
  // 4 is 100 in binary (drawn with a bit more and folded), 6 is not.
  for (BN_ULONG limit : {BN_ULONG{4}, BN_ULONG{6}}) {
    REQUIRE(BN_set_word(range, limit));
    bool seen[8] = {};
    for (int i = 0; i < 400; i++) {
      REQUIRE(BN_rand_range(r, range));
      const BN_ULONG v = BN_is_zero(r) ? 0 : r->words[0];
      REQUIRE(v < limit);
      seen[v] = true;
    }
    for (BN_ULONG v = 0; v < limit; v++) EXPECT(seen[v]);
  }
  ERR_clear_error();
  BN_zero(range);
  EXPECT_EQ(BN_rand_range(r, range), 0);
  EXPECT_EQ(PopReason(), BN_R_INVALID_RANGE);
  REQUIRE(BN_set_word(range, 5));
  BN_set_negative(range, 1);
  EXPECT_EQ(BN_rand_range(r, range), 0);
  EXPECT_EQ(PopReason(), BN_R_INVALID_RANGE);
  BN_free(r);
  BN_free(range);
}

TEST_CASE("BN_generate_dsa_nonce stays in range and refuses a 13-word key") {
  BIGNUM* out = BN_new();
  BIGNUM* range = BN_new();
  BIGNUM* priv = Words({1, 2, 3});
  const uint8_t message[] = "message";
  // 2^255 + 19: 32 bytes, nothing masked; a 9-bit range masks 7 bits.
  REQUIRE(BN_set_bit(range, 255));
  REQUIRE(BN_add_word(range, 19));
  bool top_bit_seen = false;
  for (int i = 0; i < 50; i++) {
    REQUIRE(BN_generate_dsa_nonce(out, range, priv, message, sizeof(message), nullptr));
    EXPECT(BN_cmp(out, range) < 0);
    top_bit_seen |= BN_num_bits(out) > 250;
  }
  EXPECT(top_bit_seen);
  REQUIRE(BN_set_word(range, 300));
  for (int i = 0; i < 50; i++) {
    REQUIRE(BN_generate_dsa_nonce(out, range, priv, message, sizeof(message), nullptr));
    EXPECT(BN_cmp(out, range) < 0);
  }
  ERR_clear_error();
  BIGNUM* big = Words(std::vector<BN_ULONG>(13, 1));
  EXPECT_EQ(BN_generate_dsa_nonce(out, range, big, message, sizeof(message), nullptr), 0);
  EXPECT_EQ(PopReason(), BN_R_PRIVATE_KEY_TOO_LARGE);
  BIGNUM* twelve = Words(std::vector<BN_ULONG>(12, 1));
  EXPECT(BN_generate_dsa_nonce(out, range, twelve, message, sizeof(message), nullptr));
  BN_zero(range);
  EXPECT_EQ(BN_generate_dsa_nonce(out, range, priv, message, sizeof(message), nullptr), 0);
  EXPECT_EQ(PopReason(), BN_R_DIV_BY_ZERO);
  BN_free(out);
  BN_free(range);
  BN_free(priv);
  BN_free(big);
  BN_free(twelve);
}

TEST_CASE("shifts move the magnitude and keep the sign") {
  struct Case {
    std::vector<BN_ULONG> a;
    bool negative;
    int left, right;  // one of them is used
    std::vector<BN_ULONG> want;
  };
  const Case cases[] = {
      {{5}, true, 70, -1, {0, 5 << 6}},
      {{1}, false, 64, -1, {0, 1}},
      {{0x8000000000000000}, false, 1, -1, {0, 1}},
      {{0, 1}, false, -1, 64, {1}},
      {{0, 1}, false, -1, 65, {}},
      {{7}, false, -1, 64, {}},
      {{0, 0, 0x10}, true, -1, 68, {0, 1}},
      {{1, 3}, false, -1, 1, {0x8000000000000000, 1}},
      {{1, 1}, false, -1, 1, {0x8000000000000000}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.left);
    CAPTURE(c.right);
    BIGNUM* a = Words(c.a, c.negative);
    BIGNUM* r = BN_new();
    REQUIRE((c.left >= 0 ? BN_lshift(r, a, c.left) : BN_rshift(r, a, c.right)));
    EXPECT(ToWords(r) == c.want);
    EXPECT_EQ(BN_is_negative(r), c.negative && !c.want.empty());
    // In place, the same.
    REQUIRE((c.left >= 0 ? BN_lshift(a, a, c.left) : BN_rshift(a, a, c.right)));
    EXPECT(ToWords(a) == c.want);
    // By one bit through the one-bit forms.
    if (c.left == 1 || c.right == 1) {
      BIGNUM* b = Words(c.a, c.negative);
      REQUIRE((c.left == 1 ? BN_lshift1(r, b) : BN_rshift1(r, b)));
      EXPECT(ToWords(r) == c.want);
      REQUIRE((c.left == 1 ? BN_lshift1(b, b) : BN_rshift1(b, b)));
      EXPECT(ToWords(b) == c.want);
      BN_free(b);
    }
    BN_free(a);
    BN_free(r);
  }
  BIGNUM* one = Words({1});
  REQUIRE(BN_rshift1(one, one));
  EXPECT_EQ(one->used, 0);
  ERR_clear_error();
  EXPECT_EQ(BN_lshift(one, one, -1), 0);
  EXPECT_EQ(PopReason(), BN_R_NEGATIVE_NUMBER);
  EXPECT_EQ(BN_rshift(one, one, -1), 0);
  EXPECT_EQ(PopReason(), BN_R_NEGATIVE_NUMBER);
  BN_free(one);
}

TEST_CASE("single bits and masks") {
  BIGNUM* a = BN_new();
  REQUIRE(BN_set_bit(a, 200));
  EXPECT_EQ(a->used, 4);
  EXPECT(BN_is_bit_set(a, 200));
  EXPECT(!BN_is_bit_set(a, 199));
  EXPECT(!BN_is_bit_set(a, 1000));
  EXPECT(!BN_is_bit_set(a, -1));
  EXPECT_EQ(BN_set_bit(a, -1), 0);
  REQUIRE(BN_set_bit(a, 3));
  REQUIRE(BN_clear_bit(a, 200));
  EXPECT_EQ(a->used, 1);  // leading zero words dropped
  EXPECT_EQ(BN_clear_bit(a, 300), 0);
  EXPECT_EQ(BN_clear_bit(a, -2), 0);

  BIGNUM* m = Words({0x1234, 0x5678});
  EXPECT_EQ(BN_mask_bits(m, 128), 0);
  EXPECT(ToWords(m) == std::vector<BN_ULONG>({0x1234, 0x5678}));
  REQUIRE(BN_mask_bits(m, 64));
  EXPECT(ToWords(m) == std::vector<BN_ULONG>({0x1234}));
  REQUIRE(BN_mask_bits(m, 8));
  EXPECT(ToWords(m) == std::vector<BN_ULONG>({0x34}));
  EXPECT_EQ(BN_mask_bits(m, -1), 0);
  BN_free(a);
  BN_free(m);
}

}  // namespace
