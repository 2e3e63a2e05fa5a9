// Random primes and primality tests: candidates from a sieve over the
// first 2048 primes, then Miller-Rabin rounds (fewer for longer numbers).
// A progress callback may watch and abort.
//
//   BIGNUM* p = BN_new();
//   BN_generate_prime_ex(p, 1024, /*safe=*/0, nullptr, nullptr, nullptr);
//   BN_is_prime_fasttest_ex(p, 0, ctx, /*do_trial_division=*/1, nullptr);
//
// Reentrant; the callback runs on the calling thread.
#ifndef CRYPTO_BN_PRIME_H_
#define CRYPTO_BN_PRIME_H_

#include <stdint.h>

#include "crypto/bn/bn.h"

extern "C" {

typedef struct bn_gencb_st BN_GENCB;
struct bn_gencb_st {
  void* arg;
  // Event, counter; 0 aborts.
  int (*callback)(int event, int n, BN_GENCB* cb);
};

// The number of small primes the sieve and the trial division use.
#define BN_NUM_SMALL_PRIMES 2048

void BN_GENCB_set(BN_GENCB* cb, int (*f)(int event, int n, BN_GENCB* cb), void* arg);
// 1 for a null record, else the callback's result.
int BN_GENCB_call(BN_GENCB* cb, int event, int n);
// ret = a random prime of exactly bits bits: safe ((p - 1) / 2 prime too)
// when asked, and = rem (or 1) mod add when add is given.
int BN_generate_prime_ex(BIGNUM* ret, int bits, int safe, const BIGNUM* add, const BIGNUM* rem,
                         BN_GENCB* cb);
// 1 probably prime, 0 composite, -1 error. rounds 0: by the size. ctx may
// be null.
int BN_is_prime_fasttest_ex(const BIGNUM* a, int rounds, BN_CTX* ctx, int do_trial_division,
                            BN_GENCB* cb);
int BN_is_prime_ex(const BIGNUM* a, int rounds, BN_CTX* ctx, BN_GENCB* cb);
// 1 with the verdict in *is_probably_prime, or 0 on error.
int BN_primality_test(int* is_probably_prime, const BIGNUM* a, int rounds, BN_CTX* ctx,
                      int do_trial_division, BN_GENCB* cb);

}  // extern "C"

namespace crypto_internal {

// The primes 2 to 17863.
extern const uint16_t* const kSmallPrimes;
// The default number of Miller-Rabin rounds for a number of bits bits.
int PrimeCheckRounds(int bits);

}  // namespace crypto_internal

#endif  // CRYPTO_BN_PRIME_H_
