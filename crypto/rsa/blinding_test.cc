#include "crypto/rsa/blinding.h"

#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/bn/prime.h"
#include "crypto/err/err.h"
#include "testing/test.h"

namespace {

// A small RSA key: 256-bit primes, e = 65537.
RSA* MakeKey(BN_CTX* ctx) {
  RSA* rsa = RSA_new();
  REQUIRE(rsa != nullptr);
  rsa->p = BN_new();
  rsa->q = BN_new();
  rsa->n = BN_new();
  rsa->e = BN_new();
  REQUIRE(BN_set_word(rsa->e, 65537));
  BIGNUM* phi = BN_new();
  BIGNUM* p1 = BN_new();
  BIGNUM* q1 = BN_new();
  for (;;) {
    REQUIRE(BN_generate_prime_ex(rsa->p, 256, 0, nullptr, nullptr, nullptr));
    REQUIRE(BN_generate_prime_ex(rsa->q, 256, 0, nullptr, nullptr, nullptr));
    REQUIRE(BN_mul(rsa->n, rsa->p, rsa->q, ctx));
    REQUIRE(BN_sub(p1, rsa->p, BN_value_one()));
    REQUIRE(BN_sub(q1, rsa->q, BN_value_one()));
    REQUIRE(BN_mul(phi, p1, q1, ctx));
    rsa->d = BN_mod_inverse(nullptr, rsa->e, phi, ctx);
    if (rsa->d != nullptr) break;
    ERR_clear_error();
  }
  BN_free(phi);
  BN_free(p1);
  BN_free(q1);
  return rsa;
}

// Blinded f^d mod n, unblinded, against the plain power.
void CheckRoundTrip(BN_BLINDING* b, const RSA* rsa, BN_CTX* ctx) {
  BIGNUM* f = BN_new();
  BIGNUM* want = BN_new();
  REQUIRE(BN_rand_range(f, rsa->n));
  REQUIRE(BN_mod_exp(want, f, rsa->d, rsa->n, ctx));
  REQUIRE(BN_BLINDING_convert(f, b, ctx));
  REQUIRE(BN_mod_exp(f, f, rsa->d, rsa->n, ctx));
  REQUIRE(BN_BLINDING_invert(f, b, ctx));
  EXPECT_EQ(BN_cmp(f, want), 0);
  BN_free(f);
  BN_free(want);
}

TEST_CASE("blinding pairs are squared on use and redrawn at the 33rd conversion") {
  BN_CTX* ctx = BN_CTX_new();
  RSA* rsa = MakeKey(ctx);
  BN_BLINDING* b = rsa_setup_blinding(rsa, ctx);
  REQUIRE(b != nullptr);
  EXPECT_EQ(b->uses, -1);
  EXPECT(BN_get_flags(b->modulus, BN_FLAG_CONSTANT_TIME));
  BIGNUM* prev = BN_dup(b->factor);
  BIGNUM* squared = BN_new();
  // The first conversion keeps the pair.
  CheckRoundTrip(b, rsa, ctx);
  EXPECT_EQ(BN_cmp(b->factor, prev), 0);
  EXPECT_EQ(b->uses, 0);
  for (int use = 2; use <= 33; use++) {
    CAPTURE(use);
    REQUIRE(BN_mod_mul(squared, prev, prev, rsa->n, ctx));
    CheckRoundTrip(b, rsa, ctx);
    REQUIRE(BN_copy(prev, b->factor) != nullptr);
    if (use < 33) {
      EXPECT_EQ(BN_cmp(b->factor, squared), 0);
      EXPECT_EQ(b->uses, use - 1);
    } else {
      EXPECT_NE(BN_cmp(b->factor, squared), 0);  // redrawn
      EXPECT_EQ(b->uses, 0);
    }
  }
  // An explicit r replaces the stored inverse.
  BIGNUM* n = BN_new();
  BIGNUM* r = BN_new();
  REQUIRE(BN_set_word(n, 5));
  REQUIRE(BN_set_word(r, 3));
  REQUIRE(BN_BLINDING_invert_ex(n, r, b, ctx));
  EXPECT(BN_is_word(n, 15));
  REQUIRE(BN_BLINDING_convert_ex(n, r, b, ctx));
  EXPECT_EQ(BN_cmp(r, b->factor_inverse), 0);
  for (BIGNUM* bn : {prev, squared, n, r}) BN_free(bn);
  BN_BLINDING_free(b);
  RSA_free(rsa);
  BN_CTX_free(ctx);
}

TEST_CASE("blinding flags hold the pair") {
  BN_CTX* ctx = BN_CTX_new();
  RSA* rsa = MakeKey(ctx);
  for (unsigned long flags : {BN_BLINDING_NO_UPDATE,
                              BN_BLINDING_NO_UPDATE | BN_BLINDING_NO_RECREATE}) {
    CAPTURE(flags);
    BN_BLINDING* b = rsa_setup_blinding(rsa, ctx);
    REQUIRE(b != nullptr);
    BN_BLINDING_set_flags(b, flags);
    EXPECT_EQ(BN_BLINDING_get_flags(b), flags);
    BIGNUM* first = BN_dup(b->factor);
    for (int use = 1; use <= 40; use++) {
      CheckRoundTrip(b, rsa, ctx);
      const bool same = BN_cmp(b->factor, first) == 0;
      if (use <= 32 || (flags & BN_BLINDING_NO_RECREATE) != 0) EXPECT(same);
      if (use == 33 && (flags & BN_BLINDING_NO_RECREATE) == 0) EXPECT(!same);
    }
    BN_free(first);
    BN_BLINDING_free(b);
  }
  RSA_free(rsa);
  BN_CTX_free(ctx);
}

TEST_CASE("blinding refusals and a derived public exponent") {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* m = BN_new();
  REQUIRE(BN_set_word(m, 101));
  BN_BLINDING* empty = BN_BLINDING_new(nullptr, nullptr, m);
  REQUIRE(empty != nullptr);
  BIGNUM* n = BN_new();
  ERR_clear_error();
  EXPECT_EQ(BN_BLINDING_convert(n, empty, ctx), 0);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_error()), ERR_LIB_RSA);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), RSA_R_BN_NOT_INITIALIZED);
  EXPECT_EQ(BN_BLINDING_invert(n, empty, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), RSA_R_BN_NOT_INITIALIZED);
  EXPECT_EQ(BN_BLINDING_update(empty, ctx), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), RSA_R_BN_NOT_INITIALIZED);
  BN_BLINDING_free(empty);

  RSA* rsa = MakeKey(ctx);
  BN_free(rsa->e);
  rsa->e = nullptr;
  rsa->flags |= RSA_FLAG_CACHE_PUBLIC;
  BN_BLINDING* b = rsa_setup_blinding(rsa, nullptr);
  REQUIRE(b != nullptr);
  EXPECT(BN_is_word(b->exponent, 65537));
  EXPECT(rsa->mont_n != nullptr);
  EXPECT(b->mont == rsa->mont_n);
  CheckRoundTrip(b, rsa, ctx);
  BN_BLINDING_free(b);
  BN_clear_free(rsa->d);
  rsa->d = nullptr;
  EXPECT(rsa_setup_blinding(rsa, ctx) == nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), RSA_R_NO_PUBLIC_EXPONENT);
  ERR_clear_error();
  RSA_free(rsa);
  BN_free(m);
  BN_free(n);
  BN_CTX_free(ctx);
}

}  // namespace
