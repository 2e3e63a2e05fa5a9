// The BIGNUM readers: the strict and lenient DER INTEGER readers and the
// byte conversions. Properties: a strictly read INTEGER writes back to the
// same bytes; the lenient reader takes the contents as a magnitude; bytes
// round-trip; (a + b) - b == a and (a - b) + b == a over signed values.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/logging.h"
#include "crypto/bn/bn.h"
#include "crypto/bytestring/bytestring.h"
#include "crypto/err/err.h"

namespace {

void CheckIntegerReaders(const uint8_t* data, size_t size) {
  BIGNUM* strict = BN_new();
  BIGNUM* lenient = BN_new();
  CBS cbs;
  CBS_init(&cbs, data, size);
  const int strict_ok = BN_cbs2unsigned(&cbs, strict);
  const size_t strict_consumed = size - CBS_len(&cbs);
  CBS_init(&cbs, data, size);
  const int lenient_ok = BN_cbs2unsigned_buggy(&cbs, lenient);

  // The strict reader accepts a subset of what the lenient one does, with
  // the same value.
  if (strict_ok) {
    CHECK(lenient_ok && BN_cmp(strict, lenient) == 0);
    CBB cbb;
    CHECK(CBB_init(&cbb, 0));
    CHECK(BN_bn2cbb(&cbb, strict));
    uint8_t* out;
    size_t out_len;
    CHECK(CBB_finish(&cbb, &out, &out_len));
    CHECK(out_len == strict_consumed && memcmp(out, data, out_len) == 0);
    free(out);
  }
  if (lenient_ok) {
    CBS element;
    CBS_init(&cbs, data, size);
    CHECK(CBS_get_asn1(&cbs, &element, CBS_ASN1_INTEGER));
    BIGNUM* magnitude = BN_bin2bn(CBS_data(&element), CBS_len(&element), nullptr);
    CHECK(magnitude != nullptr && BN_cmp(magnitude, lenient) == 0);
    BN_free(magnitude);
  }
  BN_free(strict);
  BN_free(lenient);
}

// Whether a and b hold the same signed value.
bool Same(const BIGNUM* a, const BIGNUM* b) {
  return BN_cmp(a, b) == 0 && BN_is_negative(a) == BN_is_negative(b);
}

void CheckArithmetic(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const uint8_t signs = data[0];
  data++;
  size--;
  const size_t half = size / 2;
  BIGNUM* a = BN_bin2bn(data, half, nullptr);
  BIGNUM* b = BN_bin2bn(data + half, size - half, nullptr);
  CHECK(a != nullptr && b != nullptr);

  // Bytes round-trip, minimal and padded.
  uint8_t* bytes = static_cast<uint8_t*>(malloc(half + 1));
  const size_t n = BN_bn2bin(a, bytes);
  CHECK(n == BN_num_bytes(a) && n <= half);
  CHECK(memcmp(bytes, data + half - n, n) == 0);
  CHECK(BN_bn2bin_padded(bytes, half, a) && memcmp(bytes, data, half) == 0);
  free(bytes);

  BN_set_negative(a, signs & 1);
  BN_set_negative(b, signs & 2);
  BIGNUM* r = BN_new();
  CHECK(BN_add(r, a, b) && BN_sub(r, r, b) && Same(r, a));
  CHECK(BN_sub(r, a, b) && BN_add(r, r, b) && Same(r, a));
  // In place, with the result as the second operand.
  BIGNUM* c = BN_dup(b);
  CHECK(BN_sub(c, a, c) && BN_add(c, c, b) && Same(c, a));
  // Words: the first bytes as a word.
  BN_ULONG w = 0;
  for (size_t i = 0; i < size && i < 8; i++) w = w << 8 | data[i];
  CHECK(BN_copy(r, a) && BN_add_word(r, w) && BN_sub_word(r, w) && Same(r, a));
  CHECK(BN_copy(r, a) && BN_sub_word(r, w) && BN_add_word(r, w) && Same(r, a));
  // Zero is never negative.
  CHECK(BN_sub(r, a, a) && BN_is_zero(r) && !BN_is_negative(r));
  BN_free(a);
  BN_free(b);
  BN_free(c);
  BN_free(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  CheckIntegerReaders(data, size);
  CheckArithmetic(data, size);
  ERR_clear_error();
  return 0;
}
