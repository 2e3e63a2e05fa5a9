// Reading one BER element off a stream (asn1_d2i_read_bio) over outside
// bytes. What it accepts is a prefix of the input that the header reader
// walks as exactly one element: a definite element is its header plus its
// content, an indefinite one closes all its levels with end-of-contents
// octets at its very end.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "base/logging.h"
#include "crypto/asn1/a_bio.h"
#include "crypto/asn1/asn1_lib.h"
#include "crypto/bio/bio.h"
#include "crypto/err/err.h"

namespace {

// The end of the element at p within [p, end): headers walked as the
// reader does, content skipped; null when it does not close inside.
const unsigned char* ElementEnd(const unsigned char* p, const unsigned char* end) {
  long depth = 0;
  do {
    long len;
    int tag, tag_class;
    const int bits = ASN1_get_object(&p, &len, &tag, &tag_class, end - p);
    ERR_clear_error();
    if (bits & 0x80) return nullptr;
    if (bits & 1) {
      depth++;
    } else if (depth > 0 && len == 0 && tag == V_ASN1_EOC) {
      depth--;
    } else {
      p += len;
    }
  } while (depth > 0);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  BIO* bio = BIO_new_mem_buf(data, static_cast<int>(size));
  CHECK(bio != nullptr);
  BUF_MEM* buf = nullptr;
  const int len = asn1_d2i_read_bio(bio, &buf);
  BIO_free(bio);
  if (len < 0) {
    CHECK(buf == nullptr);
    CHECK(ERR_peek_error() != 0);
    ERR_clear_error();
    return 0;
  }
  CHECK_LE(static_cast<size_t>(len), size);
  CHECK_EQ(memcmp(buf->data, data, static_cast<size_t>(len)), 0);
  // The header reader wants a byte past a long-form length, so the walk
  // is bounded by the whole input, as the stream reader's look-ahead was.
  CHECK(ElementEnd(data, data + size) == data + len);
  BUF_MEM_free(buf);
  return 0;
}
