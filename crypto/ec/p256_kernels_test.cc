#include "crypto/ec/p256_kernels.h"

#include <string.h>

#include <random>
#include <string>

#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"
#include "testing/test.h"

namespace {

// FIPS 186-4 P-256: the prime, the curve's b and the generator.
constexpr char kP[] = "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff";
constexpr char kB[] = "5ac635d8aa3a93e7b3ebbd55769886bc651d06b0cc53b0f63bce3c3e27d2604b";
constexpr char kGx[] = "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296";
constexpr char kGy[] = "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5";

BIGNUM* Hex(const char* text) {
  BIGNUM* bn = nullptr;
  REQUIRE(BN_hex2bn(&bn, text) > 0);
  return bn;
}

void ToWords(BN_ULONG out[P256_LIMBS], const BIGNUM* bn) {
  REQUIRE(bn->used <= P256_LIMBS);
  for (int i = 0; i < P256_LIMBS; i++) out[i] = i < bn->used ? bn->words[i] : 0;
}

BIGNUM* FromWords(const BN_ULONG w[P256_LIMBS]) {
  BIGNUM* bn = BN_new();
  REQUIRE(bn_wexpand(bn, P256_LIMBS) != nullptr);
  memcpy(bn->words, w, P256_LIMBS * sizeof(BN_ULONG));
  bn->used = P256_LIMBS;
  bn_correct_top(bn);
  return bn;
}

// The reference: affine arithmetic on BIGNUMs with BN_mod_mul and
// BN_mod_inverse.
struct Reference {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* p = Hex(kP);
  BIGNUM* b = Hex(kB);

  ~Reference() {
    BN_free(p);
    BN_free(b);
    BN_CTX_free(ctx);
  }

  // x R mod p into words.
  void ToMont(BN_ULONG out[P256_LIMBS], const BIGNUM* x) {
    BIGNUM* t = BN_new();
    REQUIRE(BN_lshift(t, x, 256));
    REQUIRE(BN_nnmod(t, t, p, ctx));
    ToWords(out, t);
    BN_free(t);
  }

  // The affine (x, y) of a Jacobian point in Montgomery form.
  void Affine(const P256_POINT& pt, BIGNUM* x, BIGNUM* y) {
    BN_ULONG X[4], Y[4], Z[4];
    ecp_nistz256_from_mont(X, pt.X);
    ecp_nistz256_from_mont(Y, pt.Y);
    ecp_nistz256_from_mont(Z, pt.Z);
    BIGNUM* xb = FromWords(X);
    BIGNUM* yb = FromWords(Y);
    BIGNUM* zb = FromWords(Z);
    BIGNUM* zi = BN_mod_inverse(nullptr, zb, p, ctx);
    REQUIRE(zi != nullptr);
    BIGNUM* zi2 = BN_new();
    REQUIRE(BN_mod_sqr(zi2, zi, p, ctx));
    REQUIRE(BN_mod_mul(x, xb, zi2, p, ctx));
    REQUIRE(BN_mod_mul(zi2, zi2, zi, p, ctx));
    REQUIRE(BN_mod_mul(y, yb, zi2, p, ctx));
    for (BIGNUM* bn : {xb, yb, zb, zi, zi2}) BN_free(bn);
  }

  // (x3, y3) = (x1, y1) + (x2, y2), distinct x or equal points.
  void Add(const BIGNUM* x1, const BIGNUM* y1, const BIGNUM* x2, const BIGNUM* y2, BIGNUM* x3,
           BIGNUM* y3) {
    BIGNUM* lambda = BN_new();
    BIGNUM* t = BN_new();
    BIGNUM* u = BN_new();
    if (BN_cmp(x1, x2) == 0) {
      // 3x^2 - 3 over 2y.
      REQUIRE(BN_mod_sqr(t, x1, p, ctx));
      REQUIRE(BN_sub_word(t, 1));
      REQUIRE(BN_mul_word(t, 3));
      REQUIRE(BN_mod_lshift1(u, y1, p, ctx));
    } else {
      REQUIRE(BN_mod_sub(t, y2, y1, p, ctx));
      REQUIRE(BN_mod_sub(u, x2, x1, p, ctx));
    }
    BIGNUM* inv = BN_mod_inverse(nullptr, u, p, ctx);
    REQUIRE(inv != nullptr);
    REQUIRE(BN_mod_mul(lambda, t, inv, p, ctx));
    BIGNUM* nx = BN_new();
    REQUIRE(BN_mod_sqr(nx, lambda, p, ctx));
    REQUIRE(BN_mod_sub(nx, nx, x1, p, ctx));
    REQUIRE(BN_mod_sub(nx, nx, x2, p, ctx));
    REQUIRE(BN_mod_sub(t, x1, nx, p, ctx));
    REQUIRE(BN_mod_mul(t, t, lambda, p, ctx));
    REQUIRE(BN_mod_sub(y3, t, y1, p, ctx));
    REQUIRE(BN_copy(x3, nx) != nullptr);
    for (BIGNUM* bn : {lambda, t, u, inv, nx}) BN_free(bn);
  }

