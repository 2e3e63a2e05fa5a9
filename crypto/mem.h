// Memory and string helpers of the crypto library: wiping and constant-time
// comparison of secrets, the library's 32-bit hash, string helpers, a
// reallocation that wipes the old block, and the formatting entry points.
// All are stateless and callable from any thread.
#ifndef CRYPTO_MEM_H_
#define CRYPTO_MEM_H_

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

extern "C" {

// Zeroes len bytes at ptr; the stores stay even when the memory is freed
// next.
void TESSEL_cleanse(void* ptr, size_t len);
// 0 when the ranges are equal, else the OR of the byte-wise XORs (1-255).
// Reads every byte: the time depends on len only.
int CRYPTO_memcmp(const void* a, const void* b, size_t len);
// 32-bit FNV-1a.
uint32_t TESSEL_hash32(const void* ptr, size_t len);
// A copy of str (not null) from the C library's strdup.
char* TESSEL_strdup(const char* str);
size_t TESSEL_strnlen(const char* str, size_t max_len);
int TESSEL_strcasecmp(const char* a, const char* b);
int TESSEL_strncasecmp(const char* a, const char* b, size_t n);
// A block of new_size bytes holding the old_size bytes of ptr, whose block
// is wiped and freed; malloc(new_size) for a null ptr. Shrinking (and a
// new_size of 0) is refused with null, as is a failed allocation: the old
// block then stays valid.
void* TESSEL_realloc_clean(void* ptr, size_t old_size, size_t new_size);

// The C library's vsnprintf: the result is the length the whole text has.
int BIO_snprintf(char* buf, size_t n, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int BIO_vsnprintf(char* buf, size_t n, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

}  // extern "C"

#endif  // CRYPTO_MEM_H_
