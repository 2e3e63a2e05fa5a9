// BIO_read_asn1 from a memory BIO, beside the byte-string element reader.
// Properties: a definite-length element read from the stream is the one
// CBS finds at the front of the same bytes; an indefinite one is the whole
// stream; every element CBS finds within the limit is read.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/logging.h"
#include "crypto/bio/bio.h"
#include "crypto/bytestring/bytestring.h"
#include "crypto/err/err.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  if (size < 1) return 0;
  // The first byte chooses the limit: small ones reach the boundaries.
  const size_t max_len = data[0] < 128 ? data[0] : size_t{1} << (data[0] % 24);
  data++;
  size--;

  BIO* bio = BIO_new_mem_buf(data, static_cast<int>(size));
  CHECK(bio != nullptr);
  uint8_t* out = nullptr;
  size_t out_len = 0;
  const int ok = BIO_read_asn1(bio, &out, &out_len, max_len);
  BIO_free(bio);
  ERR_clear_error();

  CBS cbs, element;
  CBS_init(&cbs, data, size);
  unsigned tag;
  size_t header_len;
  const bool der = CBS_get_any_asn1_element(&cbs, &element, &tag, &header_len);
  const bool indefinite =
      size >= 2 && (data[0] & 0x1f) != 0x1f && (data[0] & 0x20) != 0 && data[1] == 0x80;
  if (ok) {
    CHECK(out_len <= size && (out_len == 0 || memcmp(out, data, out_len) == 0));
    CHECK(out_len <= max_len);
    if (indefinite) {
      CHECK(out_len == size && out_len < max_len);
    } else {
      CHECK(der && CBS_len(&element) == out_len);
    }
  } else {
    CHECK(out == nullptr);  // nothing left to free, nothing dangling
    // CBS found an element within the limit that the stream reader missed.
    CHECK(!(der && CBS_len(&element) <= max_len));
  }
  free(out);
  return 0;
}
