// SPAKE2 messages from a peer. Properties: a message is taken exactly when
// it is 32 bytes that decode as a point, and a refused message leaves the
// context able to take a good one.
#include <stddef.h>
#include <stdint.h>

#include "base/logging.h"
#include "crypto/curve25519/internal.h"
#include "crypto/curve25519/spake25519.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SPAKE2_CTX* a = SPAKE2_CTX_new(spake2_role_first, nullptr, 0, nullptr, 0);
  SPAKE2_CTX* b = SPAKE2_CTX_new(spake2_role_second, nullptr, 0, nullptr, 0);
  CHECK(a != nullptr && b != nullptr);
  uint8_t msg_a[32], msg_b[32], key[64];
  size_t len = 0;
  CHECK_EQ(SPAKE2_generate_msg(a, msg_a, &len, sizeof(msg_a), data, size > 8 ? 8 : size), 1);
  CHECK_EQ(SPAKE2_generate_msg(b, msg_b, &len, sizeof(msg_b), data, size > 8 ? 8 : size), 1);

  ge_p3 point;
  const bool decodes = size == 32 && x25519_ge_frombytes_vartime(&point, data) == 0;
  const int took = SPAKE2_process_msg(a, key, &len, sizeof(key), data, size);
  CHECK_EQ(took, decodes ? 1 : 0);
  if (!took) CHECK_EQ(SPAKE2_process_msg(a, key, &len, sizeof(key), msg_b, sizeof(msg_b)), 1);
  SPAKE2_CTX_free(a);
  SPAKE2_CTX_free(b);
  return 0;
}
