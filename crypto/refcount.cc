#include "crypto/refcount.h"

#include <stdlib.h>

extern "C" {

void CRYPTO_refcount_inc(CRYPTO_refcount_t* count) {
  uint32_t expected = __atomic_load_n(count, __ATOMIC_SEQ_CST);
  while (expected != CRYPTO_REFCOUNT_MAX) {
    if (__atomic_compare_exchange_n(count, &expected, expected + 1, false,
                                    __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
      break;
    }
  }
}

int CRYPTO_refcount_dec_and_test_zero(CRYPTO_refcount_t* count) {
  uint32_t expected = __atomic_load_n(count, __ATOMIC_SEQ_CST);
  for (;;) {
    if (expected == 0) abort();
    if (expected == CRYPTO_REFCOUNT_MAX) return 0;
    if (__atomic_compare_exchange_n(count, &expected, expected - 1, false,
                                    __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
      return expected == 1;
    }
  }
}

}  // extern "C"
