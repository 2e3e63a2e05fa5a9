#include "crypto/crypto.h"

#include <string.h>

#include "testing/test.h"

namespace {

TEST_CASE("the legacy entry points report the fixed version, no FIPS mode, and succeed") {
  CRYPTO_library_init();
  ENGINE_load_builtin_engines();
  EXPECT_EQ(CRYPTO_malloc_init(), 1);
  EXPECT_EQ(FIPS_mode(), 0);
  EXPECT_EQ(TesselLegacy(), 268443648ul);
  for (int which : {0, 1, 5, -1}) {
    CAPTURE(which);
    EXPECT_EQ(strcmp(TesselLegacy_version(which), "Tessaline"), 0);
  }
}

}  // namespace
