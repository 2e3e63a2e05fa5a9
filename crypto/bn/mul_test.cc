#include <random>
#include <vector>

#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"
#include "testing/test.h"

namespace {

typedef unsigned __int128 u128;

// The schoolbook product, as simple as it gets.
std::vector<BN_ULONG> Reference(const std::vector<BN_ULONG>& a, const std::vector<BN_ULONG>& b) {
  std::vector<BN_ULONG> r(a.size() + b.size(), 0);
  for (size_t i = 0; i < a.size(); i++) {
    BN_ULONG carry = 0;
    for (size_t j = 0; j < b.size(); j++) {
      const u128 t = static_cast<u128>(a[i]) * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<BN_ULONG>(t);
      carry = static_cast<BN_ULONG>(t >> 64);
    }
    r[i + b.size()] = carry;
  }
  while (!r.empty() && r.back() == 0) r.pop_back();
  return r;
}

// n random words with a non-zero top; shape 1 makes equal halves and
// shape 2 runs of all-ones words, the cases where Karatsuba's differences
// vanish or carry far.
std::vector<BN_ULONG> Operand(std::mt19937_64& rng, int n, int shape) {
  std::vector<BN_ULONG> w(static_cast<size_t>(n));
  for (BN_ULONG& x : w) x = shape == 2 ? ~BN_ULONG{0} : rng();
  if (shape == 1) {
    for (int i = 0; i < n / 2; i++) w[static_cast<size_t>(i + n / 2)] = w[static_cast<size_t>(i)];
  }
  if (w.back() == 0) w.back() = 1;
  return w;
}

BIGNUM* FromWords(const std::vector<BN_ULONG>& w) {
  BIGNUM* bn = BN_new();
  REQUIRE(bn_wexpand(bn, w.size() + 1) != nullptr);
  for (size_t i = 0; i < w.size(); i++) bn->words[i] = w[i];
  bn->used = static_cast<int>(w.size());
  bn_correct_top(bn);
  return bn;
}

std::vector<BN_ULONG> ToWords(const BIGNUM* bn) {
  return std::vector<BN_ULONG>(bn->words, bn->words + bn->used);
}

TEST_CASE("products and squares match the reference for every length pair of 1 to 70 words") {
  std::mt19937_64 rng(77);
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* r = BN_new();
  for (int na = 1; na <= 70; na++) {
    for (int nb = 1; nb <= 70; nb++) {
      CAPTURE(na);
      CAPTURE(nb);
      const int shape = (na + nb) % 3;
      const std::vector<BN_ULONG> aw = Operand(rng, na, shape), bw = Operand(rng, nb, shape);
      BIGNUM* a = FromWords(aw);
      BIGNUM* b = FromWords(bw);
      REQUIRE(BN_mul(r, a, b, ctx));
      REQUIRE(ToWords(r) == Reference(aw, bw));
      if (na == nb) {
        REQUIRE(BN_sqr(r, a, ctx));
        REQUIRE(ToWords(r) == Reference(aw, aw));
      }
      BN_free(a);
      BN_free(b);
    }
  }
  EXPECT_EQ(ctx->in_use, 0u);
  BN_free(r);
  BN_CTX_free(ctx);
}

TEST_CASE("the product method follows the operand lengths") {
  // Comba and schoolbook take no scratch number; Karatsuba takes one of 4j
  // words, its unbalanced form one of 8j. The result's allocation tells
  // Comba's 16 words from schoolbook's na + nb.
  struct Case {
    int na, nb;
    int scratch_words;  // 0: none taken
    int result_words;
  };
  const Case cases[] = {
      {8, 8, 0, 16},        // Comba 8
      {8, 9, 0, 17},        // schoolbook
      {15, 15, 0, 30},      // schoolbook below 16
      {16, 16, 64, 64},     // recursive, j = 16
      {17, 16, 128, 128},   // part-recursive, j = 16, tna 1, tnb 0
      {31, 32, 128, 128},   // recursive, j = 32 from the longer operand
      {16, 18, 0, 34},      // lengths two apart: schoolbook
  };
  std::mt19937_64 rng(5);
  for (const Case& c : cases) {
    CAPTURE(c.na);
    CAPTURE(c.nb);
    BN_CTX* ctx = BN_CTX_new();
    const std::vector<BN_ULONG> aw = Operand(rng, c.na, 0), bw = Operand(rng, c.nb, 0);
    BIGNUM* a = FromWords(aw);
    BIGNUM* b = FromWords(bw);
    BIGNUM* r = BN_new();
    REQUIRE(BN_mul(r, a, b, ctx));
    EXPECT(ToWords(r) == Reference(aw, bw));
    if (c.scratch_words == 0) {
      EXPECT_EQ(ctx->pool.capacity, 0u);
    } else {
      REQUIRE(ctx->pool.first != nullptr);
      EXPECT_EQ(ctx->pool.first->vals[0].dmax, c.scratch_words);
    }
    EXPECT_EQ(r->dmax, c.result_words);
    BN_free(a);
    BN_free(b);
    BN_free(r);
    BN_CTX_free(ctx);
  }
}

TEST_CASE("a result may be an operand, and squares are trimmed exactly") {
  BN_CTX* ctx = BN_CTX_new();
  std::mt19937_64 rng(9);
  const std::vector<BN_ULONG> aw = Operand(rng, 20, 0);
  BIGNUM* a = FromWords(aw);
  REQUIRE(BN_mul(a, a, a, ctx));
  EXPECT(ToWords(a) == Reference(aw, aw));
  BN_free(a);

  struct Case {
    BN_ULONG top;
    int used;
  };
  for (const Case& c : {Case{0xffffffff, 1}, Case{0x100000000, 2}}) {
    CAPTURE(c.top);
    BIGNUM* x = FromWords({c.top});
    BN_set_negative(x, 1);
    REQUIRE(BN_sqr(x, x, ctx));
    EXPECT_EQ(x->used, c.used);
    EXPECT_EQ(x->negative, 0);
    EXPECT(ToWords(x) == Reference({c.top}, {c.top}));
    BN_free(x);
  }
  // Signs multiply.
  BIGNUM* m = FromWords({3});
  BIGNUM* n = FromWords({5});
  BN_set_negative(m, 1);
  BIGNUM* r = BN_new();
  REQUIRE(BN_mul(r, m, n, ctx));
  EXPECT(BN_is_negative(r));
  EXPECT(BN_abs_is_word(r, 15));
  BN_free(m);
  BN_free(n);
  BN_free(r);
  BN_CTX_free(ctx);
}

TEST_CASE("BN_mul_word") {
  BIGNUM* zero = BN_new();
  REQUIRE(BN_mul_word(zero, 5));
  EXPECT(BN_is_zero(zero));
  BN_free(zero);

  BIGNUM* x = FromWords({~BN_ULONG{0}});
  REQUIRE(BN_mul_word(x, ~BN_ULONG{0}));
  const std::vector<BN_ULONG> want = {1, ~BN_ULONG{0} - 1};
  EXPECT(ToWords(x) == want);
  BN_set_negative(x, 1);
  REQUIRE(BN_mul_word(x, 0));
  EXPECT(BN_is_zero(x));
  EXPECT(!BN_is_negative(x));
  BN_free(x);
}

TEST_CASE("bn_sub_part_words borrows across the longer operand") {
  const BN_ULONG zero = 0, one = 1, max = ~BN_ULONG{0};
  struct Case {
    std::vector<BN_ULONG> a, b;
    int cl, dl;
    std::vector<BN_ULONG> r;
    BN_ULONG borrow;
  };
  const Case cases[] = {
      // b longer with zero extra words: the borrow of the common part stays.
      {{zero}, {one, zero, zero}, 1, -2, {max, max, max}, 1},
      {{one}, {zero, zero, zero}, 1, -2, {one, zero, zero}, 0},
      {{zero}, {zero, one}, 1, -1, {zero, max}, 1},
      // a longer: the borrow runs into the first non-zero word.
      {{zero, zero, 5, 7}, {one}, 1, 3, {max, max, 4, 7}, 0},
      {{zero, zero}, {one}, 1, 1, {max, max}, 1},
  };
  for (const Case& c : cases) {
    std::vector<BN_ULONG> r(c.r.size());
    EXPECT_EQ(bn_sub_part_words(r.data(), c.a.data(), c.b.data(), c.cl, c.dl), c.borrow);
    EXPECT(r == c.r);
  }
}

TEST_CASE("bn_mul_low_normal keeps the low words of the product") {
  std::mt19937_64 rng(3);
  for (int n : {1, 2, 5, 9}) {
    const std::vector<BN_ULONG> a = Operand(rng, n, 0), b = Operand(rng, n, 0);
    std::vector<BN_ULONG> want = Reference(a, b);
    want.resize(static_cast<size_t>(n), 0);
    std::vector<BN_ULONG> r(static_cast<size_t>(n));
    bn_mul_low_normal(r.data(), a.data(), b.data(), n);
    EXPECT(r == want);
  }
}

}  // namespace
