#include "crypto/buf/buf.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

size_t buf_mem_grow(BUF_MEM* buf, size_t len, bool clean) {
  if (len <= buf->length) {
    buf->length = len;
    return len;
  }
  if (len <= buf->max) {
    memset(&buf->data[buf->length], 0, len - buf->length);
    buf->length = len;
    return len;
  }

  const size_t n = len + 3;
  if (n < len) {
    TESSEL_PUT_ERROR(BUF, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  const size_t capacity = n / 3 * 4;
  if (capacity / 4 != n / 3) {
    TESSEL_PUT_ERROR(BUF, ERR_R_MALLOC_FAILURE);
    return 0;
  }

  char* new_data;
  if (buf->data == nullptr) {
    new_data = static_cast<char*>(malloc(capacity));
  } else if (clean) {
    new_data = static_cast<char*>(TESSEL_realloc_clean(buf->data, buf->max, capacity));
  } else {
    new_data = static_cast<char*>(realloc(buf->data, capacity));
  }
  if (new_data == nullptr) {
    TESSEL_PUT_ERROR(BUF, ERR_R_MALLOC_FAILURE);
    return 0;
  }

  buf->data = new_data;
  buf->max = capacity;
  memset(&buf->data[buf->length], 0, len - buf->length);
  buf->length = len;
  return len;
}

}  // namespace

extern "C" {

BUF_MEM* BUF_MEM_new(void) {
  BUF_MEM* ret = static_cast<BUF_MEM*>(calloc(1, sizeof(BUF_MEM)));
  if (ret == nullptr) TESSEL_PUT_ERROR(BUF, ERR_R_MALLOC_FAILURE);
  return ret;
}

void BUF_MEM_free(BUF_MEM* buf) {
  if (buf == nullptr) return;
  if (buf->data != nullptr) {
    TESSEL_cleanse(buf->data, buf->max);
    free(buf->data);
  }
  free(buf);
}

size_t BUF_MEM_grow(BUF_MEM* buf, size_t len) { return buf_mem_grow(buf, len, false); }

size_t BUF_MEM_grow_clean(BUF_MEM* buf, size_t len) { return buf_mem_grow(buf, len, true); }

char* BUF_strdup(const char* str) {
  if (str == nullptr) return nullptr;
  return BUF_strndup(str, strlen(str));
}

char* BUF_strndup(const char* str, size_t size) {
  if (str == nullptr) return nullptr;
  const size_t n = BUF_strnlen(str, size);
  const size_t alloc_size = n + 1;
  char* ret = alloc_size < n ? nullptr : static_cast<char*>(malloc(alloc_size));
  if (ret == nullptr) {
    TESSEL_PUT_ERROR(BUF, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  memcpy(ret, str, n);
  ret[n] = 0;
  return ret;
}

size_t BUF_strnlen(const char* str, size_t max_len) { return TESSEL_strnlen(str, max_len); }

size_t BUF_strlcpy(char* dst, const char* src, size_t dst_size) {
  size_t l = 0;
  for (; dst_size > 1 && *src != 0; dst_size--) {
    *dst++ = *src++;
    l++;
  }
  if (dst_size != 0) *dst = 0;
  return l + strlen(src);
}

size_t BUF_strlcat(char* dst, const char* src, size_t dst_size) {
  size_t l = 0;
  for (; dst_size > 0 && *dst != 0; dst_size--, dst++) l++;
  return l + BUF_strlcpy(dst, src, dst_size);
}

void* BUF_memdup(const void* data, size_t size) {
  if (size == 0) return nullptr;
  void* ret = malloc(size);
  if (ret == nullptr) {
    TESSEL_PUT_ERROR(BUF, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  memcpy(ret, data, size);
  return ret;
}

}  // extern "C"