  bool OnCurve(const BIGNUM* x, const BIGNUM* y) {
    BIGNUM* lhs = BN_new();
    BIGNUM* rhs = BN_new();
    BIGNUM* t = BN_new();
    REQUIRE(BN_mod_sqr(lhs, y, p, ctx));
    REQUIRE(BN_mod_sqr(rhs, x, p, ctx));
    REQUIRE(BN_mod_mul(rhs, rhs, x, p, ctx));
    REQUIRE(BN_mod_lshift1(t, x, p, ctx));
    REQUIRE(BN_mod_add(t, t, x, p, ctx));
    REQUIRE(BN_mod_sub(rhs, rhs, t, p, ctx));
    REQUIRE(BN_mod_add(rhs, rhs, b, p, ctx));
    const bool on = BN_cmp(lhs, rhs) == 0;
    for (BIGNUM* bn : {lhs, rhs, t}) BN_free(bn);
    return on;
  }

  P256_POINT Generator() {
    P256_POINT g;
    BIGNUM* x = Hex(kGx);
    BIGNUM* y = Hex(kGy);
    ToMont(g.X, x);
    ToMont(g.Y, y);
    ToMont(g.Z, BN_value_one());
    BN_free(x);
    BN_free(y);
    return g;
  }
};

bool AllZero(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; i++) {
    if (b[i] != 0) return false;
  }
  return true;
}

TEST_CASE("P-256 field kernels agree with BN_mod_mul") {
  Reference ref;
  std::mt19937_64 rng(242);
  BIGNUM* a = BN_new();
  BIGNUM* b = BN_new();
  BIGNUM* want = BN_new();
  for (int i = 0; i < 500; i++) {
    REQUIRE(BN_rand_range(a, ref.p));
    REQUIRE(BN_rand_range(b, ref.p));
    BN_ULONG aw[4], bw[4], rw[4];
    ToWords(aw, a);
    ToWords(bw, b);
    ecp_nistz256_mul_mont(rw, aw, bw);
    BIGNUM* r = FromWords(rw);
    EXPECT(BN_cmp(r, ref.p) < 0);
    // r 2^256 = a b (mod p).
    REQUIRE(BN_lshift(r, r, 256));
    REQUIRE(BN_nnmod(r, r, ref.p, ref.ctx));
    REQUIRE(BN_mod_mul(want, a, b, ref.p, ref.ctx));
    EXPECT_EQ(BN_cmp(r, want), 0);
    ecp_nistz256_sqr_mont(rw, aw);
    ecp_nistz256_from_mont(rw, rw);
    ecp_nistz256_from_mont(rw, rw);  // a^2 2^-768
    BN_free(r);
    r = FromWords(rw);
    REQUIRE(BN_lshift(r, r, 768));
    REQUIRE(BN_nnmod(r, r, ref.p, ref.ctx));
    REQUIRE(BN_mod_sqr(want, a, ref.p, ref.ctx));
    EXPECT_EQ(BN_cmp(r, want), 0);
    BN_free(r);
  }
  // Inputs between p and 2^256 still give results below 2^256 that are
  // congruent.
  BN_ULONG big[4] = {~BN_ULONG{0}, ~BN_ULONG{0}, ~BN_ULONG{0}, ~BN_ULONG{0}};
  BN_ULONG r2[4];
  ecp_nistz256_mul_mont(r2, big, big);
  BIGNUM* r = FromWords(r2);
  BIGNUM* bigb = FromWords(big);
  REQUIRE(BN_lshift(r, r, 256));
  REQUIRE(BN_nnmod(r, r, ref.p, ref.ctx));
  REQUIRE(BN_mod_sqr(want, bigb, ref.p, ref.ctx));
  EXPECT_EQ(BN_cmp(r, want), 0);
  for (BIGNUM* bn : {a, b, want, r, bigb}) BN_free(bn);
}

