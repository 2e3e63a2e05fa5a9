#include "crypto/asn1/a_bytes.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/buf/buf.h"
#include "crypto/err/err.h"

namespace {

// Levels of constructed pieces read before giving up: each level recurses,
// and a long run of nested headers must not exhaust the stack.
constexpr int kMaxPieceDepth = 5;

// Installs a copy of len content bytes, with a zero byte after them, as the
// string's data and tags it with type. False, with the string unchanged,
// when the copy cannot be made.
bool SetContent(ASN1_STRING* str, const unsigned char* content, long len, int type) {
  if (len > INT_MAX - 1) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
    return false;
  }
  unsigned char* data = nullptr;
  if (len > 0) {
    data = static_cast<unsigned char*>(malloc(static_cast<size_t>(len) + 1));
    if (data == nullptr) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      return false;
    }
    memcpy(data, content, static_cast<size_t>(len));
    data[len] = 0;
  }
  ASN1_STRING_set0(str, data, static_cast<int>(len));
  str->type = type;
  return true;
}

int Collate(ASN1_STRING* str, ASN1_LEGACY_CTX* ctx);

ASN1_STRING* ReadBytes(ASN1_STRING** out, const unsigned char** pp, long len, int tag,
                       int tag_class, int depth) {
  ASN1_STRING* ret = (out != nullptr && *out != nullptr) ? *out : ASN1_STRING_new();
  if (ret == nullptr) return nullptr;
  const unsigned char* p = *pp;
  long content_len;
  int found_tag, found_class;
  const int bits = ASN1_get_object(&p, &content_len, &found_tag, &found_class, len);
  bool ok = false;
  if (bits & 0x80) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_BAD_OBJECT_HEADER);
  } else if (found_tag != tag) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_WRONG_TAG);
  } else if (bits & V_ASN1_CONSTRUCTED) {
    if (depth >= kMaxPieceDepth) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_NESTED_ASN1_STRING);
    } else {
      ASN1_LEGACY_CTX ctx = {};
      ctx.cursor = p;
      ctx.header_bits = bits;
      ctx.remaining = content_len;
      ctx.tag = tag;
      ctx.tag_class = tag_class;
      ctx.end = len == 0 ? nullptr : *pp + len;
      ctx.depth = depth;
      ok = Collate(ret, &ctx);
      if (ok) {
        ret->type = tag;
        p = ctx.cursor;
      }
    }
  } else {
    ok = SetContent(ret, p, content_len, tag);
    p += content_len;
  }
  if (!ok) {
    if (out == nullptr || *out != ret) ASN1_STRING_free(ret);
    return nullptr;
  }
  if (out != nullptr) *out = ret;
  *pp = p;
  return ret;
}

