#include "crypto/asn1/asn1_lib.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/err/err.h"

namespace {

// Reads the length octets at *pp, of which at most max bytes may be read.
// A long form needs one byte within max after its length octets: callers
// have always been allowed to count on that.
bool GetLength(const unsigned char** pp, bool* indefinite, long* out, long max) {
  const unsigned char* p = *pp;
  if (max-- < 1) return false;
  unsigned long value = 0;
  if (*p == 0x80) {
    *indefinite = true;
    p++;
  } else {
    *indefinite = false;
    long n = *p & 0x7f;
    if (*p++ & 0x80) {
      if (n > static_cast<long>(sizeof(long)) || max < n + 1) return false;
      while (n-- > 0) value = (value << 8) | *p++;
      if (value > static_cast<unsigned long>(LONG_MAX)) return false;
    } else {
      value = static_cast<unsigned long>(n);
    }
  }
  *out = static_cast<long>(value);
  *pp = p;
  return true;
}

// Count of 7-bit groups of a tag of 31 or more in the high-tag form.
int TagGroups(int tag) {
  int n = 0;
  for (unsigned t = static_cast<unsigned>(tag); t != 0; t >>= 7) n++;
  return n;
}

}  // namespace

int ASN1_get_object(const unsigned char** inp, long* length, int* tag, int* tag_class,
                    long max) {
  const unsigned char* p = *inp;
  long left = max;
  bool indefinite = false;
  int result, value;
  if (left <= 0) goto err;
  result = *p & V_ASN1_CONSTRUCTED;
  {
    const int xclass = *p & V_ASN1_PRIVATE;
    if ((*p & V_ASN1_PRIMITIVE_TAG) == V_ASN1_PRIMITIVE_TAG) {
      p++;
      if (--left == 0) goto err;
      long l = 0;
      while (*p & 0x80) {
        l = (l << 7) | (*p++ & 0x7f);
        if (--left == 0) goto err;
        if (l > 0xffffff) goto err;
      }
      l = (l << 7) | (*p++ & 0x7f);
      value = static_cast<int>(l);
      if (--left == 0) goto err;
    } else {
      value = *p++ & V_ASN1_PRIMITIVE_TAG;
      if (--left == 0) goto err;
    }
    *tag = value;
    *tag_class = xclass;
  }
  if (!GetLength(&p, &indefinite, length, left)) goto err;
  if (indefinite && !(result & V_ASN1_CONSTRUCTED)) goto err;
  if (*length > max - (p - *inp)) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
    result |= 0x80;
  }
  *inp = p;
  return result | (indefinite ? 1 : 0);
err:
  TESSEL_PUT_ERROR(ASN1, ASN1_R_HEADER_TOO_LONG);
  return 0x80;
}

void ASN1_put_object(unsigned char** outp, int constructed, int length, int tag,
                     int tag_class) {
  unsigned char* p = *outp;
  const int id = (constructed ? V_ASN1_CONSTRUCTED : 0) | (tag_class & V_ASN1_PRIVATE);
  if (tag < 31) {
    *p++ = static_cast<unsigned char>(id | (tag & V_ASN1_PRIMITIVE_TAG));
  } else {
    *p++ = static_cast<unsigned char>(id | V_ASN1_PRIMITIVE_TAG);
    const int groups = TagGroups(tag);
    for (int i = groups - 1, t = tag; i >= 0; i--, t >>= 7) {
      p[i] = static_cast<unsigned char>((t & 0x7f) | (i != groups - 1 ? 0x80 : 0));
    }
    p += groups;
  }
  if (constructed == 2) {
    *p++ = 0x80;
  } else if (length <= 127) {
    *p++ = static_cast<unsigned char>(length);
  } else {
    int bytes = 0;
    for (unsigned l = static_cast<unsigned>(length); l != 0; l >>= 8) bytes++;
    *p++ = static_cast<unsigned char>(0x80 | bytes);
    for (int i = bytes - 1; i >= 0; i--) *p++ = static_cast<unsigned char>(length >> (8 * i));
  }
  *outp = p;
}

int ASN1_put_eoc(unsigned char** outp) {
  unsigned char* p = *outp;
  *p++ = 0;
  *p++ = 0;
  *outp = p;
  return 2;
}

int ASN1_object_size(int constructed, int length, int tag) {
  // A negative length or a total past INT_MAX has no encoding: -1.
  if (length < 0) return -1;
  long size = 1L + length;
  if (tag >= 31) size += TagGroups(tag);
  if (constructed == 2) {
    size += 3;
  } else {
    size++;
    if (length > 127) {
      for (unsigned l = static_cast<unsigned>(length); l != 0; l >>= 8) size++;
    }
  }
  return size > INT_MAX ? -1 : static_cast<int>(size);
}

