#include "crypto/bn/montgomery.h"

#include <random>
#include <thread>
#include <vector>

#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"
#include "crypto/err/err.h"
#include "testing/test.h"

namespace {

BIGNUM* RandomOdd(std::mt19937_64& rng, int words) {
  BIGNUM* bn = BN_new();
  REQUIRE(bn_wexpand(bn, static_cast<size_t>(words)) != nullptr);
  for (int i = 0; i < words; i++) bn->words[i] = rng();
  bn->words[0] |= 1;
  bn->words[words - 1] |= BN_ULONG{1} << 63;
  bn->used = words;
  return bn;
}

TEST_CASE("a Montgomery context holds -N^-1 mod 2^64 and R^2 mod N") {
  std::mt19937_64 rng(124);
  BN_CTX* ctx = BN_CTX_new();
  for (int words : {1, 2, 3, 8, 17, 32}) {
    CAPTURE(words);
    BIGNUM* n = RandomOdd(rng, words);
    BN_MONT_CTX* mont = BN_MONT_CTX_new();
    REQUIRE(BN_MONT_CTX_set(mont, n, ctx));
    EXPECT_EQ(mont->n_prime[0] * n->words[0], ~BN_ULONG{0});
    EXPECT_EQ(mont->n_prime[1], 0u);
    BIGNUM* want = BN_new();
    REQUIRE(BN_set_bit(want, 128 * words));
    REQUIRE(BN_nnmod(want, want, n, ctx));
    EXPECT_EQ(BN_cmp(&mont->r_squared, want), 0);
    // to and from Montgomery form, and products against BN_mod_mul.
    BIGNUM* x = BN_new();
    BIGNUM* y = BN_new();
    BIGNUM* xm = BN_new();
    BIGNUM* ym = BN_new();
    BIGNUM* r = BN_new();
    BIGNUM* expected = BN_new();
    for (int i = 0; i < 20; i++) {
      REQUIRE(BN_rand_range(x, n));
      REQUIRE(BN_rand_range(y, n));
      REQUIRE(BN_to_montgomery(xm, x, mont, ctx));
      REQUIRE(BN_to_montgomery(ym, y, mont, ctx));
      REQUIRE(BN_from_montgomery(r, xm, mont, ctx));
      EXPECT_EQ(BN_cmp(r, x), 0);
      REQUIRE(BN_mod_mul_montgomery(r, xm, ym, mont, ctx));
      REQUIRE(BN_from_montgomery(r, r, mont, ctx));
      REQUIRE(BN_mod_mul(expected, x, y, n, ctx));
      EXPECT_EQ(BN_cmp(r, expected), 0);
      REQUIRE(BN_mod_mul_montgomery(r, xm, xm, mont, ctx));  // a square
      REQUIRE(BN_from_montgomery(r, r, mont, ctx));
      REQUIRE(BN_mod_sqr(expected, x, n, ctx));
      EXPECT_EQ(BN_cmp(r, expected), 0);
    }
    // 1 in Montgomery form is R mod N.
    REQUIRE(BN_to_montgomery(r, BN_value_one(), mont, ctx));
    BN_zero(want);
    REQUIRE(BN_set_bit(want, 64 * words));
    REQUIRE(BN_nnmod(want, want, n, ctx));
    EXPECT_EQ(BN_cmp(r, want), 0);
    for (BIGNUM* bn : {n, want, x, y, xm, ym, r, expected}) BN_free(bn);
    BN_MONT_CTX_free(mont);
  }
  EXPECT_EQ(ctx->in_use, 0u);
  BN_CTX_free(ctx);
}

TEST_CASE("short operands take the portable path") {
  std::mt19937_64 rng(1);
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* n = RandomOdd(rng, 2);
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  REQUIRE(BN_MONT_CTX_set(mont, n, ctx));
  BIGNUM* a = BN_new();
  BIGNUM* b = BN_new();
  REQUIRE(BN_set_word(a, 12345));  // one word: no kernel
  REQUIRE(BN_rand_range(b, n));
  BIGNUM* r = BN_new();
  BIGNUM* want = BN_new();
  REQUIRE(BN_mod_mul_montgomery(r, a, b, mont, ctx));
  // r R = a b (mod N).
  REQUIRE(BN_lshift(r, r, 128));
  REQUIRE(BN_nnmod(r, r, n, ctx));
  REQUIRE(BN_mod_mul(want, a, b, n, ctx));
  EXPECT_EQ(BN_cmp(r, want), 0);
  // N = 3, one word: every product is portable.
  BIGNUM* three = BN_new();
  REQUIRE(BN_set_word(three, 3));
  REQUIRE(BN_MONT_CTX_set(mont, three, ctx));
  REQUIRE(BN_set_word(a, 2));
  REQUIRE(BN_to_montgomery(r, a, mont, ctx));
  REQUIRE(BN_mod_mul_montgomery(r, r, r, mont, ctx));
  REQUIRE(BN_from_montgomery(r, r, mont, ctx));
  EXPECT(BN_is_one(r));  // 4 mod 3
  for (BIGNUM* bn : {n, a, b, r, want, three}) BN_free(bn);
  BN_MONT_CTX_free(mont);
  BN_CTX_free(ctx);
}

TEST_CASE("even and zero moduli are refused; a copy onto itself is a no-op") {
  BN_CTX* ctx = BN_CTX_new();
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  BIGNUM* n = BN_new();
  ERR_clear_error();
  EXPECT_EQ(BN_MONT_CTX_set(mont, n, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_DIV_BY_ZERO);
  REQUIRE(BN_set_word(n, 10));
  EXPECT_EQ(BN_MONT_CTX_set(mont, n, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_NO_INVERSE);
  ERR_clear_error();
  EXPECT_EQ(ctx->in_use, 0u);
  REQUIRE(BN_set_word(n, 11));
  REQUIRE(BN_MONT_CTX_set(mont, n, ctx));
  EXPECT(BN_MONT_CTX_copy(mont, mont) == mont);
  BN_MONT_CTX* copy = BN_MONT_CTX_new();
  REQUIRE(BN_MONT_CTX_copy(copy, mont) == copy);
  EXPECT_EQ(BN_cmp(&copy->modulus, n), 0);
  EXPECT_EQ(copy->n_prime[0], mont->n_prime[0]);
  BN_MONT_CTX_free(copy);
  BN_MONT_CTX_free(mont);
  BN_MONT_CTX_free(nullptr);
  BN_free(n);
  BN_CTX_free(ctx);
}

TEST_CASE("racing BN_MONT_CTX_set_locked threads get one context") {
  std::mt19937_64 rng(7);
  BIGNUM* n = RandomOdd(rng, 16);
  CRYPTO_MUTEX lock;
  CRYPTO_MUTEX_init(&lock);
  BN_MONT_CTX* shared = nullptr;
  std::vector<BN_MONT_CTX*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); i++) {
    threads.emplace_back([&, i] {
      BN_CTX* ctx = BN_CTX_new();
      seen[i] = BN_MONT_CTX_set_locked(&shared, &lock, n, ctx);
      BN_CTX_free(ctx);
    });
  }
  for (std::thread& t : threads) t.join();
  REQUIRE(shared != nullptr);
  for (BN_MONT_CTX* m : seen) EXPECT(m == shared);
  // A failed set stores nothing, so a later call tries again.
  BN_MONT_CTX* failed = nullptr;
  BIGNUM* even = BN_new();
  REQUIRE(BN_set_word(even, 8));
  BN_CTX* ctx = BN_CTX_new();
  EXPECT(BN_MONT_CTX_set_locked(&failed, &lock, even, ctx) == nullptr);
  EXPECT(failed == nullptr);
  ERR_clear_error();
  BN_CTX_free(ctx);
  BN_free(even);
  BN_MONT_CTX_free(shared);
  CRYPTO_MUTEX_cleanup(&lock);
  BN_free(n);
}

}  // namespace
