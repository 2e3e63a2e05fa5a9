#include <random>

#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/bn/prime.h"
#include "crypto/err/err.h"
#include "testing/test.h"

namespace {

BIGNUM* Word(BN_ULONG w) {
  BIGNUM* bn = BN_new();
  REQUIRE(BN_set_word(bn, w));
  return bn;
}

TEST_CASE("square roots modulo primes") {
  struct Case {
    BN_ULONG a, p;
    BN_ULONG root;  // 0 with reason: failure
    int reason;
  };
  const Case cases[] = {
      {2, 7, 4, 0},   {4, 13, 11, 0}, {2, 17, 6, 0}, {3, 7, 0, BN_R_NOT_A_SQUARE},
      {5, 2, 1, 0},   {4, 2, 0, 0},   {2, 9, 0, BN_R_P_IS_NOT_PRIME},
      {0, 13, 0, 0},  {1, 13, 1, 0},  {3, 1, 0, BN_R_P_IS_NOT_PRIME},
      {3, 10, 0, BN_R_P_IS_NOT_PRIME}, {9, 97, 0, 0}, {5, 97, 0, BN_R_NOT_A_SQUARE},
  };
  BN_CTX* ctx = BN_CTX_new();
  for (const Case& c : cases) {
    CAPTURE(c.a);
    CAPTURE(c.p);
    ERR_clear_error();
    BIGNUM* a = Word(c.a);
    BIGNUM* p = Word(c.p);
    BIGNUM* r = BN_mod_sqrt(nullptr, a, p, ctx);
    if (c.reason != 0) {
      EXPECT(r == nullptr);
      EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), c.reason);
    } else {
      REQUIRE(r != nullptr);
      if (c.p == 97) {
        BIGNUM* check = BN_new();
        REQUIRE(BN_mod_sqr(check, r, p, ctx));
        EXPECT(BN_is_word(check, c.a));
        BN_free(check);
      } else {
        EXPECT(BN_is_word(r, c.root));
      }
    }
    BN_free(r);
    BN_free(a);
    BN_free(p);
  }
  EXPECT_EQ(ctx->in_use, 0u);
  BN_CTX_free(ctx);
}

TEST_CASE("square roots modulo large primes of each kind") {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* p = BN_new();
  BIGNUM* x = BN_new();
  BIGNUM* a = BN_new();
  BIGNUM* check = BN_new();
  int kinds_seen[4] = {};
  for (int round = 0; round < 40; round++) {
    REQUIRE(BN_generate_prime_ex(p, 192, 0, nullptr, nullptr, nullptr));
    int e = 1;
    while (!BN_is_bit_set(p, e)) e++;
    kinds_seen[e > 3 ? 3 : e]++;
    REQUIRE(BN_rand_range(x, p));
    REQUIRE(BN_mod_sqr(a, x, p, ctx));
    BIGNUM* r = BN_mod_sqrt(nullptr, a, p, ctx);
    REQUIRE(r != nullptr);
    REQUIRE(BN_mod_sqr(check, r, p, ctx));
    EXPECT_EQ(BN_cmp(check, a), 0);
    BN_free(r);
  }
  EXPECT(kinds_seen[1] > 0);
  EXPECT(kinds_seen[2] > 0);
  for (BIGNUM* bn : {p, x, a, check}) BN_free(bn);
  BN_CTX_free(ctx);
}

TEST_CASE("integer square roots of perfect squares") {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* in = Word(144);
  BIGNUM* out = BN_new();
  REQUIRE(BN_sqrt(out, in, ctx));
  EXPECT(BN_is_word(out, 12));
  REQUIRE(BN_sqrt(in, in, ctx));
  EXPECT(BN_is_word(in, 12));
  REQUIRE(BN_set_word(in, 145));
  ERR_clear_error();
  EXPECT_EQ(BN_sqrt(out, in, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_NOT_A_SQUARE);
  BN_zero(in);
  REQUIRE(BN_sqrt(out, in, ctx));
  EXPECT(BN_is_zero(out));
  REQUIRE(BN_set_word(in, 4));
  BN_set_negative(in, 1);
  EXPECT_EQ(BN_sqrt(out, in, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_NEGATIVE_NUMBER);
  // A large square.
  std::mt19937_64 rng(134);
  BIGNUM* root = BN_new();
  for (int i = 0; i < 10; i++) {
    REQUIRE(BN_rand(root, 300 + i * 37, 0, 0));
    REQUIRE(BN_sqr(in, root, ctx));
    REQUIRE(BN_sqrt(out, in, ctx));
    EXPECT_EQ(BN_cmp(out, root), 0);
  }
  BN_free(root);
  BN_free(in);
  BN_free(out);
  BN_CTX_free(ctx);
}

}  // namespace
