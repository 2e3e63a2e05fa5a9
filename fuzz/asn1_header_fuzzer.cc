// The BER/DER header reader over outside bytes. Whatever header it accepts
// (also one whose content runs past the input) writes back through the
// header writer to the shortest header of the same tag, class, form and
// length, which reads back to the same fields; the bytes read were that
// header exactly when they were as short. A refusal leaves the input
// pointer where it was.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "base/logging.h"
#include "crypto/asn1/asn1_lib.h"
#include "crypto/err/err.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  long length = 0;
  int tag = 0, tag_class = 0;
  const long bound = static_cast<long>(size);
  const int bits = ASN1_get_object(&p, &length, &tag, &tag_class, bound);
  const size_t header = static_cast<size_t>(p - data);
  if (header == 0) {
    CHECK_EQ(bits, 0x80);
    CHECK_EQ(ERR_GET_REASON(ERR_peek_last_error()), ASN1_R_HEADER_TOO_LONG);
    ERR_clear_error();
    return 0;
  }
  const bool constructed = bits & V_ASN1_CONSTRUCTED;
  const bool indefinite = bits & 1;
  CHECK(!indefinite || constructed);
  CHECK_EQ((bits & 0x80) != 0, length > bound - static_cast<long>(header));
  ERR_clear_error();
  // The writer takes an int length; longer ones only go through the reader.
  if (length > INT_MAX) return 0;
  unsigned char out[16];
  unsigned char* q = out;
  const int form = indefinite ? 2 : constructed ? 1 : 0;
  ASN1_put_object(&q, form, static_cast<int>(length), tag, tag_class);
  const size_t written = static_cast<size_t>(q - out);
  CHECK_LE(written, header);
  if (written == header) CHECK_EQ(memcmp(out, data, header), 0);
  const long total = static_cast<long>(written) + length + (indefinite ? 2 : 0);
  CHECK_EQ(ASN1_object_size(form, static_cast<int>(length), tag),
           total > INT_MAX ? -1 : static_cast<int>(total));
  const unsigned char* r = out;
  long length2;
  int tag2, class2;
  // The content is not there, so the bound is only large enough for it.
  CHECK_EQ(ASN1_get_object(&r, &length2, &tag2, &class2, static_cast<long>(written) + length + 1),
           bits & ~0x80);
  CHECK(r == q);
  CHECK_EQ(length2, length);
  CHECK_EQ(tag2, tag);
  CHECK_EQ(class2, tag_class);
  return 0;
}
