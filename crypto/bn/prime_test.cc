#include "crypto/bn/prime.h"

#include "crypto/bn/ctx.h"
#include "crypto/err/err.h"
#include "testing/test.h"

namespace {

using crypto_internal::kSmallPrimes;
using crypto_internal::PrimeCheckRounds;

BIGNUM* Int(int64_t v) {
  BIGNUM* bn = BN_new();
  REQUIRE(BN_set_word(bn, static_cast<BN_ULONG>(v < 0 ? -v : v)));
  BN_set_negative(bn, v < 0);
  return bn;
}

TEST_CASE("the small-prime table holds the first 2048 primes") {
  EXPECT_EQ(kSmallPrimes[0], 2);
  EXPECT_EQ(kSmallPrimes[1], 3);
  EXPECT_EQ(kSmallPrimes[25], 101);
  EXPECT_EQ(kSmallPrimes[999], 7919);
  EXPECT_EQ(kSmallPrimes[BN_NUM_SMALL_PRIMES - 1], 17863);
  for (int i = 1; i < BN_NUM_SMALL_PRIMES; i++) REQUIRE(kSmallPrimes[i] > kSmallPrimes[i - 1]);
}

TEST_CASE("default Miller-Rabin rounds fall with the size") {
  struct Case {
    int bits, rounds;
  };
  const Case cases[] = {{2048, 2}, {1300, 2}, {1299, 3}, {1024, 3}, {512, 6}, {256, 12},
                        {149, 27}, {160, 18}};
  for (const Case& c : cases) {
    CAPTURE(c.bits);
    EXPECT_EQ(PrimeCheckRounds(c.bits), c.rounds);
  }
}

TEST_CASE("primality verdicts") {
  struct Case {
    int64_t n;
    int trial_division, verdict;
  };
  const Case cases[] = {{1, 0, 0},    {0, 0, 0},     {-7, 1, 0},    {2, 1, 1},    {4, 0, 0},
                        {3, 0, 1},    {3, 1, 1},     {17863, 1, 1}, {561, 0, 0},  {561, 1, 0},
                        {17881, 1, 1}, {17881, 0, 1}, {1105, 0, 0},  {7919 * 7927, 1, 0},
                        {2147483647, 0, 1}};
  BN_CTX* ctx = BN_CTX_new();
  for (const Case& c : cases) {
    CAPTURE(c.n);
    CAPTURE(c.trial_division);
    BIGNUM* n = Int(c.n);
    EXPECT_EQ(BN_is_prime_fasttest_ex(n, 0, ctx, c.trial_division, nullptr), c.verdict);
    int verdict = -5;
    EXPECT_EQ(BN_primality_test(&verdict, n, 0, nullptr, c.trial_division, nullptr), 1);
    EXPECT_EQ(verdict, c.verdict);
    BN_free(n);
  }
  BN_CTX_free(ctx);
}

int CountEvents(int event, int n, BN_GENCB* cb) {
  (void)n;
  int* counts = static_cast<int*>(cb->arg);
  counts[event < 0 || event > 3 ? 3 : event]++;
  return 1;
}

int Abort(int, int, BN_GENCB*) { return 0; }

TEST_CASE("prime generation") {
  BIGNUM* p = BN_new();
  REQUIRE(BN_generate_prime_ex(p, 2, 0, nullptr, nullptr, nullptr));
  EXPECT(BN_is_word(p, 3));
  REQUIRE(BN_generate_prime_ex(p, 3, 1, nullptr, nullptr, nullptr));
  EXPECT(BN_is_word(p, 7));
  ERR_clear_error();
  EXPECT_EQ(BN_generate_prime_ex(p, 2, 1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_BITS_TOO_SMALL);
  EXPECT_EQ(BN_generate_prime_ex(p, 1, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_BITS_TOO_SMALL);

  BN_CTX* ctx = BN_CTX_new();
  for (int bits : {16, 64, 65, 256}) {
    CAPTURE(bits);
    int counts[4] = {};
    BN_GENCB cb;
    BN_GENCB_set(&cb, CountEvents, counts);
    REQUIRE(BN_generate_prime_ex(p, bits, 0, nullptr, nullptr, &cb));
    EXPECT_EQ(static_cast<int>(BN_num_bits(p)), bits);
    EXPECT(BN_is_bit_set(p, bits - 2));
    EXPECT_EQ(BN_is_prime_fasttest_ex(p, 20, ctx, 1, nullptr), 1);
    EXPECT(counts[0] >= 1);
    EXPECT(counts[1] >= PrimeCheckRounds(bits));
  }
  // Safe primes, and primes in a residue class.
  REQUIRE(BN_generate_prime_ex(p, 64, 1, nullptr, nullptr, nullptr));
  BIGNUM* q = BN_new();
  REQUIRE(BN_rshift1(q, p));
  EXPECT_EQ(BN_is_prime_fasttest_ex(q, 20, ctx, 1, nullptr), 1);
  BIGNUM* add = Int(12);
  BIGNUM* rem = Int(11);
  REQUIRE(BN_generate_prime_ex(p, 64, 1, add, rem, nullptr));
  EXPECT_EQ(BN_mod_word(p, 12), 11u);
  REQUIRE(BN_rshift1(q, p));
  EXPECT_EQ(BN_is_prime_fasttest_ex(q, 20, ctx, 1, nullptr), 1);
  // 12 = 0 mod 3 makes every candidate 1 mod 3: the sieve must not reject
  // them all for it.
  REQUIRE(BN_generate_prime_ex(p, 80, 0, add, nullptr, nullptr));
  EXPECT_EQ(BN_mod_word(p, 12), 1u);
  EXPECT_EQ(BN_is_prime_fasttest_ex(p, 20, ctx, 1, nullptr), 1);

  BN_GENCB abort_cb;
  BN_GENCB_set(&abort_cb, Abort, nullptr);
  EXPECT_EQ(BN_generate_prime_ex(p, 64, 0, nullptr, nullptr, &abort_cb), 0);
  BIGNUM* prime = Int(17881);
  EXPECT_EQ(BN_is_prime_fasttest_ex(prime, 0, ctx, 1, &abort_cb), -1);
  int verdict = 5;
  EXPECT_EQ(BN_primality_test(&verdict, prime, 0, ctx, 1, &abort_cb), 0);
  EXPECT_EQ(verdict, 0);
  for (BIGNUM* bn : {p, q, add, rem, prime}) BN_free(bn);
  BN_CTX_free(ctx);
}

}  // namespace