ASN1_STRING* ASN1_STRING_type_new(int type) {
  auto* str = static_cast<ASN1_STRING*>(calloc(1, sizeof(ASN1_STRING)));
  if (str == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  str->type = type;
  return str;
}

ASN1_STRING* ASN1_STRING_new(void) { return ASN1_STRING_type_new(V_ASN1_OCTET_STRING); }

void ASN1_STRING_free(ASN1_STRING* str) {
  if (str == nullptr) return;
  if (!(str->flags & ASN1_STRING_FLAG_NDEF)) free(str->data);
  free(str);
}

int ASN1_STRING_set(ASN1_STRING* str, const void* data, int len) {
  if (len < 0) {
    if (data == nullptr) return 0;
    const size_t n = strlen(static_cast<const char*>(data));
    if (n >= INT_MAX) return 0;
    len = static_cast<int>(n);
  }
  if (str->length < len || str->data == nullptr) {
    unsigned char* old = str->data;
    const size_t size = static_cast<size_t>(len) + 1;
    auto* grown = static_cast<unsigned char*>(old == nullptr ? malloc(size) : realloc(old, size));
    if (grown == nullptr) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    if (old == nullptr) grown[len] = 0;
    str->data = grown;
  }
  str->length = len;
  if (data != nullptr) {
    if (len > 0) memcpy(str->data, data, static_cast<size_t>(len));
    str->data[len] = 0;
  }
  return 1;
}

void ASN1_STRING_set0(ASN1_STRING* str, void* data, int len) {
  free(str->data);
  str->data = static_cast<unsigned char*>(data);
  str->length = len;
}

int ASN1_STRING_copy(ASN1_STRING* dst, const ASN1_STRING* src) {
  if (src == nullptr) return 0;
  dst->type = src->type;
  if (!ASN1_STRING_set(dst, src->data, src->length)) return 0;
  dst->flags = src->flags;
  return 1;
}

ASN1_STRING* ASN1_STRING_dup(const ASN1_STRING* str) {
  if (str == nullptr) return nullptr;
  ASN1_STRING* copy = ASN1_STRING_new();
  if (copy == nullptr) return nullptr;
  if (!ASN1_STRING_copy(copy, str)) {
    ASN1_STRING_free(copy);
    return nullptr;
  }
  return copy;
}

int ASN1_STRING_cmp(const ASN1_STRING* a, const ASN1_STRING* b) {
  if (a->length != b->length) return a->length - b->length;
  if (a->length > 0) {
    const int c = memcmp(a->data, b->data, static_cast<size_t>(a->length));
    if (c != 0) return c;
  }
  return a->type - b->type;
}

int ASN1_STRING_length(const ASN1_STRING* str) { return str->length; }

void ASN1_STRING_length_set(ASN1_STRING* str, int len) { str->length = len; }

int ASN1_STRING_type(const ASN1_STRING* str) { return str->type; }

unsigned char* ASN1_STRING_data(ASN1_STRING* str) { return str->data; }

ASN1_OCTET_STRING* ASN1_OCTET_STRING_dup(const ASN1_OCTET_STRING* a) {
  return ASN1_STRING_dup(a);
}

int ASN1_OCTET_STRING_cmp(const ASN1_OCTET_STRING* a, const ASN1_OCTET_STRING* b) {
  return ASN1_STRING_cmp(a, b);
}

int ASN1_OCTET_STRING_set(ASN1_OCTET_STRING* str, const unsigned char* data, int len) {
  return ASN1_STRING_set(str, data, len);
}

int ASN1_check_infinite_end(unsigned char** p, long count) {
  if (count <= 0) return 1;
  if (count >= 2 && (*p)[0] == 0 && (*p)[1] == 0) {
    *p += 2;
    return 1;
  }
  return 0;
}

int ASN1_const_check_infinite_end(const unsigned char** p, long count) {
  return ASN1_check_infinite_end(const_cast<unsigned char**>(p), count);
}

int asn1_const_Finish(ASN1_LEGACY_CTX* ctx) {
  const bool indefinite = ctx->header_bits & 1;
  if (ctx->header_bits == (V_ASN1_CONSTRUCTED | 1) && !ctx->at_eoc &&
      !ASN1_const_check_infinite_end(&ctx->cursor, ctx->remaining)) {
    ctx->error = ASN1_R_MISSING_ASN1_EOS;
    return 0;
  }
  if ((ctx->remaining != 0 && !indefinite) || (ctx->remaining < 0 && indefinite)) {
    ctx->error = ASN1_R_ASN1_LENGTH_MISMATCH;
    return 0;
  }
  return 1;
}

int asn1_Finish(ASN1_LEGACY_CTX* ctx) { return asn1_const_Finish(ctx); }

int asn1_GetSequence(ASN1_LEGACY_CTX* ctx, long* length) {
  const unsigned char* start = ctx->cursor;
  ctx->header_bits =
      ASN1_get_object(&ctx->cursor, &ctx->remaining, &ctx->tag, &ctx->tag_class, *length);
  if (ctx->header_bits & 0x80) {
    ctx->error = ASN1_R_BAD_GET_ASN1_OBJECT_CALL;
    return 0;
  }
  if (ctx->tag != V_ASN1_SEQUENCE) {
    ctx->error = ASN1_R_EXPECTING_AN_ASN1_SEQUENCE;
    return 0;
  }
  *length -= ctx->cursor - start;
  if (ctx->end != nullptr && *length < 0) {
    ctx->error = ASN1_R_ASN1_LENGTH_MISMATCH;
    return 0;
  }
  if (ctx->header_bits == (V_ASN1_CONSTRUCTED | 1)) {
    ctx->remaining = *length + (*ctx->base - ctx->cursor);
  }
  ctx->at_eoc = 0;
  return 1;
}
