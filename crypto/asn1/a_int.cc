#include "crypto/asn1/a_int.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/err/err.h"

namespace {

// Two's complement of the len bytes ending at from[len - 1], written to
// to[0..len-1] back to front: trailing zero bytes stay zero, the last
// non-zero byte is negated, every byte before it inverted. Returns false
// when every byte was zero.
bool Negate(const unsigned char* from, unsigned char* to, long len) {
  long i = len - 1;
  while (i >= 0 && from[i] == 0) to[i--] = 0;
  if (i < 0) return false;
  to[i] = static_cast<unsigned char>((from[i] ^ 0xff) + 1);
  for (i--; i >= 0; i--) to[i] = static_cast<unsigned char>(from[i] ^ 0xff);
  return true;
}

int SetLong(ASN1_STRING* a, long v, int type) {
  a->type = type;
  if (a->length < static_cast<int>(sizeof(long) + 1)) {
    free(a->data);
    a->data = static_cast<unsigned char*>(calloc(1, sizeof(long) + 1));
    a->length = 0;
  }
  if (a->data == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  unsigned long d = static_cast<unsigned long>(v);
  if (v < 0) {
    d = 0 - d;  // the most negative long has the magnitude 2^63
    a->type |= ASN1_NEGATIVE_BIT;
  }
  unsigned char buf[sizeof(long)];
  int n = 0;
  for (; n < static_cast<int>(sizeof(long)) && d != 0; n++, d >>= 8) {
    buf[n] = static_cast<unsigned char>(d);
  }
  for (int j = 0; j < n; j++) a->data[j] = buf[n - 1 - j];
  a->length = n;
  return 1;
}

long GetLong(const ASN1_STRING* a, int type, long too_long) {
  if (a == nullptr) return 0;
  if (a->type != type && a->type != (type | ASN1_NEGATIVE_BIT)) return -1;
  if (a->length > static_cast<int>(sizeof(long))) return too_long;
  if (a->data == nullptr) return 0;
  unsigned long r = 0;
  for (int i = 0; i < a->length; i++) r = (r << 8) | a->data[i];
  if (a->type & ASN1_NEGATIVE_BIT) r = 0 - r;
  return static_cast<long>(r);
}

ASN1_STRING* FromBn(const BIGNUM* bn, ASN1_STRING* ai, int type, bool negative) {
  ASN1_STRING* ret = ai != nullptr ? ai : ASN1_STRING_type_new(type);
  if (ret == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_ERROR);
    return nullptr;
  }
  ret->type = negative ? (type | ASN1_NEGATIVE_BIT) : type;
  const unsigned bits = BN_num_bits(bn);
  const size_t needed = (bits == 0 ? 0 : bits / 8 + 1) + 4;
  if (ret->data == nullptr || static_cast<size_t>(ret->length) < needed) {
    auto* grown = static_cast<unsigned char*>(realloc(ret->data, needed));
    if (grown == nullptr) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      if (ret != ai) ASN1_STRING_free(ret);
      return nullptr;
    }
    ret->data = grown;
  }
  ret->length = static_cast<int>(BN_bn2bin(bn, ret->data));
  return ret;
}

BIGNUM* ToBn(const ASN1_STRING* ai, BIGNUM* bn, int negative_type) {
  BIGNUM* ret = BN_bin2bn(ai->data, static_cast<size_t>(ai->length), bn);
  if (ret == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_BN_LIB);
    return nullptr;
  }
  if (ai->type == negative_type) BN_set_negative(ret, 1);
  return ret;
}

}  // namespace

int i2c_ASN1_INTEGER(const ASN1_INTEGER* a, unsigned char** pp) {
  if (a == nullptr) return 0;
  const bool negative = a->type & ASN1_NEGATIVE_BIT;
  bool pad = false;
  unsigned char pad_byte = 0;
  if (a->length > 0) {
    const unsigned char first = a->data[0];
    if (!negative && first > 127) {
      pad = true;
    } else if (negative && first > 128) {
      pad = true;
      pad_byte = 0xff;
    } else if (negative && first == 128) {
      // -2^(8k) fits without a prefix; any other value from 80... needs one.
      for (int i = 1; i < a->length; i++) {
        if (a->data[i] != 0) {
          pad = true;
          pad_byte = 0xff;
          break;
        }
      }
    }
  }
  const int count = a->length == 0 ? 1 : a->length + (pad ? 1 : 0);
  if (pp == nullptr) return count;
  unsigned char* p = *pp;
  if (pad) *p++ = pad_byte;
  if (a->length == 0) {
    *p = 0;
  } else if (!negative) {
    memcpy(p, a->data, static_cast<size_t>(a->length));
  } else {
    // A negative zero (which breaks the record's invariant) writes as zeros.
    Negate(a->data, p, a->length);
  }
  *pp += count;
  return count;
}

