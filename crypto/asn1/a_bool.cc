#include "crypto/asn1/a_bool.h"

#include "crypto/asn1/asn1_lib.h"
#include "crypto/asn1/asn1_reasons.h"
#include "crypto/err/err.h"

extern "C" {

int i2d_ASN1_BOOLEAN(int value, unsigned char** pp) {
  constexpr int kLength = 3;
  if (pp == nullptr) return kLength;
  unsigned char* p = *pp;
  ASN1_put_object(&p, 0, 1, V_ASN1_BOOLEAN, V_ASN1_UNIVERSAL);
  *p++ = static_cast<unsigned char>(value);
  *pp = p;
  return kLength;
}

int d2i_ASN1_BOOLEAN(int* out, const unsigned char** pp, long length) {
  const unsigned char* p = *pp;
  long len;
  int tag, tag_class;
  if (ASN1_get_object(&p, &len, &tag, &tag_class, length) & 0x80) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_BAD_OBJECT_HEADER);
    return -1;
  }
  if (tag != V_ASN1_BOOLEAN) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_EXPECTING_A_BOOLEAN);
    return -1;
  }
  if (len != 1) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_BOOLEAN_IS_WRONG_LENGTH);
    return -1;
  }
  const int value = *p++;
  if (out != nullptr) *out = value;
  *pp = p;
  return value;
}

}  // extern "C"
