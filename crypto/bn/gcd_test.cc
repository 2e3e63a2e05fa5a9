#include <random>

#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/err/err.h"
#include "testing/test.h"

namespace {

BIGNUM* Int(int64_t v) {
  BIGNUM* bn = BN_new();
  REQUIRE(BN_set_word(bn, static_cast<BN_ULONG>(v < 0 ? -v : v)));
  BN_set_negative(bn, v < 0);
  return bn;
}

TEST_CASE("BN_gcd") {
  struct Case {
    int64_t a, b, gcd;
  };
  const Case cases[] = {{0, 0, 0}, {0, 5, 5}, {-12, 18, 6}, {18, -12, 6}, {17, 5, 1},
                        {1 << 20, 3 << 18, 1 << 18}, {-7, -7, 7}};
  BN_CTX* ctx = BN_CTX_new();
  for (const Case& c : cases) {
    CAPTURE(c.a);
    CAPTURE(c.b);
    BIGNUM* a = Int(c.a);
    BIGNUM* b = Int(c.b);
    BIGNUM* r = BN_new();
    REQUIRE(BN_gcd(r, a, b, ctx));
    EXPECT(BN_is_word(r, static_cast<BN_ULONG>(c.gcd)));
    BN_free(a);
    BN_free(b);
    BN_free(r);
  }
  BN_CTX_free(ctx);
}

TEST_CASE("modular inverses in all three forms") {
  struct Case {
    int64_t a, n, inverse;  // -1: none
  };
  const Case cases[] = {{3, 7, 5}, {2, 4, -1}, {-3, 7, 2}, {7, 7, -1}, {10, 7, 5},
                        {3, 10, 7}, {1, 1000000, 1}};
  BN_CTX* ctx = BN_CTX_new();
  for (const Case& c : cases) {
    for (bool const_time : {false, true}) {
      CAPTURE(c.a);
      CAPTURE(c.n);
      CAPTURE(const_time);
      ERR_clear_error();
      BIGNUM* a = Int(c.a);
      BIGNUM* n = Int(c.n);
      if (const_time) BN_set_flags(a, BN_FLAG_CONSTANT_TIME);
      int no_inverse = 7;
      BIGNUM* r = BN_mod_inverse_ex(nullptr, &no_inverse, a, n, ctx);
      if (c.inverse < 0) {
        EXPECT(r == nullptr);
        EXPECT_EQ(no_inverse, 1);
        EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_NO_INVERSE);
      } else {
        REQUIRE(r != nullptr);
        EXPECT_EQ(no_inverse, 0);
        // Checked by multiplying back rather than by the table's value.
        BIGNUM* check = BN_new();
        REQUIRE(BN_mod_mul(check, r, a, n, ctx));
        EXPECT((BN_is_one(check) || c.n == 1));
        EXPECT(BN_cmp(r, n) < 0);
        BN_free(check);
        if (c.a == 3 && c.n == 7) EXPECT(BN_is_word(r, 5));
        if (c.a == -3) EXPECT(BN_is_word(r, 2));
      }
      BN_free(r);
      BN_free(a);
      BN_free(n);
    }
  }
  EXPECT_EQ(ctx->in_use, 0u);
  BN_CTX_free(ctx);
}

TEST_CASE("binary, general and no-branch inverses agree around 2048 bits") {
  std::mt19937_64 rng(126);
  BN_CTX* ctx = BN_CTX_new();
  for (int bits : {2048, 2049, 100, 4096}) {
    for (int round = 0; round < 3; round++) {
      CAPTURE(bits);
      BIGNUM* n = BN_new();
      BIGNUM* a = BN_new();
      for (int i = 0; i < bits; i += 64) {
        REQUIRE(BN_lshift(n, n, 64));
        REQUIRE(BN_add_word(n, rng()));
        REQUIRE(BN_lshift(a, a, 64));
        REQUIRE(BN_add_word(a, rng()));
      }
      BN_mask_bits(n, bits - 1);
      REQUIRE(BN_set_bit(n, bits - 1));
      REQUIRE(BN_set_bit(n, 0));  // odd: binary up to 2048 bits
      BIGNUM* plain = BN_mod_inverse(nullptr, a, n, ctx);
      BIGNUM* secret = BN_dup(a);
      BN_set_flags(secret, BN_FLAG_CONSTANT_TIME);
      BIGNUM* no_branch = BN_mod_inverse(nullptr, secret, n, ctx);
      REQUIRE(((plain == nullptr) == (no_branch == nullptr)));
      if (plain != nullptr) {
        EXPECT_EQ(BN_cmp(plain, no_branch), 0);
        BIGNUM* check = BN_new();
        REQUIRE(BN_mod_mul(check, plain, a, n, ctx));
        EXPECT(BN_is_one(check));
        BN_free(check);
      }
      // An even modulus takes the general algorithm.
      REQUIRE(BN_clear_bit(n, 0));
      REQUIRE(BN_set_bit(a, 0));
      BIGNUM* even = BN_mod_inverse(nullptr, a, n, ctx);
      if (even != nullptr) {
        BIGNUM* check = BN_new();
        REQUIRE(BN_mod_mul(check, even, a, n, ctx));
        EXPECT(BN_is_one(check));
        BN_free(check);
      }
      ERR_clear_error();
      for (BIGNUM* bn : {n, a, plain, secret, no_branch, even}) BN_free(bn);
    }
  }
  BN_CTX_free(ctx);
}

TEST_CASE("BN_kronecker") {
  struct Case {
    int64_t a, b;
    int symbol;
  };
  const Case cases[] = {{2, 7, 1},   {3, 7, -1}, {0, 1, 1},  {0, 3, 0},   {4, 6, 0},
                        {5, 0, 0},   {-1, 0, 1}, {-1, 7, -1}, {5, -3, -1}, {-5, -3, -1},
                        {2, 15, 1},  {7, 15, -1}, {1, 1, 1},  {6, 9, 0}};
  BN_CTX* ctx = BN_CTX_new();
  for (const Case& c : cases) {
    CAPTURE(c.a);
    CAPTURE(c.b);
    BIGNUM* a = Int(c.a);
    BIGNUM* b = Int(c.b);
    EXPECT_EQ(BN_kronecker(a, b, ctx), c.symbol);
    BN_free(a);
    BN_free(b);
  }
  BN_CTX_free(ctx);
}

}  // namespace
