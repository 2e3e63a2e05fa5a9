// The older string element readers from outside bytes. The first byte
// picks the reader and its tag or type mask. A typed read holds exactly
// the element's content; a read with constructed pieces writes back as one
// primitive element that reads to the same bytes; neither reads past the
// input.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/logging.h"
#include "crypto/asn1/a_bytes.h"
#include "crypto/err/err.h"

namespace {

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

std::string Data(const ASN1_STRING* s) {
  return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

void CheckTyped(const std::string& in, int mask) {
  const unsigned char* p = Bytes(in);
  ASN1_STRING* s = d2i_ASN1_type_bytes(nullptr, &p, static_cast<long>(in.size()), mask);
  if (s == nullptr) {
    CHECK(p == Bytes(in));
    return;
  }
  CHECK(p <= Bytes(in) + in.size());
  if (s->type != V_ASN1_BIT_STRING) {
    const unsigned char* h = Bytes(in);
    long len;
    int tag, tag_class;
    CHECK_EQ(ASN1_get_object(&h, &len, &tag, &tag_class, static_cast<long>(in.size())) & 0x80, 0);
    CHECK_EQ(s->type, tag);
    CHECK(Data(s) == std::string(reinterpret_cast<const char*>(h), static_cast<size_t>(len)));
    CHECK(p == h + len);
  }
  ASN1_STRING_free(s);
}

void CheckJoined(const std::string& in, int tag) {
  const unsigned char* p = Bytes(in);
  ASN1_STRING* s = d2i_ASN1_bytes(nullptr, &p, static_cast<long>(in.size()), tag, 0);
  if (s == nullptr) {
    CHECK(p == Bytes(in));
    return;
  }
  CHECK(p > Bytes(in) && p <= Bytes(in) + in.size());
  CHECK_EQ(s->type, tag);
  // Written primitive (an OCTET STRING, whose header the tag does not
  // change), it reads back to the same bytes.
  const int len = i2d_ASN1_bytes(s, nullptr, V_ASN1_OCTET_STRING, V_ASN1_UNIVERSAL);
  CHECK_GT(len, 0);
  std::string der(static_cast<size_t>(len), '\0');
  unsigned char* w = reinterpret_cast<unsigned char*>(&der[0]);
  CHECK_EQ(i2d_ASN1_bytes(s, &w, V_ASN1_OCTET_STRING, V_ASN1_UNIVERSAL), len);
  const unsigned char* r = Bytes(der);
  ASN1_STRING* back = d2i_ASN1_bytes(nullptr, &r, len, V_ASN1_OCTET_STRING, 0);
  CHECK(back != nullptr);
  CHECK(Data(back) == Data(s));
  CHECK(r == Bytes(der) + der.size());
  ASN1_STRING_free(back);
  ASN1_STRING_free(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::string in(reinterpret_cast<const char*>(data) + 3, size - 3);
  if (data[0] & 1) {
    CheckTyped(in, data[1] | data[2] << 8);
  } else {
    CheckJoined(in, data[1] % 31);
  }
  ERR_clear_error();
  return 0;
}