int Collate(ASN1_STRING* str, ASN1_LEGACY_CTX* ctx) {
  const bool indefinite = ctx->header_bits & 1;
  ASN1_STRING* piece = nullptr;
  BUF_MEM* joined = nullptr;
  if (str == nullptr) {
    ctx->error = ERR_R_PASSED_NULL_PARAMETER;
    goto err;
  }
  joined = BUF_MEM_new();
  if (joined == nullptr) {
    ctx->error = ERR_R_BUF_LIB;
    goto err;
  }
  for (;;) {
    const long avail = ctx->end != nullptr ? ctx->end - ctx->cursor : 0;
    if (indefinite) {
      // Input that runs out before the end-of-contents octets is cut short,
      // not ended.
      if (avail <= 0) {
        ctx->error = ASN1_R_MISSING_ASN1_EOS;
        goto err;
      }
      ctx->at_eoc = ASN1_const_check_infinite_end(&ctx->cursor, avail);
      if (ctx->at_eoc) break;
    } else if (ctx->remaining <= 0) {
      break;
    }
    ctx->element_start = ctx->cursor;
    if (ReadBytes(&piece, &ctx->cursor, avail, ctx->tag, ctx->tag_class, ctx->depth + 1) ==
        nullptr) {
      ctx->error = ERR_R_ASN1_LIB;
      goto err;
    }
    const size_t used = joined->length;
    const size_t n = static_cast<size_t>(piece->length);
    if (n > 0) {
      if (used + n > INT_MAX - 1 || BUF_MEM_grow_clean(joined, used + n) == 0) {
        ctx->error = ERR_R_BUF_LIB;
        goto err;
      }
      memcpy(joined->data + used, piece->data, n);
    }
    if (!indefinite) ctx->remaining -= ctx->cursor - ctx->element_start;
  }
  if (!asn1_const_Finish(ctx)) goto err;
  {
    // The joined bytes keep a zero byte after them, as a single piece's do.
    const size_t length = joined->length;
    unsigned char* data = nullptr;
    if (length > 0) {
      if (BUF_MEM_grow_clean(joined, length + 1) == 0) {
        ctx->error = ERR_R_BUF_LIB;
        goto err;
      }
      data = reinterpret_cast<unsigned char*>(joined->data);
      joined->data = nullptr;
      joined->length = joined->max = 0;
    }
    ASN1_STRING_set0(str, data, static_cast<int>(length));
  }
  BUF_MEM_free(joined);
  ASN1_STRING_free(piece);
  return 1;

err:
  ERR_put_error(ERR_LIB_ASN1, 0, ctx->error, TESSEL_SOURCE_PATH, __LINE__);
  ASN1_STRING_free(piece);
  BUF_MEM_free(joined);
  return 0;
}

}  // namespace

extern "C" {

ASN1_STRING* d2i_ASN1_type_bytes(ASN1_STRING** out, const unsigned char** pp, long len,
                                 int type_mask) {
  const unsigned char* p = *pp;
  long content_len;
  int tag, tag_class;
  if (ASN1_get_object(&p, &content_len, &tag, &tag_class, len) & 0x80) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_BAD_OBJECT_HEADER);
    return nullptr;
  }
  if (tag >= 32) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_TAG_VALUE_TOO_HIGH);
    return nullptr;
  }
  if (!(ASN1_tag2bit(tag) & static_cast<unsigned long>(type_mask))) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_WRONG_TYPE);
    return nullptr;
  }
  if (tag == V_ASN1_BIT_STRING) return d2i_ASN1_BIT_STRING(out, pp, len);
  ASN1_STRING* ret = (out != nullptr && *out != nullptr) ? *out : ASN1_STRING_new();
  if (ret == nullptr) return nullptr;
  if (!SetContent(ret, p, content_len, tag)) {
    if (out == nullptr || *out != ret) ASN1_STRING_free(ret);
    return nullptr;
  }
  if (out != nullptr) *out = ret;
  *pp = p + content_len;
  return ret;
}

int i2d_ASN1_bytes(const ASN1_STRING* str, unsigned char** pp, int tag, int tag_class) {
  if (str == nullptr) return 0;
  if (tag == V_ASN1_BIT_STRING) return i2d_ASN1_BIT_STRING(str, pp);
  const int ret = ASN1_object_size(0, str->length, tag);
  if (pp == nullptr || ret < 0) return ret;
  unsigned char* p = *pp;
  const int constructed = tag == V_ASN1_SEQUENCE || tag == V_ASN1_SET;
  ASN1_put_object(&p, constructed, str->length, tag, tag_class);
  if (str->length > 0) memcpy(p, str->data, static_cast<size_t>(str->length));
  *pp = p + str->length;
  return ret;
}

ASN1_STRING* d2i_ASN1_bytes(ASN1_STRING** out, const unsigned char** pp, long len, int tag,
                            int tag_class) {
  return ReadBytes(out, pp, len, tag, tag_class, 0);
}

int asn1_collate_primitive(ASN1_STRING* str, ASN1_LEGACY_CTX* ctx) { return Collate(str, ctx); }

}  // extern "C"
