#include "crypto/bio/bio.h"

#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

// The shared path of read, gets and write: the callback sees the call before
// and after it; a length of 0 or less or a null buffer never reaches the
// kind.
template <typename Buffer>
int bio_io(BIO* bio, Buffer buf, int len, int (*method)(BIO*, Buffer, int), int callback_flags,
           uint64_t* num) {
  if (bio->callback != nullptr) {
    const long ret = bio->callback(bio, callback_flags, static_cast<const char*>(buf), len, 0, 1);
    if (ret <= 0) return static_cast<int>(ret);
  }
  if (!bio->init) {
    TESSEL_PUT_ERROR(BIO, BIO_R_UNINITIALIZED);
    return -2;
  }
  int ret = 0;
  if (buf != nullptr && len > 0) ret = method(bio, buf, len);
  if (ret > 0) *num += static_cast<uint64_t>(ret);
  if (bio->callback != nullptr) {
    ret = static_cast<int>(bio->callback(bio, callback_flags | BIO_CB_RETURN,
                                         static_cast<const char*>(buf), len, 0, ret));
  }
  return ret;
}

int print_bio(const char* str, size_t len, void* bio) {
  return BIO_write(static_cast<BIO*>(bio), str, static_cast<int>(len));
}

// Reads the rest of the stream after prefix, which must end strictly before
// max_len bytes. A block freed on failure leaves *out null, not dangling.
int bio_read_all(BIO* bio, uint8_t** out, size_t* out_len, const uint8_t* prefix, size_t prefix_len,
                 size_t max_len) {
  constexpr size_t kChunkSize = 4096;
  size_t len = prefix_len + kChunkSize;
  if (len > max_len) len = max_len;
  if (len < prefix_len) return 0;
  *out = static_cast<uint8_t*>(malloc(len));
  if (*out == nullptr) return 0;
  memcpy(*out, prefix, prefix_len);
  size_t done = prefix_len;

  for (;;) {
    if (done == len) {
      free(*out);
      *out = nullptr;
      return 0;
    }
    const size_t todo = len - done;
    const int n = BIO_read(bio, *out + done, todo > INT_MAX ? INT_MAX : static_cast<int>(todo));
    if (n == 0) {
      *out_len = done;
      return 1;
    }
    if (n < 0) {
      free(*out);
      *out = nullptr;
      return 0;
    }
    done += static_cast<size_t>(n);
    if (len < max_len && len - done < kChunkSize / 2) {
      len += kChunkSize;
      if (len < kChunkSize || len > max_len) len = max_len;
      uint8_t* new_buf = static_cast<uint8_t*>(realloc(*out, len));
      if (new_buf == nullptr) {
        free(*out);
        *out = nullptr;
        return 0;
      }
      *out = new_buf;
    }
  }
}

// One BIO_write of a hexdump piece; false when it failed.
bool hexdump_write(BIO* bio, const void* data, int len) { return BIO_write(bio, data, len) >= 0; }

}  // namespace

