#include <random>
#include <string>
#include <vector>

#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"
#include "crypto/err/err.h"
#include "testing/test.h"

namespace {

BIGNUM* Int(int64_t v) {
  BIGNUM* bn = BN_new();
  REQUIRE(BN_set_word(bn, static_cast<BN_ULONG>(v < 0 ? -v : v)));
  BN_set_negative(bn, v < 0);
  return bn;
}

int64_t Value(const BIGNUM* bn) {
  REQUIRE(bn->used <= 1);
  const int64_t v = bn->used == 0 ? 0 : static_cast<int64_t>(bn->words[0]);
  return bn->negative ? -v : v;
}

BIGNUM* Random(std::mt19937_64& rng, int words, bool negative) {
  BIGNUM* bn = BN_new();
  REQUIRE(bn_wexpand(bn, static_cast<size_t>(words)) != nullptr);
  for (int i = 0; i < words; i++) bn->words[i] = rng();
  // Sometimes a top word of all ones or a single bit, the estimate's edges.
  if (words > 0 && rng() % 4 == 0) bn->words[words - 1] = rng() % 2 ? ~BN_ULONG{0} : 1;
  bn->used = words;
  bn_correct_top(bn);
  BN_set_negative(bn, negative);
  return bn;
}

TEST_CASE("division truncates toward zero in both forms") {
  struct Case {
    int64_t num, divisor, quotient, remainder, nnmod;
  };
  const Case cases[] = {
      {7, -2, -3, 1, 1},   {-7, 2, -3, -1, 1}, {-7, -2, 3, -1, 1},
      {7, 2, 3, 1, 1},     {3, 7, 0, 3, 3},    {-3, 7, 0, -3, 4},
      {0, 5, 0, 0, 0},     {6, 3, 2, 0, 0},    {-6, 3, -2, 0, 0},
  };
  BN_CTX* ctx = BN_CTX_new();
  for (const Case& c : cases) {
    for (bool const_time : {false, true}) {
      CAPTURE(c.num);
      CAPTURE(c.divisor);
      CAPTURE(const_time);
      BIGNUM* num = Int(c.num);
      BIGNUM* divisor = Int(c.divisor);
      if (const_time) BN_set_flags(num, BN_FLAG_CONSTANT_TIME);
      BIGNUM* q = BN_new();
      BIGNUM* r = BN_new();
      REQUIRE(BN_div(q, r, num, divisor, ctx));
      EXPECT_EQ(Value(q), c.quotient);
      EXPECT_EQ(Value(r), c.remainder);
      // A zero quotient is non-negative in both forms (-3 / 7).
      EXPECT_EQ(BN_is_negative(q), c.quotient < 0);
      REQUIRE(BN_nnmod(r, num, divisor, ctx));
      EXPECT_EQ(Value(r), c.nnmod);
      // The remainder may be the dividend.
      REQUIRE(BN_div(nullptr, num, num, divisor, ctx));
      EXPECT_EQ(Value(num), c.remainder);
      BN_free(num);
      BN_free(divisor);
      BN_free(q);
      BN_free(r);
    }
  }
  EXPECT_EQ(ctx->in_use, 0u);
  BN_CTX_free(ctx);
}

TEST_CASE("random divisions satisfy q * d + r = n with |r| < |d|") {
  std::mt19937_64 rng(11);
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* q = BN_new();
  BIGNUM* r = BN_new();
  BIGNUM* check = BN_new();
  for (int i = 0; i < 3000; i++) {
    const int nw = static_cast<int>(rng() % 12);
    const int dw = 1 + static_cast<int>(rng() % 9);
    BIGNUM* num = Random(rng, nw, rng() % 2);
    BIGNUM* d = Random(rng, dw, rng() % 2);
    if (BN_is_zero(d)) REQUIRE(BN_set_word(d, 3));
    const bool const_time = i % 2 == 1;
    if (const_time) BN_set_flags(d, BN_FLAG_CONSTANT_TIME);
    CAPTURE(i);
    REQUIRE(BN_div(q, r, num, d, ctx));
    EXPECT(BN_ucmp(r, d) < 0);
    EXPECT((BN_is_zero(r) || r->negative == num->negative));
    EXPECT((BN_is_zero(q) || q->negative == (num->negative ^ d->negative)));
    EXPECT((q->used == 0 || q->words[q->used - 1] != 0));
    REQUIRE(BN_mul(check, q, d, ctx));
    REQUIRE(BN_add(check, check, r));
    EXPECT_EQ(BN_cmp(check, num), 0);
    BN_free(num);
    BN_free(d);
  }
  BN_free(q);
  BN_free(r);
  BN_free(check);
  BN_CTX_free(ctx);
}

TEST_CASE("division refuses unnormalised operands and a zero divisor") {
  ERR_clear_error();
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* bad = Int(5);
  REQUIRE(bn_wexpand(bad, 2) != nullptr);
  bad->words[1] = 0;
  bad->used = 2;  // a zero top word
  BIGNUM* one = Int(1);
  BIGNUM* r = BN_new();
  EXPECT_EQ(BN_div(nullptr, r, bad, one, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_NOT_INITIALIZED);
  EXPECT_EQ(BN_div(nullptr, r, one, bad, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_NOT_INITIALIZED);
  BIGNUM* zero = BN_new();
  EXPECT_EQ(BN_div(nullptr, r, one, zero, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_DIV_BY_ZERO);
  BN_free(bad);
  BN_free(one);
  BN_free(zero);
  BN_free(r);
  BN_CTX_free(ctx);
}

TEST_CASE("a divisor of whole words divides correctly") {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* d = Int(0);
  REQUIRE(BN_set_word(d, ~BN_ULONG{0}));
  BIGNUM* n = BN_new();
  REQUIRE(BN_set_bit(n, 200));
  BIGNUM* q = BN_new();
  BIGNUM* r = BN_new();
  BIGNUM* check = BN_new();
  REQUIRE(BN_div(q, r, n, d, ctx));
  REQUIRE(BN_mul(check, q, d, ctx));
  REQUIRE(BN_add(check, check, r));
  EXPECT_EQ(BN_cmp(check, n), 0);
  EXPECT(BN_ucmp(r, d) < 0);
  BN_free(d);
  BN_free(n);
  BN_free(q);
  BN_free(r);
  BN_free(check);
  BN_CTX_free(ctx);
}

TEST_CASE("modular sums, differences, products and shifts") {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* m = Int(13);
  BIGNUM* a = Int(-20);
  BIGNUM* b = Int(9);
  BIGNUM* r = BN_new();
  REQUIRE(BN_mod_add(r, a, b, m, ctx));
  EXPECT_EQ(Value(r), 2);  // -11 mod 13
  REQUIRE(BN_mod_sub(r, a, b, m, ctx));
  EXPECT_EQ(Value(r), 10);  // -29 mod 13
  REQUIRE(BN_mod_mul(r, a, b, m, ctx));
  EXPECT_EQ(Value(r), 2);  // -180 mod 13
  REQUIRE(BN_mod_mul(r, a, a, m, ctx));  // the same object: a square
  EXPECT_EQ(Value(r), 10);  // 400 mod 13
  BIGNUM* a2 = Int(-20);
  REQUIRE(BN_mod_mul(r, a, a2, m, ctx));  // equal values, distinct objects
  EXPECT_EQ(Value(r), 10);
  REQUIRE(BN_mod_sqr(r, a, m, ctx));
  EXPECT_EQ(Value(r), 10);
  REQUIRE(BN_mod_lshift1(r, a, m, ctx));
  EXPECT_EQ(Value(r), 12);  // -40 mod 13
  REQUIRE(BN_mod_lshift(r, a, 5, m, ctx));
  EXPECT_EQ(Value(r), 10);  // -640 mod 13
  BIGNUM* neg_m = Int(-13);
  REQUIRE(BN_mod_lshift(r, a, 5, neg_m, ctx));
  EXPECT_EQ(Value(r), 10);

  BIGNUM* x = Int(11);
  BIGNUM* y = Int(5);
  REQUIRE(BN_mod_add_quick(r, x, y, m));
  EXPECT_EQ(Value(r), 3);
  REQUIRE(BN_mod_sub_quick(r, y, x, m));
  EXPECT_EQ(Value(r), 7);
  REQUIRE(BN_mod_lshift1_quick(r, x, m));
  EXPECT_EQ(Value(r), 9);

  // a * 2^100 mod m, against the slow way.
  BIGNUM* big_m = BN_new();
  REQUIRE(BN_set_bit(big_m, 90));
  REQUIRE(BN_add_word(big_m, 12345));
  BIGNUM* want = BN_new();
  REQUIRE(BN_lshift(want, x, 100));
  REQUIRE(BN_nnmod(want, want, big_m, ctx));
  REQUIRE(BN_mod_lshift_quick(r, x, 100, big_m));
  EXPECT_EQ(BN_cmp(r, want), 0);
  ERR_clear_error();
  BIGNUM* too_big = Int(27);  // 27 >= 2 * 13
  EXPECT_EQ(BN_mod_lshift_quick(r, too_big, 3, m), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_INPUT_NOT_REDUCED);
  for (BIGNUM* bn : {m, a, b, r, a2, neg_m, x, y, big_m, want, too_big}) BN_free(bn);
  BN_CTX_free(ctx);
}

TEST_CASE("division by a word") {
  BIGNUM* a = Int(-7);
  EXPECT_EQ(BN_div_word(a, 2), 1u);
  EXPECT_EQ(Value(a), -3);
  EXPECT_EQ(BN_div_word(a, 0), ~BN_ULONG{0});
  EXPECT_EQ(Value(a), -3);
  BIGNUM* b = BN_new();
  REQUIRE(BN_set_bit(b, 64));
  EXPECT_EQ(BN_div_word(b, BN_ULONG{1} << 63), 0u);
  EXPECT_EQ(b->used, 1);
  EXPECT_EQ(Value(b), 2);
  BIGNUM* c = Int(-7);
  EXPECT_EQ(BN_mod_word(c, 3), 1u);
  EXPECT_EQ(BN_mod_word(c, 0), ~BN_ULONG{0});
  BIGNUM* d = Int(-1);
  EXPECT_EQ(BN_div_word(d, 2), 1u);
  EXPECT(BN_is_zero(d));
  EXPECT(!BN_is_negative(d));
  BN_free(a);
  BN_free(b);
  BN_free(c);
  BN_free(d);
}

}  // namespace
