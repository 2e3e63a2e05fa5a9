// Prime generation and Miller-Rabin testing.
#include "crypto/bn/prime.h"

#include <array>

#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/bn/internal.h"
#include "crypto/bn/montgomery.h"
#include "crypto/err/err.h"

namespace {

// The primes below this bound are the first 2048.
constexpr uint32_t kSieveBound = 17864;

// The first 2048 primes by Eratosthenes' sieve, at compile time.
constexpr std::array<uint16_t, BN_NUM_SMALL_PRIMES> SmallPrimes() {
  std::array<bool, kSieveBound> composite{};
  std::array<uint16_t, BN_NUM_SMALL_PRIMES> primes{};
  size_t count = 0;
  for (uint32_t n = 2; n < kSieveBound; n++) {
    if (composite[n]) continue;
    primes[count++] = static_cast<uint16_t>(n);
    for (uint32_t k = n * n; k < kSieveBound; k += n) composite[k] = true;
  }
  return primes;
}

constexpr std::array<uint16_t, BN_NUM_SMALL_PRIMES> kPrimes = SmallPrimes();
static_assert(kPrimes[BN_NUM_SMALL_PRIMES - 1] == 17863, "the 2048th prime");

// A random odd number of exactly bits bits, top two bits set, whose
// neighbourhood of small factors the sieve cleared.
bool ProbablePrime(BIGNUM* rnd, int bits) {
  uint16_t mods[BN_NUM_SMALL_PRIMES];
  const BN_ULONG kMaxDelta = ~BN_ULONG{0} - kPrimes[BN_NUM_SMALL_PRIMES - 1];
again:
  if (!BN_rand(rnd, bits, 1, 1)) return false;
  for (size_t i = 1; i < BN_NUM_SMALL_PRIMES; i++) {
    mods[i] = static_cast<uint16_t>(BN_mod_word(rnd, kPrimes[i]));
  }
  {
    BN_ULONG max_delta = kMaxDelta;
    if (bits <= BN_BITS2) {
      const BN_ULONG w = rnd->words[0];
      const BN_ULONG limit =
          bits == BN_BITS2 ? ~BN_ULONG{0} - w : (BN_ULONG{1} << bits) - w - 1;
      if (limit < max_delta) max_delta = limit;
    }
    BN_ULONG delta = 0;
  loop:
    if (bits <= BN_BITS2) {
      // Small candidates: a small prime itself is accepted.
      const BN_ULONG start = rnd->words[0];
      for (size_t i = 1; i < BN_NUM_SMALL_PRIMES && kPrimes[i] < start; i++) {
        if ((mods[i] + delta) % kPrimes[i] == 0) {
          delta += 2;
          if (delta > max_delta) goto again;
          goto loop;
        }
      }
    } else {
      for (size_t i = 1; i < BN_NUM_SMALL_PRIMES; i++) {
        // Also rejects candidates one above a multiple: then p - 1 has a
        // small factor.
        if ((mods[i] + delta) % kPrimes[i] <= 1) {
          delta += 2;
          if (delta > max_delta) goto again;
          goto loop;
        }
      }
    }
    if (!BN_add_word(rnd, delta)) return false;
    if (static_cast<int>(BN_num_bits(rnd)) != bits) goto again;
  }
  return true;
}

// A candidate = rem (or 1) mod add without small factors.
bool ProbablePrimeDh(BIGNUM* rnd, int bits, const BIGNUM* add, const BIGNUM* rem, BN_CTX* ctx) {
  bool ok = false;
  BN_CTX_start(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  if (t == nullptr || !BN_rand(rnd, bits, 0, 1) || !BN_div(nullptr, t, rnd, add, ctx) ||
      !BN_sub(rnd, rnd, t)) {
    goto err;
  }
  if (rem == nullptr ? !BN_add_word(rnd, 1) : !BN_add(rnd, rnd, rem)) goto err;
loop:
  for (size_t i = 1; i < BN_NUM_SMALL_PRIMES; i++) {
    // A prime that divides add leaves every candidate the same residue:
    // testing it could only reject them all, forever.
    if (BN_mod_word(rnd, kPrimes[i]) <= 1 && BN_mod_word(add, kPrimes[i]) != 0) {
      if (!BN_add(rnd, rnd, add)) goto err;
      goto loop;
    }
  }
  ok = true;
err:
  BN_CTX_end(ctx);
  return ok;
}

// p = 2q + 1 = rem (or 1) mod add with neither p nor q divisible by a
// small prime.
bool ProbablePrimeDhSafe(BIGNUM* p, int bits, const BIGNUM* padd, const BIGNUM* rem,
                         BN_CTX* ctx) {
  bool ok = false;
  BN_CTX_start(ctx);
  BIGNUM* t1 = BN_CTX_get(ctx);
  BIGNUM* q = BN_CTX_get(ctx);
  BIGNUM* qadd = BN_CTX_get(ctx);
  if (qadd == nullptr || !BN_rshift1(qadd, padd) || !BN_rand(q, bits - 1, 0, 1) ||
      !BN_div(nullptr, t1, q, qadd, ctx) || !BN_sub(q, q, t1)) {
    goto err;
  }
  if (rem == nullptr) {
    if (!BN_add_word(q, 1)) goto err;
  } else if (!BN_rshift1(t1, rem) || !BN_add(q, q, t1)) {
    goto err;
  }
  if (!BN_lshift1(p, q) || !BN_add_word(p, 1)) goto err;
loop:
  for (size_t i = 1; i < BN_NUM_SMALL_PRIMES; i++) {
    if (BN_mod_word(p, kPrimes[i]) == 0 || BN_mod_word(q, kPrimes[i]) == 0) {
      if (!BN_add(p, p, padd) || !BN_add(q, q, qadd)) goto err;
      goto loop;
    }
  }
  ok = true;
err:
  BN_CTX_end(ctx);
  return ok;
}

// One Miller-Rabin round with witness w: 1 composite, 0 probably prime, -1
// error.
int Witness(BIGNUM* w, const BIGNUM* a, const BIGNUM* a1, const BIGNUM* a1_odd, int k,
            BN_CTX* ctx, const BN_MONT_CTX* mont) {
  if (!BN_mod_exp_mont(w, w, a1_odd, a, ctx, mont)) return -1;
  if (BN_is_one(w) || BN_cmp(w, a1) == 0) return 0;
  while (--k) {
    if (!BN_mod_mul(w, w, w, a, ctx)) return -1;
    if (BN_is_one(w)) return 1;
    if (BN_cmp(w, a1) == 0) return 0;
  }
  return 1;
}

}  // namespace

namespace crypto_internal {

const uint16_t* const kSmallPrimes = kPrimes.data();

int PrimeCheckRounds(int bits) {
  if (bits >= 1300) return 2;
  if (bits >= 850) return 3;
  if (bits >= 650) return 4;
  if (bits >= 550) return 5;
  if (bits >= 450) return 6;
  if (bits >= 400) return 7;
  if (bits >= 350) return 8;
  if (bits >= 300) return 9;
  if (bits >= 250) return 12;
  if (bits >= 200) return 15;
  if (bits >= 150) return 18;
  return 27;
}

}  // namespace crypto_internal

extern "C" {

void BN_GENCB_set(BN_GENCB* cb, int (*f)(int event, int n, BN_GENCB* cb), void* arg) {
  cb->callback = f;
  cb->arg = arg;
}

int BN_GENCB_call(BN_GENCB* cb, int event, int n) {
  if (cb == nullptr) return 1;
  return cb->callback(event, n, cb);
}

int BN_generate_prime_ex(BIGNUM* ret, int bits, int safe, const BIGNUM* add, const BIGNUM* rem,
                         BN_GENCB* cb) {
  const int checks = crypto_internal::PrimeCheckRounds(bits);
  if (bits < 2 || (bits == 2 && safe)) {
    TESSEL_PUT_ERROR(BN, BN_R_BITS_TOO_SMALL);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  int found = 0;
  int c1 = 0;
  BN_CTX_start(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  if (t == nullptr) goto err;
  for (;;) {
    if (add == nullptr) {
      if (!ProbablePrime(ret, bits)) goto err;
    } else if (safe) {
      if (!ProbablePrimeDhSafe(ret, bits, add, rem, ctx)) goto err;
    } else if (!ProbablePrimeDh(ret, bits, add, rem, ctx)) {
      goto err;
    }
    if (!BN_GENCB_call(cb, 0, c1++)) goto err;
    if (!safe) {
      const int i = BN_is_prime_fasttest_ex(ret, checks, ctx, 0, cb);
      if (i == -1) goto err;
      if (i == 0) continue;
      break;
    }
    // A safe prime: p and (p - 1) / 2, one round of each at a time.
    if (!BN_rshift1(t, ret)) goto err;
    bool composite = false;
    for (int i = 0; i < checks && !composite; i++) {
      int j = BN_is_prime_fasttest_ex(ret, 1, ctx, 0, nullptr);
      if (j == -1) goto err;
      if (j == 0) {
        composite = true;
        break;
      }
      j = BN_is_prime_fasttest_ex(t, 1, ctx, 0, nullptr);
      if (j == -1) goto err;
      if (j == 0) {
        composite = true;
        break;
      }
      if (!BN_GENCB_call(cb, i, c1 - 1)) goto err;
    }
    if (!composite) break;
  }
  found = 1;
err:
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return found;
}

int BN_primality_test(int* is_probably_prime, const BIGNUM* a, int rounds, BN_CTX* ctx,
                      int do_trial_division, BN_GENCB* cb) {
  const int result = BN_is_prime_fasttest_ex(a, rounds, ctx, do_trial_division, cb);
  *is_probably_prime = result == 1;
  return result != -1;
}

int BN_is_prime_ex(const BIGNUM* a, int rounds, BN_CTX* ctx, BN_GENCB* cb) {
  return BN_is_prime_fasttest_ex(a, rounds, ctx, 0, cb);
}

int BN_is_prime_fasttest_ex(const BIGNUM* a, int rounds, BN_CTX* ctx_passed,
                            int do_trial_division, BN_GENCB* cb) {
  if (BN_cmp(a, BN_value_one()) <= 0) return 0;
  if (rounds == 0) rounds = crypto_internal::PrimeCheckRounds(static_cast<int>(BN_num_bits(a)));
  if (!BN_is_odd(a)) return BN_is_word(a, 2);
  if (do_trial_division) {
    for (size_t i = 1; i < BN_NUM_SMALL_PRIMES; i++) {
      // A small prime itself is prime, not a multiple of one.
      if (BN_mod_word(a, kPrimes[i]) == 0) return BN_is_word(a, kPrimes[i]);
    }
    if (!BN_GENCB_call(cb, 1, -1)) return -1;
  }
  int ret = -1;
  BN_CTX* ctx = ctx_passed != nullptr ? ctx_passed : BN_CTX_new();
  BN_MONT_CTX* mont = nullptr;
  if (ctx == nullptr) return -1;
  BN_CTX_start(ctx);
  BIGNUM* A = BN_CTX_get(ctx);
  BIGNUM* A1 = BN_CTX_get(ctx);
  BIGNUM* A1_odd = BN_CTX_get(ctx);
  BIGNUM* check = BN_CTX_get(ctx);
  if (check == nullptr || BN_copy(A, a) == nullptr) goto err;
  A->negative = 0;
  if (BN_copy(A1, A) == nullptr || !BN_sub_word(A1, 1)) goto err;
  if (BN_is_zero(A1)) {
    ret = 0;
    goto err;
  }
  {
    int k = 1;
    while (!BN_is_bit_set(A1, k)) k++;
    if (!BN_rshift(A1_odd, A1, k)) goto err;
    mont = BN_MONT_CTX_new();
    if (mont == nullptr || !BN_MONT_CTX_set(mont, A, ctx)) goto err;
    for (int i = 0; i < rounds; i++) {
      if (!BN_pseudo_rand_range(check, A1) || !BN_add_word(check, 1)) goto err;
      const int j = Witness(check, A, A1, A1_odd, k, ctx, mont);
      if (j == -1) goto err;
      if (j) {
        ret = 0;
        goto err;
      }
      if (!BN_GENCB_call(cb, 1, i)) goto err;
    }
    ret = 1;
  }
err:
  BN_CTX_end(ctx);
  if (ctx_passed == nullptr) BN_CTX_free(ctx);
  BN_MONT_CTX_free(mont);
  return ret;
}

}  // extern "C"
