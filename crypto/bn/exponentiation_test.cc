#include "crypto/bn/exponentiation.h"

#include <string.h>

#include <random>
#include <vector>

#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"
#include "crypto/bn/montgomery_kernels.h"
#include "crypto/bn/rsaz.h"
#include "crypto/err/err.h"
#include "testing/test.h"

namespace {

using crypto_internal::mod_exp_kernels;
using crypto_internal::ModExpKernels;

BIGNUM* Random(std::mt19937_64& rng, int words, bool top_bit = true) {
  BIGNUM* bn = BN_new();
  REQUIRE(bn_wexpand(bn, static_cast<size_t>(words)) != nullptr);
  for (int i = 0; i < words; i++) bn->words[i] = rng();
  if (top_bit) bn->words[words - 1] |= BN_ULONG{1} << 63;
  if (bn->words[words - 1] == 0) bn->words[words - 1] = 1;
  bn->used = words;
  return bn;
}

BIGNUM* Word(BN_ULONG w) {
  BIGNUM* bn = BN_new();
  REQUIRE(BN_set_word(bn, w));
  return bn;
}

// a^p mod m by BN_exp-free square and multiply with BN_mod_mul.
BIGNUM* Reference(const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx) {
  BIGNUM* r = Word(1);
  BIGNUM* base = BN_new();
  REQUIRE(BN_nnmod(base, a, m, ctx));
  for (int i = static_cast<int>(BN_num_bits(p)) - 1; i >= 0; i--) {
    REQUIRE(BN_mod_mul(r, r, r, m, ctx));
    if (BN_is_bit_set(p, i)) REQUIRE(BN_mod_mul(r, r, base, m, ctx));
  }
  REQUIRE(BN_nnmod(r, r, m, ctx));
  BN_free(base);
  return r;
}

// Counts the kernel calls of the constant-time exponentiation.
struct Calls {
  int mul_mont = 0, gather5 = 0, power5 = 0, from_montgomery = 0, rsaz = 0;
};
Calls* calls;

class CountingKernels {
 public:
  CountingKernels() : saved_(mod_exp_kernels) {
    calls = &counts;
    mod_exp_kernels.mul_mont = [](BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b,
                                  const BN_ULONG* n, const BN_ULONG* k0, int num) {
      calls->mul_mont++;
      return bn_mul_mont(r, a, b, n, k0, num);
    };
    mod_exp_kernels.mul_mont_gather5 = [](BN_ULONG* r, const BN_ULONG* a, const void* t,
                                          const BN_ULONG* n, const BN_ULONG* k0, int num,
                                          int power) {
      calls->gather5++;
      return bn_mul_mont_gather5(r, a, t, n, k0, num, power);
    };
    mod_exp_kernels.power5 = [](BN_ULONG* r, const BN_ULONG* a, const void* t, const BN_ULONG* n,
                                const BN_ULONG* k0, int num, int power) {
      calls->power5++;
      return bn_power5(r, a, t, n, k0, num, power);
    };
    mod_exp_kernels.from_montgomery = [](BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* u,
                                         const BN_ULONG* n, const BN_ULONG* k0, int num) {
      calls->from_montgomery++;
      return bn_from_montgomery(r, a, u, n, k0, num);
    };
    mod_exp_kernels.rsaz_512_mod_exp = [](BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* p,
                                          const BN_ULONG* m, BN_ULONG k0, const BN_ULONG* rr) {
      calls->rsaz++;
      RSAZ_512_mod_exp(r, a, p, m, k0, rr);
    };
  }
  ~CountingKernels() { mod_exp_kernels = saved_; }
  CountingKernels(const CountingKernels&) = delete;
  CountingKernels& operator=(const CountingKernels&) = delete;

  Calls counts;

