// CBS DER elements, CBB re-encoding and BER to DER conversion. Properties:
// every DER element re-encodes through CBB to its own bytes; converted
// output parses as DER at every depth and needs no second conversion.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/logging.h"
#include "crypto/bytestring/bytestring.h"

namespace {

// Re-encodes the DER elements of in into cbb, descending into constructed
// ones; false when in is not DER all the way down.
bool Reencode(CBS in, CBB* cbb, int depth) {
  if (depth > 4096) return false;
  while (CBS_len(&in) > 0) {
    CBS element;
    unsigned tag;
    size_t header_len;
    if (!CBS_get_any_asn1_element(&in, &element, &tag, &header_len)) return false;
    CHECK(CBS_skip(&element, header_len));
    CBB child;
    CHECK(CBB_add_asn1(cbb, &child, tag));
    if ((tag & CBS_ASN1_CONSTRUCTED) != 0) {
      if (!Reencode(element, &child, depth + 1)) return false;
    } else {
      CHECK(CBB_add_bytes(&child, CBS_data(&element), CBS_len(&element)));
    }
    CHECK(CBB_flush(cbb));
  }
  return true;
}

// Whether in is DER at every depth (no indefinite lengths anywhere).
bool IsDer(CBS in) {
  CBB cbb;
  CHECK(CBB_init(&cbb, CBS_len(&in)));
  const bool ok = Reencode(in, &cbb, 0);
  if (ok) {
    uint8_t* out;
    size_t out_len;
    CHECK(CBB_finish(&cbb, &out, &out_len));
    CHECK(out_len == CBS_len(&in));
    CHECK(out_len == 0 || memcmp(out, CBS_data(&in), out_len) == 0);
    free(out);
  } else {
    CBB_cleanup(&cbb);
  }
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  CBS in;
  CBS_init(&in, data, size);
  IsDer(in);

  uint8_t* der;
  size_t der_len;
  CBS ber = in;
  if (!CBS_asn1_ber_to_der(&ber, &der, &der_len)) return 0;
  if (der == nullptr) return 0;  // nothing to convert
  CBS converted;
  CBS_init(&converted, der, der_len);
  CHECK(IsDer(converted));
  uint8_t* again;
  size_t again_len;
  CBS second = converted;
  CHECK(CBS_asn1_ber_to_der(&second, &again, &again_len));
  CHECK(again == nullptr && again_len == 0);
  free(der);
  return 0;
}