TEST_CASE("P-256 squaring equals the product of a value with itself at the carry edges") {
  constexpr BN_ULONG kMax = ~BN_ULONG{0};
  const BN_ULONG kInputs[][4] = {
      {0, 0, 0, 0},
      {1, 0, 0, 0},
      {kMax, 0x00000000ffffffff, 0, 0xffffffff00000000},  // p - 1
      {kMax, 0x00000000ffffffff, 0, 0xffffffff00000001},  // p
      {kMax, kMax, kMax, kMax},
      {0, 0, 0, 0x8000000000000000},
      {kMax, kMax, kMax, 0x7fffffffffffffff},
      {0x8000000000000000, 0x8000000000000000, 0x8000000000000000, 0x8000000000000000},
  };
  for (const auto& in : kInputs) {
    CAPTURE(in[0]);
    CAPTURE(in[3]);
    BN_ULONG sqr[4], mul[4];
    ecp_nistz256_sqr_mont(sqr, in);
    ecp_nistz256_mul_mont(mul, in, in);
    EXPECT(memcmp(sqr, mul, sizeof(sqr)) == 0);
  }
  std::mt19937_64 rng(256);
  for (int i = 0; i < 2000; i++) {
    BN_ULONG in[4] = {rng(), rng(), rng(), rng()};
    BN_ULONG sqr[4], mul[4];
    ecp_nistz256_sqr_mont(sqr, in);
    ecp_nistz256_mul_mont(mul, in, in);
    EXPECT(memcmp(sqr, mul, sizeof(sqr)) == 0);
  }
}

TEST_CASE("P-256 negation and conversion out of Montgomery form") {
  Reference ref;
  BN_ULONG zero[4] = {0, 0, 0, 0}, r[4];
  ecp_nistz256_neg(r, zero);
  EXPECT(AllZero(r, sizeof(r)));
  BN_ULONG p_minus_1[4];
  BIGNUM* pm1 = BN_dup(ref.p);
  REQUIRE(BN_sub_word(pm1, 1));
  ToWords(p_minus_1, pm1);
  ecp_nistz256_neg(r, p_minus_1);
  const BN_ULONG one[4] = {1, 0, 0, 0};
  EXPECT_EQ(memcmp(r, one, sizeof(r)), 0);
  BN_ULONG mont_one[4];
  ref.ToMont(mont_one, BN_value_one());
  ecp_nistz256_from_mont(r, mont_one);
  EXPECT_EQ(memcmp(r, one, sizeof(r)), 0);
  BN_ULONG p[4];
  ToWords(p, ref.p);
  ecp_nistz256_from_mont(r, p);
  EXPECT(AllZero(r, sizeof(r)));
  ecp_nistz256_mul_by_2(r, p_minus_1);  // 2p - 2 = p - 2 mod p, via the carry
  BN_ULONG want[4];
  REQUIRE(BN_sub_word(pm1, 1));
  ToWords(want, pm1);
  EXPECT_EQ(memcmp(r, want, sizeof(r)), 0);
  BN_free(pm1);
}

TEST_CASE("window selection reads every entry and returns one or zeros") {
  P256_POINT table5[16];
  for (int k = 0; k < 16; k++) {
    memset(&table5[k], k + 1, sizeof(P256_POINT));
  }
  struct Case5 {
    int index;
    int fill;  // 0: zeros
  };
  for (const Case5& c : {Case5{0, 0}, Case5{1, 1}, Case5{16, 16}, Case5{17, 0}, Case5{-1, 0}}) {
    CAPTURE(c.index);
    P256_POINT out;
    memset(&out, 0x77, sizeof(out));
    ecp_nistz256_select_w5(&out, table5, c.index);
    P256_POINT want;
    memset(&want, c.fill, sizeof(want));
    EXPECT_EQ(memcmp(&out, &want, sizeof(out)), 0);
  }
  P256_POINT_AFFINE table7[64];
  for (int k = 0; k < 64; k++) memset(&table7[k], k + 1, sizeof(P256_POINT_AFFINE));
  for (const Case5& c : {Case5{0, 0}, Case5{64, 64}, Case5{65, 0}, Case5{33, 33}}) {
    CAPTURE(c.index);
    P256_POINT_AFFINE out;
    ecp_nistz256_select_w7(&out, table7, c.index);
    P256_POINT_AFFINE want;
    memset(&want, c.fill, sizeof(want));
    EXPECT_EQ(memcmp(&out, &want, sizeof(out)), 0);
  }
}

