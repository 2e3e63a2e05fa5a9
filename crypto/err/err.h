// The crypto library's error queue: every function that fails pushes one
// record (packed library and reason, source path, line, optional text) on a
// queue of the calling thread and returns 0, -1 or null; callers read the
// records oldest first, peek, mark and unwind, and turn codes into text.
//
//   if (!Operation()) {
//     uint32_t code = ERR_get_error();        // oldest record, removed
//     char line[256];
//     ERR_error_string_n(code, line, sizeof(line));
//   }
//
// Inside the library, TESSEL_PUT_ERROR(BUF, ERR_R_MALLOC_FAILURE) pushes a
// record with the pushing source's path in the tree.
//
// Each thread has its own queue (16 slots, at most 15 records; the oldest
// is dropped on overflow), so no lock is taken. ERR_error_string with a
// null buffer writes one static buffer shared by all threads.
#ifndef CRYPTO_ERR_ERR_H_
#define CRYPTO_ERR_ERR_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "crypto/thread.h"

extern "C" {

// Library numbers: the top 8 bits of a packed code.
enum {
  ERR_LIB_NONE = 1,
  ERR_LIB_SYS = 2,
  ERR_LIB_BN = 3,
  ERR_LIB_RSA = 4,
  ERR_LIB_DH = 5,
  ERR_LIB_EVP = 6,
  ERR_LIB_BUF = 7,
  ERR_LIB_OBJ = 8,
  ERR_LIB_PEM = 9,
  ERR_LIB_DSA = 10,
  ERR_LIB_X509 = 11,
  ERR_LIB_ASN1 = 12,
  ERR_LIB_CONF = 13,
  ERR_LIB_CRYPTO = 14,
  ERR_LIB_EC = 15,
  ERR_LIB_SSL = 16,
  ERR_LIB_BIO = 17,
  ERR_LIB_PKCS7 = 18,
  ERR_LIB_PKCS8 = 19,
  ERR_LIB_X509V3 = 20,
  ERR_LIB_RAND = 21,
  ERR_LIB_ENGINE = 22,
  ERR_LIB_OCSP = 23,
  ERR_LIB_UI = 24,
  ERR_LIB_COMP = 25,
  ERR_LIB_ECDSA = 26,
  ERR_LIB_ECDH = 27,
  ERR_LIB_HMAC = 28,
  ERR_LIB_DIGEST = 29,
  ERR_LIB_CIPHER = 30,
  ERR_LIB_HKDF = 31,
  ERR_LIB_USER = 32,
  ERR_NUM_LIBS = 33,
};

// Reasons shared by every library. Those below ERR_NUM_LIBS name a
// library whose call failed.
#define ERR_R_SYS_LIB ERR_LIB_SYS
#define ERR_R_BUF_LIB ERR_LIB_BUF
#define ERR_R_BN_LIB ERR_LIB_BN
#define ERR_R_ASN1_LIB ERR_LIB_ASN1
#define ERR_R_EC_LIB ERR_LIB_EC
#define ERR_R_ECDSA_LIB ERR_LIB_ECDSA
#define ERR_R_MALLOC_FAILURE 65
#define ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED 66
#define ERR_R_PASSED_NULL_PARAMETER 67
#define ERR_R_INTERNAL_ERROR 68
#define ERR_R_OVERFLOW 69

// Flags of a record's data.
#define ERR_FLAG_STRING 1
#define ERR_FLAG_MALLOCED 16
#define ERR_FLAG_MARK 32

#define ERR_GET_LIB(packed) ((int)(((uint32_t)(packed)) >> 24) & 0xff)
#define ERR_GET_REASON(packed) ((int)((packed) & 0xfff))
#define ERR_PACK(lib, reason) \
  ((((uint32_t)(lib)) & 0xff) << 24 | (((uint32_t)(reason)) & 0xfff))

// Pushes one record. function is ignored; file must live for the whole run.
void ERR_put_error(int library, int function, int reason, const char* file, unsigned line);
// Attaches the concatenation of count strings (nulls skipped) to the newest
// record.
void ERR_add_error_data(unsigned count, ...);
// Attaches at most 255 formatted characters to the newest record.
void ERR_add_error_dataf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Readers return the packed code, 0 when the queue is empty. The get forms
// remove the oldest record; peek forms leave it; last forms see the newest.
// File and line come back only when both pointers are non-null ("NA", 0
// without a file); data ("" and flags 0 without) stays owned by the queue:
// a removed record's text lives until the next removal of a record with
// owned text, the next clear or the thread's end.
uint32_t ERR_get_error(void);
uint32_t ERR_get_error_line(const char** file, int* line);
uint32_t ERR_get_error_line_data(const char** file, int* line, const char** data,
                                 int* flags);
uint32_t ERR_peek_error(void);
uint32_t ERR_peek_error_line(const char** file, int* line);
uint32_t ERR_peek_error_line_data(const char** file, int* line, const char** data,
                                  int* flags);
uint32_t ERR_peek_last_error(void);
uint32_t ERR_peek_last_error_line(const char** file, int* line);
uint32_t ERR_peek_last_error_line_data(const char** file, int* line, const char** data,
                                       int* flags);

// Marks the newest record: 1, or 0 on an empty queue.
int ERR_set_mark(void);
// Removes records newest first down to the marked one, whose mark goes: 1;
// 0 when the queue emptied without a mark.
int ERR_pop_to_mark(void);
void ERR_clear_error(void);
// Both clear the calling thread's queue (the only one reachable); their
// arguments are ignored.
void ERR_remove_thread_state(const CRYPTO_THREADID* tid);
void ERR_remove_state(unsigned long pid);
void ERR_clear_system_error(void);

// "error:%08x:<library>:TESSEL_internal:<reason>" cut to len bytes, keeping
// its four colons when cut.
void ERR_error_string_n(uint32_t packed, char* buf, size_t len);
// The same into 256 bytes of buf, or of one static buffer when buf is null.
char* ERR_error_string(uint32_t packed, char* buf);
const char* ERR_lib_error_string(uint32_t packed);
const char* ERR_reason_error_string(uint32_t packed);
const char* ERR_func_error_string(uint32_t packed);
// A fresh library number (33, 34, ...).
int ERR_get_next_error_library(void);

typedef int (*ERR_print_errors_callback_t)(const char* line, size_t len, void* ctx);
// Removes the records oldest first and hands each as the line
// "%lu:%s:%s:%d:%s\n" (thread, text line, file, line, data) to callback,
// stopping when it returns 0 or less.
void ERR_print_errors_cb(ERR_print_errors_callback_t callback, void* ctx);
void ERR_print_errors_fp(FILE* file);

// The texts are built in: these do nothing.
void ERR_load_crypto_strings(void);
void ERR_free_strings(void);
void ERR_load_BIO_strings(void);
void ERR_load_ERR_strings(void);

}  // extern "C"

// Pushes a record of the library (ERR_LIB_ without the prefix) with the
// source's path in the tree, which the build defines for every file of the
// crypto library.
#define TESSEL_PUT_ERROR(library, reason) \
  ERR_put_error(ERR_LIB_##library, 0, reason, TESSEL_SOURCE_PATH, __LINE__)

#endif  // CRYPTO_ERR_ERR_H_
