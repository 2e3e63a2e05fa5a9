#include "crypto/asn1/a_bitstr.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/err/err.h"
#include "crypto/mem.h"

ASN1_BIT_STRING* c2i_ASN1_BIT_STRING(ASN1_BIT_STRING** out, const unsigned char** in, long len) {
  if (len < 1) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_STRING_TOO_SHORT);
    return nullptr;
  }
  if (len > INT_MAX) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
    return nullptr;
  }
  const unsigned char* p = *in;
  const int unused = p[0];
  if (unused > 7) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_INVALID_BIT_STRING_BITS_LEFT);
    return nullptr;
  }
  ASN1_BIT_STRING* ret =
      (out != nullptr && *out != nullptr) ? *out : ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  if (ret == nullptr) return nullptr;
  unsigned char* data = nullptr;
  const size_t n = static_cast<size_t>(len - 1);
  if (n > 0) {
    data = static_cast<unsigned char*>(malloc(n));
    if (data == nullptr) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      if (out == nullptr || *out != ret) ASN1_STRING_free(ret);
      return nullptr;
    }
    memcpy(data, p + 1, n);
    data[n - 1] &= static_cast<unsigned char>(0xff << unused);
  }
  ret->flags = (ret->flags & ~0x0fL) | ASN1_STRING_FLAG_BITS_LEFT | unused;
  free(ret->data);
  ret->data = data;
  ret->length = static_cast<int>(n);
  ret->type = V_ASN1_BIT_STRING;
  if (out != nullptr) *out = ret;
  *in = p + len;
  return ret;
}

int i2c_ASN1_BIT_STRING(const ASN1_BIT_STRING* a, unsigned char** pp) {
  if (a == nullptr) return 0;
  int len = a->length;
  int unused = 0;
  if (len > 0) {
    if (a->flags & ASN1_STRING_FLAG_BITS_LEFT) {
      unused = static_cast<int>(a->flags & 0x07);
    } else {
      while (len > 0 && a->data[len - 1] == 0) len--;
      if (len > 0) {
        for (unsigned last = a->data[len - 1]; (last & 1) == 0; last >>= 1) unused++;
      }
    }
  }
  if (pp == nullptr) return len + 1;
  unsigned char* p = *pp;
  *p++ = static_cast<unsigned char>(unused);
  if (len > 0) {
    memcpy(p, a->data, static_cast<size_t>(len));
    p += len;
    p[-1] &= static_cast<unsigned char>(0xff << unused);
  }
  *pp = p;
  return len + 1;
}

int ASN1_BIT_STRING_set(ASN1_BIT_STRING* str, const unsigned char* data, int len) {
  return ASN1_STRING_set(str, data, len);
}

int ASN1_BIT_STRING_set_bit(ASN1_BIT_STRING* str, int n, int value) {
  if (str == nullptr) return 0;
  const int w = n / 8;
  const unsigned char mask = static_cast<unsigned char>(0x80 >> (n & 7));
  str->flags &= ~(ASN1_STRING_FLAG_BITS_LEFT | 0x07);
  if (str->length < w + 1 || str->data == nullptr) {
    if (!value) return 1;  // a missing bit is already clear
    unsigned char* grown;
    if (str->data == nullptr) {
      grown = static_cast<unsigned char*>(calloc(static_cast<size_t>(w) + 1, 1));
    } else {
      grown = static_cast<unsigned char*>(TESSEL_realloc_clean(
          str->data, static_cast<size_t>(str->length), static_cast<size_t>(w) + 1));
      if (grown != nullptr) {
        memset(grown + str->length, 0, static_cast<size_t>(w + 1 - str->length));
      }
    }
    if (grown == nullptr) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    str->data = grown;
    str->length = w + 1;
  }
  if (value) {
    str->data[w] |= mask;
  } else {
    str->data[w] &= static_cast<unsigned char>(~mask);
  }
  while (str->length > 0 && str->data[str->length - 1] == 0) str->length--;
  return 1;
}

int ASN1_BIT_STRING_get_bit(const ASN1_BIT_STRING* str, int n) {
  const int w = n / 8;
  if (str == nullptr || str->length < w + 1 || str->data == nullptr) return 0;
  return (str->data[w] & (0x80 >> (n & 7))) != 0;
}

int ASN1_BIT_STRING_check(const ASN1_BIT_STRING* str, const unsigned char* allowed,
                          int allowed_len) {
  if (str == nullptr || str->data == nullptr) return 1;
  for (int i = 0; i < str->length; ++i) {
    const unsigned char mask = i < allowed_len ? allowed[i] : 0;
    if (str->data[i] & ~mask) return 0;
  }
  return 1;
}
