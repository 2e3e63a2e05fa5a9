// The memory BIO: a source/sink over a BUF_MEM, or over read-only caller
// memory (BIO_FLAGS_MEM_RDONLY) whose data pointer advances as it is read.
#include "crypto/bio/bio.h"

#include <limits.h>
#include <string.h>

#include "crypto/err/err.h"

namespace {

int mem_new(BIO* bio) {
  BUF_MEM* b = BUF_MEM_new();
  if (b == nullptr) return 0;
  bio->shutdown = 1;
  bio->init = 1;
  bio->num = -1;
  bio->ptr = b;
  return 1;
}

int mem_free(BIO* bio) {
  if (!bio->shutdown || !bio->init || bio->ptr == nullptr) return 1;
  BUF_MEM* b = static_cast<BUF_MEM*>(bio->ptr);
  // The caller's memory is neither wiped nor freed.
  if ((bio->flags & BIO_FLAGS_MEM_RDONLY) != 0) b->data = nullptr;
  BUF_MEM_free(b);
  bio->ptr = nullptr;
  return 1;
}

int mem_read(BIO* bio, char* out, int outl) {
  BIO_clear_retry_flags(bio);
  BUF_MEM* b = static_cast<BUF_MEM*>(bio->ptr);
  int ret = outl;
  if (b->length < INT_MAX && ret > static_cast<int>(b->length)) ret = static_cast<int>(b->length);
  if (ret > 0) {
    memcpy(out, b->data, static_cast<size_t>(ret));
    b->length -= static_cast<size_t>(ret);
    if ((bio->flags & BIO_FLAGS_MEM_RDONLY) != 0) {
      b->data += ret;
    } else {
      memmove(b->data, b->data + ret, b->length);
    }
  } else if (b->length == 0) {
    ret = bio->num;
    if (ret != 0) BIO_set_retry_read(bio);
  }
  return ret;
}

int mem_write(BIO* bio, const char* in, int inl) {
  if ((bio->flags & BIO_FLAGS_MEM_RDONLY) != 0) {
    TESSEL_PUT_ERROR(BIO, BIO_R_WRITE_TO_READ_ONLY_BIO);
    return -1;
  }
  BIO_clear_retry_flags(bio);
  BUF_MEM* b = static_cast<BUF_MEM*>(bio->ptr);
  const int blen = static_cast<int>(b->length);
  if (INT_MAX - blen < inl) return -1;
  const size_t new_len = static_cast<size_t>(blen) + static_cast<size_t>(inl);
  if (BUF_MEM_grow_clean(b, new_len) != new_len) return -1;
  memcpy(b->data + blen, in, static_cast<size_t>(inl));
  return inl;
}

int mem_puts(BIO* bio, const char* str) {
  return mem_write(bio, str, static_cast<int>(strlen(str)));
}

int mem_gets(BIO* bio, char* buf, int size) {
  BIO_clear_retry_flags(bio);
  const BUF_MEM* b = static_cast<const BUF_MEM*>(bio->ptr);
  int j = size - 1;
  if (b->length < static_cast<size_t>(INT_MAX) && static_cast<int>(b->length) < j) {
    j = static_cast<int>(b->length);
  }
  if (j <= 0) {
    if (size > 0) *buf = 0;
    return 0;
  }
  // Up to and including the first newline within j bytes.
  const void* newline = memchr(b->data, '\n', static_cast<size_t>(j));
  if (newline != nullptr) j = static_cast<int>(static_cast<const char*>(newline) - b->data) + 1;
  const int ret = mem_read(bio, buf, j);
  if (ret > 0) buf[ret] = 0;
  return ret;
}

long mem_ctrl(BIO* bio, int cmd, long num, void* ptr) {
  BUF_MEM* b = static_cast<BUF_MEM*>(bio->ptr);
  switch (cmd) {
    case BIO_CTRL_RESET:
      if (b->data != nullptr) {
        if ((bio->flags & BIO_FLAGS_MEM_RDONLY) != 0) {
          // Rewind over the caller's memory: everything read so far comes
          // back.
          b->data -= b->max - b->length;
          b->length = b->max;
        } else {
          memset(b->data, 0, b->max);
          b->length = 0;
        }
      }
      return 1;
    case BIO_CTRL_EOF:
      return b->length == 0;
    case BIO_C_SET_BUF_MEM_EOF_RETURN:
      bio->num = static_cast<int>(num);
      return 1;
    case BIO_CTRL_INFO:
      if (ptr != nullptr) *static_cast<char**>(ptr) = b->data;
      return static_cast<long>(b->length);
    case BIO_C_SET_BUF_MEM:
      mem_free(bio);
      bio->shutdown = static_cast<int>(num);
      bio->ptr = ptr;
      return 1;
    case BIO_C_GET_BUF_MEM_PTR:
      if (ptr != nullptr) *static_cast<BUF_MEM**>(ptr) = b;
      return 1;
    case BIO_CTRL_GET_CLOSE:
      return bio->shutdown;
    case BIO_CTRL_SET_CLOSE:
      bio->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_PENDING:
      return static_cast<long>(b->length);
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

const BIO_METHOD kMemMethod = {
    BIO_TYPE_MEM, "memory buffer", mem_write, mem_read, mem_puts,
    mem_gets,     mem_ctrl,        mem_new,   mem_free, nullptr,
};

}  // namespace

extern "C" {

const BIO_METHOD* BIO_s_mem(void) { return &kMemMethod; }

BIO* BIO_new_mem_buf(const void* buf, int len) {
  if (buf == nullptr && len != 0) {
    TESSEL_PUT_ERROR(BIO, BIO_R_NULL_PARAMETER);
    return nullptr;
  }
  const size_t size = len < 0 ? strlen(static_cast<const char*>(buf)) : static_cast<size_t>(len);
  BIO* ret = BIO_new(BIO_s_mem());
  if (ret == nullptr) return nullptr;
  BUF_MEM* b = static_cast<BUF_MEM*>(ret->ptr);
  // The memory stays the caller's: the read-only flag keeps it from being
  // written or freed.
  b->data = static_cast<char*>(const_cast<void*>(buf));
  b->length = size;
  b->max = size;
  ret->flags |= BIO_FLAGS_MEM_RDONLY;
  ret->num = 0;
  return ret;
}

int BIO_mem_contents(const BIO* bio, const uint8_t** out_contents, size_t* out_len) {
  if (bio->method != &kMemMethod) return 0;
  const BUF_MEM* b = static_cast<const BUF_MEM*>(bio->ptr);
  if (out_contents != nullptr) *out_contents = reinterpret_cast<const uint8_t*>(b->data);
  if (out_len != nullptr) *out_len = b->length;
  return 1;
}

long BIO_get_mem_data(BIO* bio, char** contents) {
  return BIO_ctrl(bio, BIO_CTRL_INFO, 0, contents);
}

int BIO_get_mem_ptr(BIO* bio, BUF_MEM** out) {
  return static_cast<int>(BIO_ctrl(bio, BIO_C_GET_BUF_MEM_PTR, 0, out));
}

int BIO_set_mem_buf(BIO* bio, BUF_MEM* b, int take_ownership) {
  return static_cast<int>(BIO_ctrl(bio, BIO_C_SET_BUF_MEM, take_ownership, b));
}

int BIO_set_mem_eof_return(BIO* bio, int eof_value) {
  return static_cast<int>(BIO_ctrl(bio, BIO_C_SET_BUF_MEM_EOF_RETURN, eof_value, nullptr));
}

}  // extern "C"
