// ECDSA signature parsing: a signature the strict reader accepts writes
// back to exactly the bytes it consumed, with both values non-negative;
// the whole-input reader accepts it only when nothing follows. Verifying
// the input against a fixed P-256 key never crashes and, for a fresh
// random key, never succeeds.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/logging.h"
#include "crypto/ec/ec_key.h"
#include "crypto/ecdsa/ecdsa.h"
#include "crypto/err/err.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EC_KEY* key = [] {
    EC_KEY* k = EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
    CHECK(EC_KEY_generate_key(k));
    return k;
  }();
  CBS cbs;
  CBS_init(&cbs, data, size);
  ECDSA_SIG* sig = ECDSA_SIG_parse(&cbs);
  const size_t consumed = size - CBS_len(&cbs);
  ECDSA_SIG* whole = ECDSA_SIG_from_bytes(data, size);
  CHECK_EQ(whole != nullptr, sig != nullptr && consumed == size);
  if (sig != nullptr) {
    CHECK(!BN_is_negative(sig->r));
    CHECK(!BN_is_negative(sig->s));
    uint8_t* der;
    size_t der_len;
    CHECK(ECDSA_SIG_to_bytes(&der, &der_len, sig));
    CHECK_EQ(der_len, consumed);
    CHECK_EQ(memcmp(der, data, der_len), 0);
    free(der);
  }
  static const uint8_t kDigest[32] = {1, 2, 3, 4};
  CHECK_EQ(ECDSA_verify(0, kDigest, sizeof(kDigest), data, size, key), 0);
  ECDSA_SIG_free(sig);
  ECDSA_SIG_free(whole);
  ERR_clear_error();
  return 0;
}