TEST_CASE("P-256 point doubling and addition follow the group law") {
  Reference ref;
  const P256_POINT g = ref.Generator();
  BIGNUM* gx = Hex(kGx);
  BIGNUM* gy = Hex(kGy);
  REQUIRE(ref.OnCurve(gx, gy));
  BIGNUM* x = BN_new();
  BIGNUM* y = BN_new();
  BIGNUM* wx = BN_new();
  BIGNUM* wy = BN_new();

  // 2G by doubling, by adding G to itself and by the affine addition.
  P256_POINT two_g, sum;
  ecp_nistz256_point_double(&two_g, &g);
  ref.Affine(two_g, x, y);
  ref.Add(gx, gy, gx, gy, wx, wy);
  EXPECT_EQ(BN_cmp(x, wx), 0);
  EXPECT_EQ(BN_cmp(y, wy), 0);
  EXPECT(ref.OnCurve(x, y));
  ecp_nistz256_point_add(&sum, &g, &g);
  ref.Affine(sum, x, y);
  EXPECT_EQ(BN_cmp(x, wx), 0);
  EXPECT_EQ(BN_cmp(y, wy), 0);
  P256_POINT_AFFINE g_affine;
  memcpy(g_affine.X, g.X, sizeof(g.X));
  memcpy(g_affine.Y, g.Y, sizeof(g.Y));
  ecp_nistz256_point_add_affine(&sum, &g, &g_affine);
  ref.Affine(sum, x, y);
  EXPECT_EQ(BN_cmp(x, wx), 0);

  // k G for k up to 20 by repeated addition, in place, against the
  // reference; Z stays non-trivial.
  P256_POINT acc = two_g;
  BIGNUM* kx = BN_dup(wx);
  BIGNUM* ky = BN_dup(wy);
  for (int k = 3; k <= 20; k++) {
    CAPTURE(k);
    if (k % 2 == 0) {
      ecp_nistz256_point_add(&acc, &acc, &g);
    } else {
      ecp_nistz256_point_add_affine(&acc, &acc, &g_affine);
    }
    ref.Add(kx, ky, gx, gy, kx, ky);
    ref.Affine(acc, x, y);
    EXPECT_EQ(BN_cmp(x, kx), 0);
    EXPECT_EQ(BN_cmp(y, ky), 0);
  }
  // 20G + 2G with both in Jacobian form.
  ecp_nistz256_point_add(&sum, &acc, &two_g);
  ref.Add(kx, ky, wx, wy, kx, ky);
  ref.Affine(sum, x, y);
  EXPECT_EQ(BN_cmp(x, kx), 0);
  EXPECT_EQ(BN_cmp(y, ky), 0);
  for (BIGNUM* bn : {gx, gy, x, y, wx, wy, kx, ky}) BN_free(bn);
}

TEST_CASE("the point at infinity and opposite points") {
  Reference ref;
  const P256_POINT g = ref.Generator();
  P256_POINT two_g;
  ecp_nistz256_point_double(&two_g, &g);
  P256_POINT inf;
  memset(&inf, 0, sizeof(inf));
  inf.Z[0] = 5;  // Z is not looked at
  P256_POINT r;
  ecp_nistz256_point_add(&r, &inf, &two_g);
  EXPECT_EQ(memcmp(&r, &two_g, sizeof(r)), 0);
  ecp_nistz256_point_add(&r, &two_g, &inf);
  EXPECT_EQ(memcmp(&r, &two_g, sizeof(r)), 0);

  P256_POINT_AFFINE g_affine;
  memcpy(g_affine.X, g.X, sizeof(g.X));
  memcpy(g_affine.Y, g.Y, sizeof(g.Y));
  ecp_nistz256_point_add_affine(&r, &inf, &g_affine);
  EXPECT_EQ(memcmp(r.X, g.X, sizeof(r.X)), 0);
  EXPECT_EQ(memcmp(r.Y, g.Y, sizeof(r.Y)), 0);
  BN_ULONG mont_one[4];
  ref.ToMont(mont_one, BN_value_one());
  EXPECT_EQ(memcmp(r.Z, mont_one, sizeof(r.Z)), 0);
  P256_POINT_AFFINE zero_affine;
  memset(&zero_affine, 0, sizeof(zero_affine));
  ecp_nistz256_point_add_affine(&r, &two_g, &zero_affine);
  EXPECT_EQ(memcmp(&r, &two_g, sizeof(r)), 0);

  // a + (-a) is all zeros, and so is every doubling of it.
  P256_POINT neg = two_g;
  ecp_nistz256_neg(neg.Y, neg.Y);
  ecp_nistz256_point_add(&r, &two_g, &neg);
  EXPECT(AllZero(&r, sizeof(r)));
  ecp_nistz256_point_double(&r, &r);
  EXPECT(AllZero(&r, sizeof(r)));
  P256_POINT_AFFINE neg_g = g_affine;
  ecp_nistz256_neg(neg_g.Y, neg_g.Y);
  ecp_nistz256_point_add_affine(&r, &g, &neg_g);
  EXPECT(AllZero(&r.X, sizeof(r.X)));
  EXPECT(AllZero(&r.Y, sizeof(r.Y)));
}

}  // namespace
