// The structure dump (ASN1_parse_dump) over outside bytes, with and
// without indentation and hex dumps (the first byte chooses). It never
// reads past the input, ends every line it starts, and reports success
// exactly when a walk of the headers over the same bytes, nested at most
// 128 deep, finds no malformed header.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "crypto/asn1/asn1_lib.h"
#include "crypto/asn1/asn1_par.h"
#include "crypto/bio/bio.h"
#include "crypto/err/err.h"

namespace {

// The dump's own walk without the text: 0 on a malformed header or too
// deep a nesting, 2 at an end-of-contents, else 1.
int Walk(const unsigned char** in, long len, int depth) {
  if (depth > 128) return 0;
  const unsigned char* p = *in;
  const unsigned char* const end = p + len;
  while (p < end) {
    long content;
    int tag, tag_class;
    const int bits = ASN1_get_object(&p, &content, &tag, &tag_class, end - p);
    if (bits & 0x80) return 0;
    if (bits & V_ASN1_CONSTRUCTED) {
      if (bits & 1) {
        for (;;) {
          const int r = Walk(&p, end - p, depth + 1);
          if (r == 0) return 0;
          if (r == 2 || p >= end) break;
        }
      } else {
        const unsigned char* const content_end = p + content;
        while (p < content_end) {
          if (Walk(&p, content_end - p, depth + 1) == 0) return 0;
        }
      }
    } else {
      p += content;
      if (tag_class == V_ASN1_UNIVERSAL && tag == V_ASN1_EOC) {
        *in = p;
        return 2;
      }
    }
  }
  *in = p;
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 14) return 0;
  const int indent = data[0] & 1;
  const int dump = (data[0] & 2) ? -1 : (data[0] & 4) ? 3 : 0;
  BIO* bio = BIO_new(BIO_s_mem());
  CHECK(bio != nullptr);
  const int result = ASN1_parse_dump(bio, data + 1, static_cast<long>(size - 1), indent, dump);
  const uint8_t* text;
  size_t len;
  CHECK(BIO_mem_contents(bio, &text, &len));
  if (len > 0) CHECK_EQ(text[len - 1], '\n');
  const unsigned char* p = data + 1;
  CHECK_EQ(result != 0, Walk(&p, static_cast<long>(size - 1), 0) != 0);
  BIO_free(bio);
  ERR_clear_error();
  return 0;
}
