#include "crypto/err/err.h"

#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/err/err_data.h"
#include "crypto/mem.h"

namespace {

// One record of a thread's queue.
struct err_error_st {
  const char* file;  // static source path, or null
  char* data;        // attached text, or null
  uint32_t packed;
  uint16_t line;
  uint8_t flags;
};

constexpr unsigned kNumErrors = 16;

// A thread's queue: a ring of 16 slots, empty when top == bottom; the
// oldest record is at bottom + 1, the newest at top.
struct ERR_STATE {
  err_error_st errors[kNumErrors];
  unsigned top;
  unsigned bottom;
  // The text of the last record removed by a get, owned until the next
  // such removal, a clear or thread exit.
  char* retained_data;
};

void err_clear_data(err_error_st* error) {
  if ((error->flags & ERR_FLAG_MALLOCED) != 0) free(error->data);
  error->data = nullptr;
  error->flags &= ~ERR_FLAG_MALLOCED;
}

void err_clear(err_error_st* error) {
  err_clear_data(error);
  memset(error, 0, sizeof(*error));
}

void err_state_free(void* arg) {
  ERR_STATE* state = static_cast<ERR_STATE*>(arg);
  if (state == nullptr) return;
  for (unsigned i = 0; i < kNumErrors; i++) err_clear(&state->errors[i]);
  free(state->retained_data);
  free(state);
}

// The calling thread's queue, made on first use; null when it cannot be.
ERR_STATE* err_get_state() {
  ERR_STATE* state =
      static_cast<ERR_STATE*>(CRYPTO_get_thread_local(TESSEL_THREAD_LOCAL_ERR));
  if (state == nullptr) {
    state = static_cast<ERR_STATE*>(calloc(1, sizeof(ERR_STATE)));
    if (state == nullptr) return nullptr;
    if (!CRYPTO_set_thread_local(TESSEL_THREAD_LOCAL_ERR, state, err_state_free)) {
      return nullptr;
    }
  }
  return state;
}

uint32_t get_error_values(bool inc, bool top, const char** file, int* line,
                          const char** data, int* flags) {
  ERR_STATE* state = err_get_state();
  if (state == nullptr || state->bottom == state->top) return 0;

  unsigned i = top ? state->top : (state->bottom + 1) % kNumErrors;
  err_error_st* error = &state->errors[i];
  const uint32_t ret = error->packed;

  if (file != nullptr && line != nullptr) {
    if (error->file == nullptr) {
      *file = "NA";
      *line = 0;
    } else {
      *file = error->file;
      *line = error->line;
    }
  }

  if (data != nullptr) {
    if (error->data == nullptr) {
      *data = "";
      if (flags != nullptr) *flags = 0;
    } else {
      *data = error->data;
      if (flags != nullptr) *flags = error->flags & 0xF;
      if (inc) {
        // The caller reads the text after the record is gone: the state
        // keeps it until the next such removal.
        if ((error->flags & ERR_FLAG_MALLOCED) != 0) {
          free(state->retained_data);
          state->retained_data = error->data;
        }
        error->data = nullptr;
        error->flags = 0;
      }
    }
  }

  if (inc) {
    err_clear(error);
    state->bottom = i;
  }
  return ret;
}

// Attaches data (owned by the queue when flags say so) to the newest record.
void err_set_error_data(char* data, int flags) {
  ERR_STATE* const state = err_get_state();
  if (state == nullptr || state->top == state->bottom) {
    if ((flags & ERR_FLAG_MALLOCED) != 0) free(data);
    return;
  }
  err_error_st* error = &state->errors[state->top];
  err_clear_data(error);
  error->data = data;
  error->flags = static_cast<uint8_t>(flags);
}

void err_add_error_vdata(unsigned num, va_list args) {
  size_t alloced = 80;
  size_t len = 0;
  char* buf = static_cast<char*>(malloc(alloced + 1));
  if (buf == nullptr) return;

  for (unsigned i = 0; i < num; i++) {
    const char* substr = va_arg(args, const char*);
    if (substr == nullptr) continue;
    const size_t substr_len = strlen(substr);
    const size_t new_len = len + substr_len;
    if (new_len < len) {  // overflow
      free(buf);
      return;
    }
    if (new_len > alloced) {
      if (new_len + 20 + 1 < new_len) {
        free(buf);
        return;
      }
      alloced = new_len + 20;
      char* new_buf = static_cast<char*>(realloc(buf, alloced + 1));
      if (new_buf == nullptr) {
        free(buf);
        return;
      }
      buf = new_buf;
    }
    memcpy(buf + len, substr, substr_len);
    len = new_len;
  }
  buf[len] = 0;
  err_set_error_data(buf, ERR_FLAG_MALLOCED | ERR_FLAG_STRING);
}

const char* const kLibraryNames[ERR_NUM_LIBS] = {
    "invalid library (0)",
    "unknown library",
    "system library",
    "bignum routines",
    "RSA routines",
    "Diffie-Hellman routines",
    "public key routines",
    "memory buffer routines",
    "object identifier routines",
    "PEM routines",
    "DSA routines",
    "X.509 certificate routines",
    "ASN.1 encoding routines",
    "configuration file routines",
    "common crypto routines",
    "elliptic curve routines",
    "SSL routines",
    "BIO routines",
    "PKCS7 routines",
    "PKCS8 routines",
    "X509 V3 routines",
    "random number generator",
    "ENGINE routines",
    "OCSP routines",
    "UI routines",
    "COMP routines",
    "ECDSA routines",
    "ECDH routines",
    "HMAC routines",
    "Digest functions",
    "Cipher functions",
    "HKDF functions",
    "User defined functions",
};

int err_string_cmp(const void* a, const void* b) {
  const uint32_t a_key = *static_cast<const uint32_t*>(a) >> 15;
  const uint32_t b_key = *static_cast<const uint32_t*>(b) >> 15;
  if (a_key < b_key) return -1;
  if (a_key > b_key) return 1;
  return 0;
}

const char* err_string_lookup(uint32_t lib, uint32_t key) {
  if (lib >= (1 << 6) || key >= (1 << 11)) return nullptr;
  const uint32_t search_key = lib << 26 | key << 15;
  const uint32_t* result = static_cast<const uint32_t*>(
      bsearch(&search_key, kTesselReasonValues, kTesselReasonValuesLen,
              sizeof(kTesselReasonValues[0]), err_string_cmp));
  if (result == nullptr) return nullptr;
  return &kTesselReasonStringData[*result & 0x7fff];
}

// A text line cut to len bytes keeps its four colons: the i-th colon may
// stand at len - 5 + i at the latest; from the first one missing or too
// far, the remaining positions before the NUL become colons.
void RepairCutLine(char* buf, size_t len) {
  char* s = buf;
  char* last_pos = buf + len - 1 - 4;
  for (unsigned i = 0; i < 4; i++) {
    char* colon = strchr(s, ':');
    if (colon == nullptr || colon > &last_pos[i]) {
      // Fill the last 4 - i positions before the NUL with colons.
      memset(&last_pos[i], ':', 4 - i);
      break;
    }
    s = colon + 1;
  }
}

CRYPTO_STATIC_MUTEX global_next_library_mutex = CRYPTO_STATIC_MUTEX_INIT;
int global_next_library = ERR_NUM_LIBS;  // guarded by global_next_library_mutex

char static_error_string_buffer[256];

int print_errors_to_file(const char* msg, size_t, void* ctx) {
  return fputs(msg, static_cast<FILE*>(ctx)) >= 0;
}

}  // namespace

