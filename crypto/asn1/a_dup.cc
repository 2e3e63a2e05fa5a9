#include "crypto/asn1/a_dup.h"

#include <stdlib.h>

#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_enc.h"
#include "crypto/err/err.h"

void* ASN1_dup(i2d_of_void* i2d, d2i_of_void* d2i, const void* value) {
  if (value == nullptr) return nullptr;
  const int size = i2d(value, nullptr);
  if (size < 0) return nullptr;
  auto* buf = static_cast<unsigned char*>(malloc(static_cast<size_t>(size) + 10));
  if (buf == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  unsigned char* out = buf;
  const int len = i2d(value, &out);
  const unsigned char* in = buf;
  void* copy = len >= 0 ? d2i(nullptr, &in, len) : nullptr;
  free(buf);
  return copy;
}

void* ASN1_item_dup(const ASN1_ITEM* it, const void* value) {
  if (value == nullptr) return nullptr;
  unsigned char* der = nullptr;
  const long len =
      ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(const_cast<void*>(value)), &der, it);
  if (der == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  const unsigned char* in = der;
  void* copy = ASN1_item_d2i(nullptr, &in, len, it);
  free(der);
  return copy;
}

ASN1_STRING* ASN1_item_pack(void* value, const ASN1_ITEM* it, ASN1_STRING** slot) {
  ASN1_STRING* s = slot != nullptr ? *slot : nullptr;
  ASN1_STRING* made = nullptr;
  if (s == nullptr) {
    s = made = ASN1_STRING_new();
    if (s == nullptr) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      return nullptr;
    }
    if (slot != nullptr) *slot = s;
  }
  free(s->data);
  s->data = nullptr;
  s->length = ASN1_item_i2d(static_cast<ASN1_VALUE*>(value), &s->data, it);
  if (s->length <= 0 || s->data == nullptr) {
    TESSEL_PUT_ERROR(ASN1, s->length <= 0 ? ASN1_R_ENCODE_ERROR : ERR_R_MALLOC_FAILURE);
    s->length = 0;
    // A string made here and kept nowhere would be lost.
    if (slot == nullptr) ASN1_STRING_free(made);
    return nullptr;
  }
  return s;
}

void* ASN1_item_unpack(const ASN1_STRING* packed, const ASN1_ITEM* it) {
  const unsigned char* in = packed->data;
  ASN1_VALUE* value = ASN1_item_d2i(nullptr, &in, packed->length, it);
  if (value == nullptr) TESSEL_PUT_ERROR(ASN1, ASN1_R_DECODE_ERROR);
  return value;
}