 private:
  ModExpKernels saved_;
};

TEST_CASE("secret exponents take the route their sizes choose") {
  struct Case {
    int modulus_words, base_words, exponent_words;
    bool power5, rsaz, kernels;
  };
  const Case cases[] = {
      {32, 32, 32, true, false, true},   // 2048 bits: bn_power5
      {24, 24, 24, true, false, true},   // 1536 bits: bn_power5
      {20, 20, 20, false, false, true},  // 20 words: squarings by bn_mul_mont
      {16, 16, 16, true, false, true},   // 1024 bits
      {8, 8, 8, false, true, false},     // 512 bits: RSAZ
      {8, 8, 7, true, false, true},      // a 7-word exponent: not RSAZ
      {1, 1, 1, false, false, false},    // one word: portable
  };
  std::mt19937_64 rng(125);
  BN_CTX* ctx = BN_CTX_new();
  for (const Case& c : cases) {
    CAPTURE(c.modulus_words);
    CAPTURE(c.exponent_words);
    BIGNUM* m = Random(rng, c.modulus_words);
    REQUIRE(BN_set_bit(m, 0));
    BIGNUM* a = Random(rng, c.base_words, false);
    REQUIRE(BN_nnmod(a, a, m, ctx));
    if (a->used != c.base_words) REQUIRE(BN_set_bit(a, 64 * c.base_words - 2));
    BIGNUM* p = Random(rng, c.exponent_words);
    BN_set_flags(p, BN_FLAG_CONSTANT_TIME);
    BIGNUM* r = BN_new();
    Calls counted;
    {
      CountingKernels counting;
      REQUIRE(BN_mod_exp_mont_consttime(r, a, p, m, ctx, nullptr));
      counted = counting.counts;
    }
    BIGNUM* want = Reference(a, p, m, ctx);
    EXPECT_EQ(BN_cmp(r, want), 0);
    EXPECT_EQ(counted.rsaz, c.rsaz ? 1 : 0);
    EXPECT_EQ(counted.power5 > 0, c.power5);
    EXPECT_EQ(counted.mul_mont > 0, c.kernels);
    if (c.power5) {
      // One bn_power5 per 5-bit window after the first.
      EXPECT_EQ(counted.power5, (64 * c.exponent_words - 1) / 5);
      EXPECT_EQ(counted.from_montgomery, 1);
    }
    if (c.modulus_words == 20) {
      EXPECT_EQ(counted.from_montgomery, 1);  // refuses: BN_from_montgomery finishes
      EXPECT_EQ(counted.gather5, 15 + (64 * 20 - 1) / 5);
    }
    for (BIGNUM* bn : {m, a, p, r, want}) BN_free(bn);
  }
  BN_CTX_free(ctx);
}

TEST_CASE("zero exponents, unit moduli and refusals") {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* r = BN_new();
  BIGNUM* zero = BN_new();
  BIGNUM* one = Word(1);
  BIGNUM* seven = Word(7);
  BIGNUM* eight = Word(8);
  BIGNUM* three = Word(3);
  BIGNUM* secret_zero = BN_new();
  BN_set_flags(secret_zero, BN_FLAG_CONSTANT_TIME);
  struct Method {
    const char* name;
    int (*run)(BIGNUM*, const BIGNUM*, const BIGNUM*, const BIGNUM*, BN_CTX*);
  };
  const Method methods[] = {
      {"mod_exp", BN_mod_exp},
      {"mont", [](BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* c) {
         return BN_mod_exp_mont(r, a, p, m, c, nullptr);
       }},
      {"consttime", [](BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* c) {
         return BN_mod_exp_mont_consttime(r, a, p, m, c, nullptr);
       }},
      {"word", [](BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* c) {
         return BN_mod_exp_mont_word(r, a->words[0], p, m, c, nullptr);
       }},
      {"recp", mod_exp_recp},
  };
  for (const Method& method : methods) {
    CAPTURE(method.name);
    REQUIRE(BN_set_word(r, 99));
    REQUIRE(method.run(r, three, zero, seven, ctx));
    EXPECT(BN_is_one(r));
    REQUIRE(method.run(r, three, zero, one, ctx));
    EXPECT(BN_is_zero(r));
    // A base equal to m (or a multiple) gives 0.
    REQUIRE(method.run(r, seven, three, seven, ctx));
    EXPECT(BN_is_zero(r));
  }
  BIGNUM* two_zero = BN_new();
  REQUIRE(BN_mod_exp2_mont(r, three, two_zero, three, two_zero, one, ctx, nullptr));
  EXPECT(BN_is_one(r));

  ERR_clear_error();
  BIGNUM* secret = Word(5);
  BN_set_flags(secret, BN_FLAG_CONSTANT_TIME);
  EXPECT_EQ(BN_exp(r, three, secret, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  EXPECT_EQ(BN_mod_exp_mont_word(r, 3, secret, seven, ctx, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  EXPECT_EQ(mod_exp_recp(r, three, secret, eight, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  // BN_mod_exp sends an even modulus down the reciprocal ladder, which
  // refuses a secret exponent.
  EXPECT_EQ(BN_mod_exp(r, three, secret, eight, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  EXPECT_EQ(BN_mod_exp_mont(r, three, seven, eight, ctx, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_CALLED_WITH_EVEN_MODULUS);
  EXPECT_EQ(BN_mod_exp_mont_consttime(r, three, secret, eight, ctx, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_CALLED_WITH_EVEN_MODULUS);
  EXPECT_EQ(BN_mod_exp2_mont(r, three, seven, three, seven, zero, ctx, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_CALLED_WITH_EVEN_MODULUS);
  // The Montgomery ladder hands a secret exponent to the constant-time one.
  REQUIRE(BN_mod_exp_mont(r, three, secret, seven, ctx, nullptr));
  EXPECT(BN_is_word(r, 5));  // 243 mod 7
  // Even moduli with a negative base: the same as the reduced base.
  BIGNUM* neg = Word(5);
  BN_set_negative(neg, 1);
  REQUIRE(BN_mod_exp(r, neg, three, eight, ctx));
  EXPECT(BN_is_word(r, 3));  // 27 mod 8
  BIGNUM* big = BN_new();
  REQUIRE(BN_exp(big, three, seven, ctx));
  EXPECT(BN_is_word(big, 2187));
  REQUIRE(BN_exp(three, three, three, ctx));  // r is a and p
  EXPECT(BN_is_word(three, 27));
  for (BIGNUM* bn : {r, zero, one, seven, eight, three, secret_zero, two_zero, secret, neg, big}) {
    BN_free(bn);
  }
  BN_CTX_free(ctx);
}

TEST_CASE("a word base folds into the accumulator like the big-number ladder") {
  std::mt19937_64 rng(9);
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* m = Random(rng, 16);
  REQUIRE(BN_set_bit(m, 0));
  BIGNUM* p = Random(rng, 16);
  BIGNUM* a = BN_new();
  REQUIRE(BN_set_bit(a, 32));
  BIGNUM* r1 = BN_new();
  BIGNUM* r2 = BN_new();
  REQUIRE(BN_mod_exp_mont_word(r1, BN_ULONG{1} << 32, p, m, ctx, nullptr));
  REQUIRE(BN_mod_exp_mont(r2, a, p, m, ctx, nullptr));
  EXPECT_EQ(BN_cmp(r1, r2), 0);
  // A modulus without its top bit set starts from BN_to_montgomery(1).
  REQUIRE(BN_rshift1(m, m));
  REQUIRE(BN_set_bit(m, 0));
  REQUIRE(BN_mod_exp_mont(r2, a, p, m, ctx, nullptr));
  BIGNUM* want = Reference(a, p, m, ctx);
  EXPECT_EQ(BN_cmp(r2, want), 0);
  for (BIGNUM* bn : {m, p, a, r1, r2, want}) BN_free(bn);
  BN_CTX_free(ctx);
}

TEST_CASE("the 512-bit driver and its kernels") {
  std::mt19937_64 rng(241);
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* m = Random(rng, 8);
  REQUIRE(BN_set_bit(m, 0));
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  REQUIRE(BN_MONT_CTX_set(mont, m, ctx));
  BN_ULONG rr[8] = {0};
  for (int i = 0; i < mont->r_squared.used; i++) rr[i] = mont->r_squared.words[i];
  const BN_ULONG k0 = mont->n_prime[0];

  // Scatter and gather for every power.
  alignas(64) uint8_t table[1024 + 128] = {0};
  for (int p = 0; p < 16; p++) {
    BN_ULONG v[8];
    for (int i = 0; i < 8; i++) v[i] = static_cast<BN_ULONG>(p) * 0x0101010101010101 + i;
    rsaz_512_scatter4(table, v, p);
  }
  for (int p = 0; p < 16; p++) {
    BN_ULONG v[8];
    rsaz_512_gather4(v, table, p);
    for (int i = 0; i < 8; i++) EXPECT_EQ(v[i], static_cast<BN_ULONG>(p) * 0x0101010101010101 + i);
  }
  // Four squarings at once equal four calls.
  BN_ULONG x[8], once[8], four[8];
  for (BN_ULONG& w : x) w = rng() >> 1;
  rsaz_512_sqr(four, x, m->words, k0, 4);
  memcpy(once, x, sizeof(once));
  for (int i = 0; i < 4; i++) rsaz_512_sqr(once, once, m->words, k0, 1);
  EXPECT_EQ(memcmp(once, four, sizeof(once)), 0);

  BIGNUM* p = Random(rng, 8);
  BIGNUM* r = BN_new();
  REQUIRE(bn_wexpand(r, 8) != nullptr);
  // A base between m and 2^512, a base equal to m, exponents with zero top
  // nibbles.
  struct Case {
    const char* name;
    int base;  // 0: random below m, 1: m + small, 2: m itself
    bool short_top;
  };
  for (const Case c : {Case{"random", 0, false}, Case{"above m", 1, false},
                       Case{"equal to m", 2, false}, Case{"top nibbles zero", 0, true}}) {
    CAPTURE(c.name);
    BIGNUM* a = BN_dup(m);
    if (c.base == 0) REQUIRE(BN_rand_range(a, m));
    if (c.base == 1) REQUIRE(BN_add_word(a, 12345));
    if (BN_num_bits(a) > 512) continue;
    BIGNUM* e = BN_dup(p);
    if (c.short_top) e->words[7] = 0x7;
    BN_ULONG a_words[8] = {0}, e_words[8] = {0};
    for (int i = 0; i < a->used; i++) a_words[i] = a->words[i];
    for (int i = 0; i < 8; i++) e_words[i] = i < e->used ? e->words[i] : 0;
    RSAZ_512_mod_exp(r->words, a_words, e_words, m->words, k0, rr);
    r->used = 8;
    bn_correct_top(r);
    BIGNUM* want = Reference(a, e, m, ctx);
    EXPECT_EQ(BN_cmp(r, want), 0);
    EXPECT(BN_cmp(r, m) < 0);
    BN_free(a);
    BN_free(e);
    BN_free(want);
  }
  EXPECT_EQ(rsaz_avx2_eligible(), 0);
  BN_MONT_CTX_free(mont);
  for (BIGNUM* bn : {m, p, r}) BN_free(bn);
  BN_CTX_free(ctx);
}

TEST_CASE("the reciprocal divides like BN_div") {
  std::mt19937_64 rng(3);
  BN_CTX* ctx = BN_CTX_new();
  BN_RECP_CTX recp;
  BN_RECP_CTX_init(&recp);
  BIGNUM* d = Random(rng, 5);
  REQUIRE(BN_RECP_CTX_set(&recp, d, ctx));
  BIGNUM* q1 = BN_new();
  BIGNUM* r1 = BN_new();
  BIGNUM* q2 = BN_new();
  BIGNUM* r2 = BN_new();
  for (int words : {1, 5, 9, 10, 12}) {
    BIGNUM* m = Random(rng, words);
    if (words == 9) BN_set_negative(m, 1);
    REQUIRE(BN_div_recp(q1, r1, m, &recp, ctx));
    REQUIRE(BN_div(q2, r2, m, d, ctx));
    EXPECT_EQ(BN_cmp(q1, q2), 0);
    EXPECT_EQ(BN_cmp(r1, r2), 0);
    BN_free(m);
  }
  BN_RECP_CTX_free(&recp);
  for (BIGNUM* bn : {d, q1, r1, q2, r2}) BN_free(bn);
  BN_CTX_free(ctx);
}

}  // namespace
