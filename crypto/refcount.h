// Atomic reference counts of shared crypto objects. A count is a 32-bit
// word inside the object; 0xFFFFFFFF saturates it (the object then lives
// for ever). Every change is one sequentially consistent compare-and-swap.
//
//   CRYPTO_refcount_inc(&key->references);
//   if (CRYPTO_refcount_dec_and_test_zero(&key->references)) FreeKey(key);
#ifndef CRYPTO_REFCOUNT_H_
#define CRYPTO_REFCOUNT_H_

#include <stdint.h>

extern "C" {

typedef uint32_t CRYPTO_refcount_t;

#define CRYPTO_REFCOUNT_MAX 0xffffffff

// Adds one unless the count is saturated.
void CRYPTO_refcount_inc(CRYPTO_refcount_t* count);
// Subtracts one; 1 when the count reached zero. A saturated count stays and
// gives 0; a count already at zero ends the process.
int CRYPTO_refcount_dec_and_test_zero(CRYPTO_refcount_t* count);

}  // extern "C"

#endif  // CRYPTO_REFCOUNT_H_
