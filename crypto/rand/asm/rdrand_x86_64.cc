#include <string.h>

#include "crypto/rand/rdrand.h"

namespace {

int HardwareRdrandStep(uint64_t* out) {
  unsigned char ok;
  uint64_t value;
  __asm__ __volatile__("rdrand %0\n\tsetc %1" : "=r"(value), "=qm"(ok) : : "cc");
  *out = value;
  return ok;
}

// The step in force; replaced only by tests.
crypto_internal::RdrandStep g_step = HardwareRdrandStep;

}  // namespace

namespace crypto_internal {

RdrandStep SetRdrandStepForTesting(RdrandStep step) {
  const RdrandStep previous = g_step;
  g_step = step != nullptr ? step : HardwareRdrandStep;
  return previous;
}

}  // namespace crypto_internal

extern "C" {

int CRYPTO_rdrand(uint8_t out[8]) {
  uint64_t value;
  const int ok = g_step(&value);
  memcpy(out, &value, 8);
  return ok;
}

int CRYPTO_rdrand_multiple8_buf(uint8_t* buf, size_t len) {
  for (; len >= 8; len -= 8, buf += 8) {
    uint64_t value;
    if (!g_step(&value)) return 0;
    memcpy(buf, &value, 8);
  }
  return 1;
}

}  // extern "C"