extern "C" {

BIO* BIO_new(const BIO_METHOD* method) {
  BIO* ret = static_cast<BIO*>(calloc(1, sizeof(BIO)));
  if (ret == nullptr) {
    TESSEL_PUT_ERROR(BIO, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ret->method = method;
  ret->shutdown = 1;
  ret->references = 1;
  if (method->create != nullptr && !method->create(ret)) {
    free(ret);
    return nullptr;
  }
  return ret;
}

int BIO_free(BIO* bio) {
  BIO* next_bio;
  for (; bio != nullptr; bio = next_bio) {
    if (!CRYPTO_refcount_dec_and_test_zero(&bio->references)) return 0;
    if (bio->callback != nullptr) {
      const int ret = static_cast<int>(bio->callback(bio, BIO_CB_FREE, nullptr, 0, 0, 1));
      if (ret <= 0) return ret;
    }
    next_bio = BIO_pop(bio);
    if (bio->method != nullptr && bio->method->destroy != nullptr) bio->method->destroy(bio);
    free(bio);
  }
  return 1;
}

void BIO_vfree(BIO* bio) { BIO_free(bio); }

void BIO_free_all(BIO* bio) { BIO_free(bio); }

BIO* BIO_up_ref(BIO* bio) {
  CRYPTO_refcount_inc(&bio->references);
  return bio;
}

int BIO_read(BIO* bio, void* buf, int len) {
  if (bio == nullptr || bio->method == nullptr || bio->method->bread == nullptr) {
    TESSEL_PUT_ERROR(BIO, BIO_R_UNSUPPORTED_METHOD);
    return -2;
  }
  return bio_io(bio, static_cast<char*>(buf), len, bio->method->bread, BIO_CB_READ, &bio->num_read);
}

int BIO_gets(BIO* bio, char* buf, int size) {
  if (bio == nullptr || bio->method == nullptr || bio->method->bgets == nullptr) {
    TESSEL_PUT_ERROR(BIO, BIO_R_UNSUPPORTED_METHOD);
    return -2;
  }
  return bio_io(bio, buf, size, bio->method->bgets, BIO_CB_GETS, &bio->num_read);
}

int BIO_write(BIO* bio, const void* data, int len) {
  if (bio == nullptr || bio->method == nullptr || bio->method->bwrite == nullptr) {
    TESSEL_PUT_ERROR(BIO, BIO_R_UNSUPPORTED_METHOD);
    return -2;
  }
  return bio_io(bio, static_cast<const char*>(data), len, bio->method->bwrite, BIO_CB_WRITE,
                &bio->num_write);
}

int BIO_puts(BIO* bio, const char* str) {
  return BIO_write(bio, str, static_cast<int>(strlen(str)));
}

int BIO_flush(BIO* bio) { return static_cast<int>(BIO_ctrl(bio, BIO_CTRL_FLUSH, 0, nullptr)); }

long BIO_ctrl(BIO* bio, int cmd, long larg, void* parg) {
  if (bio == nullptr) return 0;
  if (bio->method == nullptr || bio->method->ctrl == nullptr) {
    TESSEL_PUT_ERROR(BIO, BIO_R_UNSUPPORTED_METHOD);
    return -2;
  }
  if (bio->callback != nullptr) {
    const long ret = bio->callback(bio, BIO_CB_CTRL, static_cast<const char*>(parg), cmd, larg, 1);
    if (ret <= 0) return ret;
  }
  long ret = bio->method->ctrl(bio, cmd, larg, parg);
  if (bio->callback != nullptr) {
    ret = bio->callback(bio, BIO_CB_CTRL | BIO_CB_RETURN, static_cast<const char*>(parg), cmd, larg,
                        ret);
  }
  return ret;
}

void* BIO_ptr_ctrl(BIO* bio, int cmd, long larg) {
  void* p = nullptr;
  if (BIO_ctrl(bio, cmd, larg, &p) <= 0) return nullptr;
  return p;
}

long BIO_int_ctrl(BIO* bio, int cmd, long larg, int iarg) {
  int i = iarg;
  return BIO_ctrl(bio, cmd, larg, &i);
}

int BIO_reset(BIO* bio) { return static_cast<int>(BIO_ctrl(bio, BIO_CTRL_RESET, 0, nullptr)); }

size_t BIO_pending(BIO* bio) {
  return static_cast<size_t>(BIO_ctrl(bio, BIO_CTRL_PENDING, 0, nullptr));
}

size_t BIO_ctrl_pending(BIO* bio) { return BIO_pending(bio); }

size_t BIO_wpending(BIO* bio) {
  return static_cast<size_t>(BIO_ctrl(bio, BIO_CTRL_WPENDING, 0, nullptr));
}

int BIO_set_close(BIO* bio, int close_flag) {
  return static_cast<int>(BIO_ctrl(bio, BIO_CTRL_SET_CLOSE, close_flag, nullptr));
}

long BIO_callback_ctrl(BIO* bio, int cmd, bio_info_cb fp) {
  if (bio == nullptr) return 0;
  if (bio->method == nullptr || bio->method->callback_ctrl == nullptr) {
    TESSEL_PUT_ERROR(BIO, BIO_R_UNSUPPORTED_METHOD);
    return 0;
  }
  if (bio->callback != nullptr) {
    const long ret = bio->callback(bio, BIO_CB_CTRL, reinterpret_cast<const char*>(&fp), cmd, 0, 1);
    if (ret <= 0) return ret;
  }
  long ret = bio->method->callback_ctrl(bio, cmd, fp);
  if (bio->callback != nullptr) {
    ret = bio->callback(bio, BIO_CB_CTRL | BIO_CB_RETURN, reinterpret_cast<const char*>(&fp), cmd,
                        0, ret);
  }
  return ret;
}

void BIO_set_flags(BIO* bio, int flags) { bio->flags |= flags; }

void BIO_clear_flags(BIO* bio, int flags) { bio->flags &= ~flags; }

int BIO_test_flags(const BIO* bio, int flags) { return bio->flags & flags; }

int BIO_should_read(const BIO* bio) { return BIO_test_flags(bio, BIO_FLAGS_READ); }

int BIO_should_write(const BIO* bio) { return BIO_test_flags(bio, BIO_FLAGS_WRITE); }

int BIO_should_io_special(const BIO* bio) { return BIO_test_flags(bio, BIO_FLAGS_IO_SPECIAL); }

int BIO_should_retry(const BIO* bio) { return BIO_test_flags(bio, BIO_FLAGS_SHOULD_RETRY); }

int BIO_get_retry_flags(const BIO* bio) {
  return bio->flags & (BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
}

void BIO_clear_retry_flags(BIO* bio) {
  BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
  bio->retry_reason = 0;
}

void BIO_set_retry_read(BIO* bio) { bio->flags |= BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY; }

void BIO_set_retry_write(BIO* bio) { bio->flags |= BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY; }

int BIO_get_retry_reason(const BIO* bio) { return bio->retry_reason; }

void BIO_copy_next_retry(BIO* bio) {
  BIO_clear_retry_flags(bio);
  BIO_set_flags(bio, BIO_get_retry_flags(bio->next_bio));
  bio->retry_reason = bio->next_bio->retry_reason;
}

BIO* BIO_push(BIO* bio, BIO* appended) {
  if (bio == nullptr) return bio;
  BIO* last = bio;
  while (last->next_bio != nullptr) last = last->next_bio;
  last->next_bio = appended;
  return bio;
}

BIO* BIO_pop(BIO* bio) {
  if (bio == nullptr) return nullptr;
  BIO* ret = bio->next_bio;
  bio->next_bio = nullptr;
  return ret;
}

BIO* BIO_next(BIO* bio) { return bio == nullptr ? nullptr : bio->next_bio; }

BIO* BIO_find_type(BIO* bio, int type) {
  const int kind = type & 0xff;
  for (; bio != nullptr; bio = bio->next_bio) {
    if (bio->method == nullptr) continue;
    const int method_type = bio->method->type;
    if (kind == 0 ? (method_type & type) != 0 : method_type == type) return bio;
  }
  return nullptr;
}

int BIO_method_type(const BIO* bio) { return bio->method->type; }

void BIO_set_callback(BIO* bio, bio_info_cb callback) { bio->callback = callback; }

void BIO_set_callback_arg(BIO* bio, void* arg) { bio->cb_arg = arg; }

void* BIO_get_callback_arg(const BIO* bio) { return bio->cb_arg; }

uint64_t BIO_number_read(const BIO* bio) { return bio->num_read; }

uint64_t BIO_number_written(const BIO* bio) { return bio->num_write; }

int BIO_indent(BIO* bio, unsigned indent, unsigned max_indent) {
  if (indent > max_indent) indent = max_indent;
  while (indent--) {
    if (BIO_puts(bio, " ") != 1) return 0;
  }
  return 1;
}

void BIO_print_errors(BIO* bio) { ERR_print_errors_cb(print_bio, bio); }

void ERR_print_errors(BIO* bio) { BIO_print_errors(bio); }

int BIO_read_asn1(BIO* bio, uint8_t** out, size_t* out_len, size_t max_len) {
  uint8_t header[6];
  constexpr uint8_t kConstructedBit = 0x20;
  constexpr uint8_t kHighTagNumber = 0x1f;

  if (BIO_read(bio, header, 2) != 2) return 0;
  const uint8_t tag = header[0];
  const uint8_t length_byte = header[1];
  if ((tag & kHighTagNumber) == kHighTagNumber) return 0;

  size_t len, header_len;
  if ((length_byte & 0x80) == 0) {
    len = length_byte;
    header_len = 2;
  } else {
    const size_t num_bytes = length_byte & 0x7f;
    if ((tag & kConstructedBit) != 0 && num_bytes == 0) {
      // Indefinite length: the element runs to the end of the stream.
      return bio_read_all(bio, out, out_len, header, 2, max_len);
    }
    if (num_bytes == 0 || num_bytes > 4) return 0;
    if (BIO_read(bio, header + 2, static_cast<int>(num_bytes)) != static_cast<int>(num_bytes)) {
      return 0;
    }
    header_len = 2 + num_bytes;
    uint32_t len32 = 0;
    for (size_t i = 0; i < num_bytes; i++) len32 = len32 << 8 | header[2 + i];
    if (len32 < 128) return 0;                            // needed the short form
    if ((len32 >> ((num_bytes - 1) * 8)) == 0) return 0;  // leading zero byte
    len = len32;
  }

  if (len + header_len < len || len + header_len > max_len || len > INT_MAX) return 0;
  len += header_len;
  *out_len = len;
  *out = static_cast<uint8_t*>(malloc(len));
  if (*out == nullptr) return 0;
  memcpy(*out, header, header_len);
  if (BIO_read(bio, *out + header_len, static_cast<int>(len - header_len)) !=
      static_cast<int>(len - header_len)) {
    free(*out);
    *out = nullptr;
    return 0;
  }
  return 1;
}

int BIO_hexdump(BIO* bio, const uint8_t* data, size_t len, unsigned indent) {
  static const char kHex[] = "0123456789abcdef";
  unsigned offset = 0;
  unsigned used = 0;  // bytes in the current row
  char right[18];     // the printable column, "|" and newline

  for (size_t i = 0; i < len; i++) {
    const uint8_t b = data[i];
    if (used == 0) {
      BIO_indent(bio, indent, UINT_MAX);
      char offset_field[10];
      for (unsigned j = 0; j < 8; j++) offset_field[j] = kHex[(offset >> (28 - 4 * j)) & 15];
      offset_field[8] = ' ';
      offset_field[9] = ' ';
      if (!hexdump_write(bio, offset_field, sizeof(offset_field))) return 0;
    }
    const char pair[3] = {kHex[b >> 4], kHex[b & 15], ' '};
    if (!hexdump_write(bio, pair, 3)) return 0;
    if (used == 7) {
      if (!hexdump_write(bio, " ", 1)) return 0;
    } else if (used == 15) {
      if (!hexdump_write(bio, " |", 2)) return 0;
    }
    right[used] = b >= 32 && b <= 126 ? static_cast<char>(b) : '.';
    used++;
    offset++;
    if (used == 16) {
      right[16] = '|';
      right[17] = '\n';
      if (!hexdump_write(bio, right, sizeof(right))) return 0;
      used = 0;
    }
  }

  if (used == 0) return 1;
  for (unsigned missing = used; missing < 16; missing++) {
    const char* padding = missing == 7 ? "    " : missing == 15 ? "    |" : "   ";
    if (!hexdump_write(bio, padding, static_cast<int>(strlen(padding)))) return 0;
  }
  right[used] = '|';
  right[used + 1] = '\n';
  if (!hexdump_write(bio, right, static_cast<int>(used + 2))) return 0;
  return 1;
}

int BIO_printf(BIO* bio, const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  const int out_len = vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  if (out_len < 0) return -1;

  char* out = buf;
  if (static_cast<size_t>(out_len) >= sizeof(buf)) {
    const size_t requested = static_cast<size_t>(out_len) + 1;
    out = static_cast<char*>(malloc(requested));
    if (out == nullptr) {
      TESSEL_PUT_ERROR(BIO, ERR_R_MALLOC_FAILURE);
      return -1;
    }
    va_start(args, format);
    vsnprintf(out, requested, format, args);
    va_end(args);
  }
  const int ret = BIO_write(bio, out, out_len);
  if (out != buf) free(out);
  return ret;
}

}  // extern "C"
