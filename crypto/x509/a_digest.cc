#include "crypto/x509/a_digest.h"

#include <stdlib.h>

#include "crypto/asn1/tasn_enc.h"
#include "crypto/err/err.h"

int ASN1_digest(i2d_of_void* i2d, const EVP_MD* type, void* value, unsigned char* out,
                unsigned* out_len) {
  const int len = i2d(value, nullptr);
  auto* buf = len >= 0 ? static_cast<unsigned char*>(malloc(len > 0 ? len : 1)) : nullptr;
  if (buf == nullptr) {
    TESSEL_PUT_ERROR(X509, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  unsigned char* p = buf;
  i2d(value, &p);
  const int ret = EVP_Digest(buf, static_cast<size_t>(len), out, out_len, type, nullptr);
  free(buf);
  return ret;
}

int ASN1_item_digest(const ASN1_ITEM* it, const EVP_MD* type, void* value, unsigned char* out,
                     unsigned* out_len) {
  unsigned char* der = nullptr;
  const int len = ASN1_item_i2d(static_cast<ASN1_VALUE*>(value), &der, it);
  if (der == nullptr) return 0;
  const int ret = EVP_Digest(der, static_cast<size_t>(len), out, out_len, type, nullptr);
  free(der);
  return ret;
}