extern "C" {

void ERR_put_error(int library, int, int reason, const char* file, unsigned line) {
  ERR_STATE* const state = err_get_state();
  if (state == nullptr) return;

  if (library == ERR_LIB_SYS && reason == 0) reason = errno;

  state->top = (state->top + 1) % kNumErrors;
  if (state->top == state->bottom) state->bottom = (state->bottom + 1) % kNumErrors;

  err_error_st* error = &state->errors[state->top];
  err_clear(error);
  error->file = file;
  error->line = static_cast<uint16_t>(line);
  error->packed = ERR_PACK(library, reason);
}

void ERR_add_error_data(unsigned count, ...) {
  va_list args;
  va_start(args, count);
  err_add_error_vdata(count, args);
  va_end(args);
}

void ERR_add_error_dataf(const char* format, ...) {
  constexpr size_t kBufSize = 256;
  char* buf = static_cast<char*>(malloc(kBufSize + 1));
  if (buf == nullptr) return;
  va_list args;
  va_start(args, format);
  BIO_vsnprintf(buf, kBufSize, format, args);
  va_end(args);
  buf[kBufSize] = 0;
  err_set_error_data(buf, ERR_FLAG_MALLOCED | ERR_FLAG_STRING);
}

uint32_t ERR_get_error(void) {
  return get_error_values(true, false, nullptr, nullptr, nullptr, nullptr);
}

uint32_t ERR_get_error_line(const char** file, int* line) {
  return get_error_values(true, false, file, line, nullptr, nullptr);
}

uint32_t ERR_get_error_line_data(const char** file, int* line, const char** data,
                                 int* flags) {
  return get_error_values(true, false, file, line, data, flags);
}

uint32_t ERR_peek_error(void) {
  return get_error_values(false, false, nullptr, nullptr, nullptr, nullptr);
}

uint32_t ERR_peek_error_line(const char** file, int* line) {
  return get_error_values(false, false, file, line, nullptr, nullptr);
}

uint32_t ERR_peek_error_line_data(const char** file, int* line, const char** data,
                                  int* flags) {
  return get_error_values(false, false, file, line, data, flags);
}

uint32_t ERR_peek_last_error(void) {
  return get_error_values(false, true, nullptr, nullptr, nullptr, nullptr);
}

uint32_t ERR_peek_last_error_line(const char** file, int* line) {
  return get_error_values(false, true, file, line, nullptr, nullptr);
}

uint32_t ERR_peek_last_error_line_data(const char** file, int* line, const char** data,
                                       int* flags) {
  return get_error_values(false, true, file, line, data, flags);
}

int ERR_set_mark(void) {
  ERR_STATE* const state = err_get_state();
  if (state == nullptr || state->bottom == state->top) return 0;
  state->errors[state->top].flags |= ERR_FLAG_MARK;
  return 1;
}

int ERR_pop_to_mark(void) {
  ERR_STATE* const state = err_get_state();
  if (state == nullptr) return 0;
  while (state->bottom != state->top) {
    err_error_st* error = &state->errors[state->top];
    if ((error->flags & ERR_FLAG_MARK) != 0) {
      error->flags &= ~ERR_FLAG_MARK;
      return 1;
    }
    err_clear(error);
    state->top = state->top == 0 ? kNumErrors - 1 : state->top - 1;
  }
  return 0;
}

void ERR_clear_error(void) {
  ERR_STATE* const state = err_get_state();
  if (state == nullptr) return;
  for (unsigned i = 0; i < kNumErrors; i++) err_clear(&state->errors[i]);
  free(state->retained_data);
  state->retained_data = nullptr;
  state->top = state->bottom = 0;
}

// Only the calling thread's queue can be reached: a thread id (which the
// legacy interface can no longer fill) is ignored.
void ERR_remove_thread_state(const CRYPTO_THREADID*) { ERR_clear_error(); }

void ERR_remove_state(unsigned long) { ERR_clear_error(); }

void ERR_clear_system_error(void) { errno = 0; }

const char* ERR_lib_error_string(uint32_t packed) {
  const uint32_t lib = ERR_GET_LIB(packed);
  if (lib >= ERR_NUM_LIBS) return nullptr;
  return kLibraryNames[lib];
}

const char* ERR_reason_error_string(uint32_t packed) {
  const uint32_t lib = ERR_GET_LIB(packed);
  const uint32_t reason = ERR_GET_REASON(packed);

  if (lib == ERR_LIB_SYS) {
    if (reason < 127) return strerror(static_cast<int>(reason));
    return nullptr;
  }
  if (reason < ERR_NUM_LIBS) return kLibraryNames[reason];
  if (reason < 100) {
    switch (reason) {
      case ERR_R_MALLOC_FAILURE:
        return "malloc failure";
      case ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED:
        return "function should not have been called";
      case ERR_R_PASSED_NULL_PARAMETER:
        return "passed a null parameter";
      case ERR_R_INTERNAL_ERROR:
        return "internal error";
      case ERR_R_OVERFLOW:
        return "overflow";
      default:
        return nullptr;
    }
  }
  return err_string_lookup(lib, reason);
}

const char* ERR_func_error_string(uint32_t) { return "TESSEL_internal"; }

void ERR_error_string_n(uint32_t packed, char* buf, size_t len) {
  if (len == 0) return;

  const unsigned lib = ERR_GET_LIB(packed);
  const unsigned reason = ERR_GET_REASON(packed);
  const char* lib_str = ERR_lib_error_string(packed);
  const char* reason_str = ERR_reason_error_string(packed);

  char lib_buf[64], reason_buf[64];
  if (lib_str == nullptr) {
    BIO_snprintf(lib_buf, sizeof(lib_buf), "lib(%u)", lib);
    lib_str = lib_buf;
  }
  if (reason_str == nullptr) {
    BIO_snprintf(reason_buf, sizeof(reason_buf), "reason(%u)", reason);
    reason_str = reason_buf;
  }

  BIO_snprintf(buf, len, "error:%08x:%s:TESSEL_internal:%s", packed, lib_str, reason_str);

  if (strlen(buf) == len - 1 && len > 4) RepairCutLine(buf, len);
}

char* ERR_error_string(uint32_t packed, char* buf) {
  if (buf == nullptr) buf = static_error_string_buffer;
  memset(buf, 0, 256);
  ERR_error_string_n(packed, buf, 256);
  return buf;
}

int ERR_get_next_error_library(void) {
  CRYPTO_STATIC_MUTEX_lock_write(&global_next_library_mutex);
  const int ret = global_next_library++;
  CRYPTO_STATIC_MUTEX_unlock(&global_next_library_mutex);
  return ret;
}

void ERR_print_errors_cb(ERR_print_errors_callback_t callback, void* ctx) {
  const unsigned long thread_hash = reinterpret_cast<unsigned long>(err_get_state());
  for (;;) {
    const char* file;
    const char* data;
    int line, flags;
    const uint32_t packed = ERR_get_error_line_data(&file, &line, &data, &flags);
    if (packed == 0) break;

    char text[256];
    ERR_error_string_n(packed, text, sizeof(text));
    char buf[1024];
    BIO_snprintf(buf, sizeof(buf), "%lu:%s:%s:%d:%s\n", thread_hash, text, file, line,
                 (flags & ERR_FLAG_STRING) ? data : "");
    if (callback(buf, strlen(buf), ctx) <= 0) break;
  }
}

void ERR_print_errors_fp(FILE* file) { ERR_print_errors_cb(print_errors_to_file, file); }

void ERR_load_crypto_strings(void) {}
void ERR_free_strings(void) {}
void ERR_load_BIO_strings(void) {}
void ERR_load_ERR_strings(void) {}

}  // extern "C"
