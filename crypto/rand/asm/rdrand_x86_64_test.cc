#include <string.h>

#include <string>
#include <vector>

#include "crypto/cpu.h"
#include "crypto/rand/rdrand.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;

// A step that counts its calls, gives 0x0101..., 0x0202..., and fails at
// call g_fail_at (0: never).
int g_calls = 0;
int g_fail_at = 0;
int ScriptedStep(uint64_t* out) {
  g_calls++;
  *out = 0x0101010101010101ull * static_cast<uint64_t>(g_calls);
  return g_calls != g_fail_at;
}

struct ScriptedRdrand {
  explicit ScriptedRdrand(int fail_at) {
    g_calls = 0;
    g_fail_at = fail_at;
    previous = crypto_internal::SetRdrandStepForTesting(ScriptedStep);
  }
  ~ScriptedRdrand() { crypto_internal::SetRdrandStepForTesting(previous); }
  crypto_internal::RdrandStep previous;
};

TEST_CASE("RDRAND buffer: one instruction per 8 bytes, in order") {
  ScriptedRdrand rdrand(0);
  uint8_t buf[64];
  memset(buf, 0xEE, sizeof(buf));
  EXPECT_EQ(CRYPTO_rdrand_multiple8_buf(buf, 0), 1);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(buf[0], 0xEE);
  EXPECT_EQ(CRYPTO_rdrand_multiple8_buf(buf, 8), 1);
  EXPECT_EQ(g_calls, 1);
  g_calls = 0;
  EXPECT_EQ(CRYPTO_rdrand_multiple8_buf(buf, 64), 1);
  EXPECT_EQ(g_calls, 8);
  for (int i = 0; i < 64; i++) EXPECT_EQ(buf[i], i / 8 + 1);
}

TEST_CASE("RDRAND failing at word 3 keeps words 1-2, leaves the rest and returns 0") {
  ScriptedRdrand rdrand(3);
  uint8_t buf[64];
  memset(buf, 0xEE, sizeof(buf));
  EXPECT_EQ(CRYPTO_rdrand_multiple8_buf(buf, 64), 0);
  EXPECT_EQ(g_calls, 3);
  EXPECT_EQ(Hex(buf, 16), "01010101010101010202020202020202");
  EXPECT_EQ(Hex(buf + 16, 48), std::string(96, 'e'));
}

TEST_CASE("CRYPTO_rdrand writes its 8 bytes even when it fails") {
  ScriptedRdrand rdrand(1);
  uint8_t out[8] = {0};
  EXPECT_EQ(CRYPTO_rdrand(out), 0);
  EXPECT_EQ(Hex(out, 8), "0101010101010101");
  EXPECT_EQ(CRYPTO_rdrand(out), 1);
  EXPECT_EQ(Hex(out, 8), "0202020202020202");
}

TEST_CASE("the processor's RDRAND gives changing values") {
  if ((TESSEL_ia32cap_P[1] & kTesselCap1Rdrand) == 0) return;  // no RDRAND here: not run
  uint8_t a[32], b[32];
  bool ok = CRYPTO_rdrand_multiple8_buf(a, 32) && CRYPTO_rdrand_multiple8_buf(b, 32);
  // The instruction may report no data now and then; a success must differ.
  if (ok) EXPECT_NE(memcmp(a, b, 32), 0);
}

}  // namespace
