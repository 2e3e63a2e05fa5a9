// Big-number text readers: whatever hexadecimal, decimal or either-form
// text they accept reads back to the same value from the writers' text,
// and the count they report never passes the text.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/logging.h"
#include "crypto/bn/bn.h"

namespace {

// Decimal conversion is quadratic: longer texts only slow the search.
constexpr size_t kMaxText = 4096;

void CheckWritersRoundTrip(const BIGNUM* bn) {
  char* hex = BN_bn2hex(bn);
  CHECK(hex != nullptr);
  BIGNUM* back = nullptr;
  CHECK_EQ(BN_hex2bn(&back, hex), static_cast<int>(strlen(hex)));
  CHECK_EQ(BN_cmp(back, bn), 0);
  free(hex);

  char* dec = BN_bn2dec(bn);
  CHECK(dec != nullptr);
  CHECK_EQ(BN_dec2bn(&back, dec), static_cast<int>(strlen(dec)));
  CHECK_EQ(BN_cmp(back, bn), 0);
  free(dec);
  BN_free(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxText) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated
  const size_t len = strlen(text.c_str());
  for (int (*reader)(BIGNUM**, const char*) : {BN_hex2bn, BN_dec2bn}) {
    BIGNUM* bn = nullptr;
    const int n = reader(&bn, text.c_str());
    CHECK_LE(static_cast<size_t>(n), len);
    CHECK_EQ(reader(nullptr, text.c_str()), n);  // counting alone agrees
    if (n > 0) {
      CHECK(bn != nullptr);
      CheckWritersRoundTrip(bn);
    }
    BN_free(bn);
  }
  BIGNUM* bn = nullptr;
  if (BN_asc2bn(&bn, text.c_str())) CheckWritersRoundTrip(bn);
  BN_free(bn);
  return 0;
}
