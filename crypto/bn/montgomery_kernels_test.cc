#include "crypto/bn/montgomery_kernels.h"

#include <random>
#include <vector>

#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"
#include "testing/test.h"

namespace {

typedef std::vector<BN_ULONG> Words;

// -n^-1 mod 2^64 by Newton's iteration (n odd).
BN_ULONG NegInverse(BN_ULONG n) {
  BN_ULONG x = n;  // correct to 3 bits
  for (int i = 0; i < 5; i++) x *= 2 - n * x;
  return 0 - x;
}

BIGNUM* ToBn(const Words& w) {
  BIGNUM* bn = BN_new();
  REQUIRE(bn_wexpand(bn, w.size()) != nullptr);
  for (size_t i = 0; i < w.size(); i++) bn->words[i] = w[i];
  bn->used = static_cast<int>(w.size());
  bn_correct_top(bn);
  return bn;
}

// A random odd modulus of num words with the given top word (0: random).
Words Modulus(std::mt19937_64& rng, int num, BN_ULONG top = 0) {
  Words n(static_cast<size_t>(num));
  for (BN_ULONG& w : n) w = rng();
  n[0] |= 1;
  n.back() = top != 0 ? top : (n.back() | 1);
  return n;
}

// A random value below n.
Words Below(std::mt19937_64& rng, const Words& n) {
  Words a(n.size());
  for (BN_ULONG& w : a) w = rng();
  a.back() = n.back() == 0 ? 0 : rng() % n.back();
  return a;
}

Words Interleave(const Words& n) {
  Words out(2 * n.size(), 0);
  for (size_t i = 0; i < n.size(); i++) out[2 * i] = n[i];
  return out;
}

int Compare(const Words& a, const Words& b) {
  BIGNUM* x = ToBn(a);
  BIGNUM* y = ToBn(b);
  const int c = BN_cmp(x, y);
  BN_free(x);
  BN_free(y);
  return c;
}

// Whether r * R = a * b (mod n), with R = 2^(64 * num).
bool IsMontgomeryProduct(const Words& r, const Words& a, const Words& b, const Words& n) {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* rb = ToBn(r);
  BIGNUM* ab = ToBn(a);
  BIGNUM* bb = ToBn(b);
  BIGNUM* nb = ToBn(n);
  REQUIRE(BN_lshift(rb, rb, 64 * static_cast<int>(n.size())));
  REQUIRE(BN_nnmod(rb, rb, nb, ctx));
  REQUIRE(BN_mod_mul(ab, ab, bb, nb, ctx));
  const bool same = BN_cmp(rb, ab) == 0;
  for (BIGNUM* bn : {rb, ab, bb, nb}) BN_free(bn);
  BN_CTX_free(ctx);
  return same;
}

TEST_CASE("Montgomery products are right for every size and alias") {
  std::mt19937_64 rng(240);
  for (int num = 2; num <= 40; num++) {
    CAPTURE(num);
    for (int round = 0; round < 6; round++) {
      const Words n = Modulus(rng, num);
      const BN_ULONG k0[2] = {NegInverse(n[0]), 0};
      const Words a = Below(rng, n), b = Below(rng, n);
      Words r(n.size());
      REQUIRE(bn_mul_mont(r.data(), a.data(), b.data(), n.data(), k0, num) == 1);
      EXPECT(IsMontgomeryProduct(r, a, b, n));
      EXPECT(Compare(r, n) < 0);
      // Squares, in place: rp, ap and bp the same array.
      Words s = a;
      REQUIRE(bn_mul_mont(s.data(), s.data(), s.data(), n.data(), k0, num) == 1);
      EXPECT(IsMontgomeryProduct(s, a, a, n));
      // rp the multiplier.
      Words t = b;
      REQUIRE(bn_mul_mont(t.data(), a.data(), t.data(), n.data(), k0, num) == 1);
      EXPECT(t == r);
    }
  }
}

// With B = 2^(64 (num - 1)), N = 1.6 B and a^2 near N R (below it), the
// value before the final subtraction, (a^2 + m N) / R, lands in [N, 2B)
// about one time in four: N's top word, which the top-word cores keep and
// the others subtract.
TEST_CASE("the core follows num and pointer equality, told apart by the top-word rule") {
  struct Case {
    int num;
    bool squaring;   // ap == bp
    bool top_word;   // the eight-way squaring keeps values >= N
  };
  const Case cases[] = {
      {4, true, false},  {6, true, false},  {12, true, false}, {8, true, true},
      {16, true, true},  {32, true, true},  {8, false, false}, {16, false, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.num);
    CAPTURE(c.squaring);
    std::mt19937_64 rng(static_cast<uint64_t>(c.num));
    Words n = Modulus(rng, c.num, 1);
    n[n.size() - 2] = 0x9999999999999999;
    const BN_ULONG k0[2] = {NegInverse(n[0]), 0};
    int at_least_n = 0;
    for (int i = 0; i < 400; i++) {
      Words a = Below(rng, n);
      a.back() = 0x100000000 + rng() % 0x40000000;
      const Words copy = a;  // equal values in another array
      const BN_ULONG* bp = c.squaring ? a.data() : copy.data();
      Words r(n.size());
      REQUIRE(bn_mul_mont(r.data(), a.data(), bp, n.data(), k0, c.num) == 1);
      REQUIRE(IsMontgomeryProduct(r, a, a, n));
      if (Compare(r, n) >= 0) {
        at_least_n++;
        EXPECT_EQ(r.back(), n.back());
      }
    }
    if (c.top_word) {
      EXPECT(at_least_n > 0);
    } else {
      EXPECT_EQ(at_least_n, 0);
    }
  }
}

TEST_CASE("scatter and gather move table entries") {
  const size_t num = 5;
  std::vector<BN_ULONG> table(32 * (num + 1), 0);  // plus the row read ahead
  for (size_t p = 0; p < 32; p++) {
    Words entry(num);
    for (size_t i = 0; i < num; i++) entry[i] = p * 1000 + i + 1;
    bn_scatter5(entry.data(), num, table.data(), p);
  }
  EXPECT_EQ(table[32 * 2 + 7], 7003u);  // word 2 of entry 7
  for (size_t p : {size_t{0}, size_t{7}, size_t{8}, size_t{31}, size_t{32}}) {
    CAPTURE(p);
    Words out(num);
    bn_gather5(out.data(), num, table.data(), p);
    for (size_t i = 0; i < num; i++) EXPECT_EQ(out[i], (p % 32) * 1000 + i + 1);
  }
  std::vector<BN_ULONG> untouched(64, 0);
  const BN_ULONG one = 1;
  bn_scatter5(&one, 0, untouched.data(), 3);
  for (BN_ULONG w : untouched) EXPECT_EQ(w, 0u);
}

TEST_CASE("gathering multiplies, bn_power5 and bn_from_montgomery") {
  std::mt19937_64 rng(5);
  for (int num : {3, 5, 8, 12, 16, 24, 32}) {
    CAPTURE(num);
    const Words n = Modulus(rng, num);
    const Words n2 = Interleave(n);
    const BN_ULONG k0[2] = {NegInverse(n[0]), 0};
    std::vector<BN_ULONG> table(32 * static_cast<size_t>(num + 1), 0);
    std::vector<Words> entries;
    for (size_t p = 0; p < 32; p++) {
      entries.push_back(Below(rng, n));
      bn_scatter5(entries.back().data(), static_cast<size_t>(num), table.data(), p);
    }
    const Words& np = num % 8 == 0 ? n2 : n;
    const Words a = Below(rng, n);
    for (int power : {0, 9, 31}) {
      Words r(n.size());
      REQUIRE(bn_mul_mont_gather5(r.data(), a.data(), table.data(), np.data(), k0, num, power));
      EXPECT(IsMontgomeryProduct(r, a, entries[static_cast<size_t>(power)], n));
    }
    if (num % 8 != 0) {
      Words r(n.size(), 77);
      EXPECT_EQ(bn_from_montgomery(r.data(), a.data(), nullptr, n2.data(), k0, num), 0);
      EXPECT(r == Words(n.size(), 77));
      continue;
    }
    // Five squarings then a multiplication, against the plain kernels.
    Words want = a;
    for (int i = 0; i < 5; i++) {
      REQUIRE(bn_mul_mont(want.data(), want.data(), want.data(), n.data(), k0, num));
    }
    REQUIRE(bn_mul_mont(want.data(), want.data(), entries[17].data(), n.data(), k0, num));
    Words r(n.size());
    REQUIRE(bn_power5(r.data(), a.data(), table.data(), n2.data(), k0, num, 17));
    // The same value modulo N; the top-word result may be N more.
    BIGNUM* rb = ToBn(r);
    BIGNUM* wb = ToBn(want);
    BIGNUM* nb = ToBn(n);
    BN_CTX* ctx = BN_CTX_new();
    REQUIRE(BN_nnmod(rb, rb, nb, ctx));
    EXPECT_EQ(BN_cmp(rb, wb), 0);
    // Out of Montgomery form: at most N, and below N for non-multiples.
    Words plain(n.size());
    REQUIRE(bn_from_montgomery(plain.data(), a.data(), nullptr, n2.data(), k0, num) == 1);
    EXPECT(Compare(plain, n) < 0);
    Words one(n.size(), 0);
    one[0] = 1;
    EXPECT(IsMontgomeryProduct(plain, a, one, n));
    REQUIRE(bn_from_montgomery(plain.data(), n.data(), nullptr, n2.data(), k0, num) == 1);
    EXPECT(plain == n);  // a nonzero multiple of N gives N itself
    for (BIGNUM* bn : {rb, wb, nb}) BN_free(bn);
    BN_CTX_free(ctx);
  }
}

}  // namespace
