#include "crypto/asn1/a_bio.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_enc.h"
#include "crypto/err/err.h"

namespace {

// The look-ahead for one header: tag, length octets and a little more.
constexpr size_t kHeaderWant = 8;
// The first growth of the buffer for content not read yet.
constexpr size_t kFirstContentStep = 16 * 1024;

// Writes all of buf, retrying partial writes.
int WriteAll(BIO* out, const unsigned char* buf, int len) {
  int done = 0;
  for (;;) {
    const int n = BIO_write(out, buf + done, len - done);
    if (n == len - done) return 1;
    if (n <= 0) return 0;
    done += n;
  }
}

// Runs f over a file BIO on the FILE, which stays open.
template <typename Result, typename F>
Result WithFileBio(FILE* file, Result failure, F f) {
  BIO* bio = BIO_new(BIO_s_file());
  if (bio == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_BUF_LIB);
    return failure;
  }
  BIO_set_fp(bio, file, BIO_NOCLOSE);
  Result result = f(bio);
  BIO_free(bio);
  return result;
}

}  // namespace

int ASN1_i2d_bio(i2d_of_void* i2d, BIO* out, const void* value) {
  const int size = i2d(value, nullptr);
  if (size < 0) return 0;
  auto* buf = static_cast<unsigned char*>(malloc(size > 0 ? static_cast<size_t>(size) : 1));
  if (buf == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  unsigned char* p = buf;
  const int len = i2d(value, &p);
  const int ret = len >= 0 && WriteAll(out, buf, len);
  free(buf);
  return ret;
}

int ASN1_i2d_fp(i2d_of_void* i2d, FILE* out, const void* value) {
  return WithFileBio(out, 0, [&](BIO* bio) { return ASN1_i2d_bio(i2d, bio, value); });
}

int ASN1_item_i2d_bio(const ASN1_ITEM* it, BIO* out, const void* value) {
  unsigned char* der = nullptr;
  const int len =
      ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(const_cast<void*>(value)), &der, it);
  if (der == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  const int ret = WriteAll(out, der, len);
  free(der);
  return ret;
}

int ASN1_item_i2d_fp(const ASN1_ITEM* it, FILE* out, const void* value) {
  return WithFileBio(out, 0, [&](BIO* bio) { return ASN1_item_i2d_bio(it, bio, value); });
}

void* ASN1_d2i_bio(void* (*)(void), d2i_of_void* d2i, BIO* in, void** slot) {
  BUF_MEM* buf = nullptr;
  const int len = asn1_d2i_read_bio(in, &buf);
  if (len < 0) return nullptr;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(buf->data);
  void* value = d2i(slot, &p, len);
  BUF_MEM_free(buf);
  return value;
}

void* ASN1_d2i_fp(void* (*allocator)(void), d2i_of_void* d2i, FILE* in, void** slot) {
  return WithFileBio(in, static_cast<void*>(nullptr),
                     [&](BIO* bio) { return ASN1_d2i_bio(allocator, d2i, bio, slot); });
}

void* ASN1_item_d2i_bio(const ASN1_ITEM* it, BIO* in, void* slot) {
  BUF_MEM* buf = nullptr;
  const int len = asn1_d2i_read_bio(in, &buf);
  if (len < 0) return nullptr;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(buf->data);
  void* value = ASN1_item_d2i(static_cast<ASN1_VALUE**>(slot), &p, len, it);
  BUF_MEM_free(buf);
  return value;
}

void* ASN1_item_d2i_fp(const ASN1_ITEM* it, FILE* in, void* slot) {
  return WithFileBio(in, static_cast<void*>(nullptr),
                     [&](BIO* bio) { return ASN1_item_d2i_bio(it, bio, slot); });
}

int asn1_d2i_read_bio(BIO* in, BUF_MEM** out) {
  BUF_MEM* b = BUF_MEM_new();
  if (b == nullptr) {
    TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  ERR_clear_error();
  size_t len = 0;   // bytes in the buffer
  size_t off = 0;   // bytes of the element accounted for
  size_t want = kHeaderWant;
  uint32_t eos = 0;  // open indefinite-length elements
  for (;;) {
    const size_t unread = len - off;
    if (want >= unread) {
      want -= unread;
      if (len + want < len || BUF_MEM_grow_clean(b, len + want) == 0) {
        TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
        goto err;
      }
      const int n = BIO_read(in, b->data + len, static_cast<int>(want));
      if (n < 0 && unread == 0) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_NOT_ENOUGH_DATA);
        goto err;
      }
      if (n > 0) len += static_cast<size_t>(n);
    }
    const unsigned char* const header = reinterpret_cast<unsigned char*>(b->data) + off;
    const unsigned char* q = header;
    long content;
    int tag, tag_class;
    const int bits = ASN1_get_object(&q, &content, &tag, &tag_class, static_cast<long>(len - off));
    if (bits & 0x80) {
      // Content past the buffer is only not read yet.
      if (ERR_GET_REASON(ERR_peek_last_error()) != ASN1_R_TOO_LONG) goto err;
      ERR_clear_error();
    }
    off += static_cast<size_t>(q - header);
    if (bits & 1) {
      if (eos == UINT32_MAX) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_HEADER_TOO_LONG);
        goto err;
      }
      eos++;
      want = kHeaderWant;
    } else if (eos > 0 && content == 0 && tag == V_ASN1_EOC) {
      if (--eos == 0) break;
      want = kHeaderWant;
    } else {
      const size_t content_len = static_cast<size_t>(content);
      want = content_len;
      if (want > len - off) {
        want -= len - off;
        if (want > INT_MAX || len + want < len) {
          TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
          goto err;
        }
        // The buffer grows with the bytes that arrive, at most doubling,
        // so a header claiming gigabytes costs memory only once they come.
        while (want > 0) {
          const size_t step = std::min(want, std::max(kFirstContentStep, len));
          if (BUF_MEM_grow_clean(b, len + step) == 0) {
            TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
            goto err;
          }
          for (size_t left = step; left > 0;) {
            const int n = BIO_read(in, b->data + len, static_cast<int>(left));
            if (n <= 0) {
              TESSEL_PUT_ERROR(ASN1, ASN1_R_NOT_ENOUGH_DATA);
              goto err;
            }
            len += static_cast<size_t>(n);
            left -= static_cast<size_t>(n);
          }
          want -= step;
        }
      }
      if (off + content_len < off) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
        goto err;
      }
      off += content_len;
      if (eos == 0) break;
      want = kHeaderWant;
    }
  }
  if (off > INT_MAX) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_TOO_LONG);
    goto err;
  }
  *out = b;
  return static_cast<int>(off);

err:
  BUF_MEM_free(b);
  return -1;
}