ASN1_INTEGER* c2i_ASN1_INTEGER(ASN1_INTEGER** a, const unsigned char** pp, long len) {
  if (len < 0 || len >= INT_MAX) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
    return nullptr;
  }
  ASN1_INTEGER* ret = (a != nullptr && *a != nullptr) ? *a : ASN1_STRING_type_new(V_ASN1_INTEGER);
  if (ret == nullptr) return nullptr;
  const unsigned char* p = *pp;
  auto* s = static_cast<unsigned char*>(malloc(static_cast<size_t>(len) + 1));
  if (s == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    if (a == nullptr || *a != ret) ASN1_STRING_free(ret);
    return nullptr;
  }
  long n = len;
  if (n == 0) {
    ret->type = V_ASN1_INTEGER;
  } else if (*p & 0x80) {
    ret->type = V_ASN1_NEG_INTEGER;
    if (*p == 0xff && n > 1) {
      p++;
      n--;
    }
    if (!Negate(p, s, n)) {
      // -256^k: the magnitude is 01 and the k zero bytes, one byte longer.
      s[0] = 1;
      memset(s + 1, 0, static_cast<size_t>(n));
      n++;
    }
  } else {
    ret->type = V_ASN1_INTEGER;
    if (*p == 0 && n > 1) {
      p++;
      n--;
    }
    memcpy(s, p, static_cast<size_t>(n));
  }
  free(ret->data);
  ret->data = s;
  ret->length = static_cast<int>(n);
  if (a != nullptr) *a = ret;
  *pp += len;
  return ret;
}

ASN1_INTEGER* d2i_ASN1_UINTEGER(ASN1_INTEGER** a, const unsigned char** pp, long len) {
  ASN1_INTEGER* ret = (a != nullptr && *a != nullptr) ? *a : ASN1_STRING_type_new(V_ASN1_INTEGER);
  if (ret == nullptr) return nullptr;
  const unsigned char* p = *pp;
  long content_len;
  int tag, tag_class;
  int reason = 0;
  unsigned char* s = nullptr;
  if (ASN1_get_object(&p, &content_len, &tag, &tag_class, len) & 0x80) {
    reason = ASN1_R_BAD_OBJECT_HEADER;
  } else if (tag != V_ASN1_INTEGER) {
    reason = ASN1_R_EXPECTING_AN_INTEGER;
  } else if (content_len >= INT_MAX ||
             (s = static_cast<unsigned char*>(malloc(static_cast<size_t>(content_len) + 1))) ==
                 nullptr) {
    reason = ERR_R_MALLOC_FAILURE;
  }
  if (reason != 0) {
    TESSEL_PUT_ERROR(ASN1, reason);
    if (a == nullptr || *a != ret) ASN1_STRING_free(ret);
    return nullptr;
  }
  ret->type = V_ASN1_INTEGER;
  long n = content_len;
  if (n > 1 && *p == 0) {
    p++;
    n--;
  }
  if (n > 0) memcpy(s, p, static_cast<size_t>(n));
  free(ret->data);
  ret->data = s;
  ret->length = static_cast<int>(n);
  if (a != nullptr) *a = ret;
  *pp = p + n;
  return ret;
}

int ASN1_INTEGER_set(ASN1_INTEGER* a, long v) { return SetLong(a, v, V_ASN1_INTEGER); }

int ASN1_ENUMERATED_set(ASN1_ENUMERATED* a, long v) { return SetLong(a, v, V_ASN1_ENUMERATED); }

long ASN1_INTEGER_get(const ASN1_INTEGER* a) { return GetLong(a, V_ASN1_INTEGER, -1); }

long ASN1_ENUMERATED_get(const ASN1_ENUMERATED* a) {
  return GetLong(a, V_ASN1_ENUMERATED, 0xffffffffL);
}

ASN1_INTEGER* BN_to_ASN1_INTEGER(const BIGNUM* bn, ASN1_INTEGER* ai) {
  ASN1_INTEGER* ret =
      FromBn(bn, ai, V_ASN1_INTEGER, BN_is_negative(bn) && !BN_is_zero(bn));
  if (ret != nullptr && ret->length == 0) {
    ret->data[0] = 0;
    ret->length = 1;
  }
  return ret;
}

ASN1_ENUMERATED* BN_to_ASN1_ENUMERATED(const BIGNUM* bn, ASN1_ENUMERATED* ai) {
  return FromBn(bn, ai, V_ASN1_ENUMERATED, BN_is_negative(bn));
}

BIGNUM* ASN1_INTEGER_to_BN(const ASN1_INTEGER* ai, BIGNUM* bn) {
  return ToBn(ai, bn, V_ASN1_NEG_INTEGER);
}

BIGNUM* ASN1_ENUMERATED_to_BN(const ASN1_ENUMERATED* ai, BIGNUM* bn) {
  return ToBn(ai, bn, V_ASN1_NEG_ENUMERATED);
}

int ASN1_INTEGER_cmp(const ASN1_INTEGER* x, const ASN1_INTEGER* y) {
  const int negative = x->type & ASN1_NEGATIVE_BIT;
  if (negative != (y->type & ASN1_NEGATIVE_BIT)) return negative ? -1 : 1;
  const int r = ASN1_STRING_cmp(x, y);
  return negative ? -r : r;
}

ASN1_INTEGER* ASN1_INTEGER_dup(const ASN1_INTEGER* x) { return ASN1_STRING_dup(x); }
