// BUF_MEM, the crypto library's growable byte buffer: a length in use, the
// storage and its capacity. Growth allocates about a third above the
// request and zeroes the bytes it adds to the length. Beside it, the
// library's bounded string and memory copies.
//
//   BUF_MEM* buf = BUF_MEM_new();
//   if (buf == nullptr || BUF_MEM_grow(buf, n) == 0) { ... error queued }
//   memcpy(buf->data, bytes, n);
//   BUF_MEM_free(buf);                      // wipes the storage
//
// A buffer has no lock; its owner serialises access. The string helpers
// are stateless.
#ifndef CRYPTO_BUF_BUF_H_
#define CRYPTO_BUF_BUF_H_

#include <stddef.h>

extern "C" {

typedef struct buf_mem_st {
  size_t length;  // bytes in use
  char* data;     // the storage, null until the first growth
  size_t max;     // bytes allocated at data
} BUF_MEM;

// A zero-filled buffer, or null (memory buffer routines, malloc failure).
BUF_MEM* BUF_MEM_new(void);
// Wipes and frees the storage and the record; null does nothing.
void BUF_MEM_free(BUF_MEM* buf);
// Sets the length to len, growing the storage to 4 * ((len + 3) / 3) bytes
// when it is too small; the bytes between the old and the new length read
// zero. Returns len, or 0 with an error queued and the buffer unchanged.
size_t BUF_MEM_grow(BUF_MEM* buf, size_t len);
// The same, moving the contents with a copy that wipes the old block.
size_t BUF_MEM_grow_clean(BUF_MEM* buf, size_t len);

// Copies that fail queue a malloc failure (memory buffer routines) and
// give null.
// A copy of str; null for null.
char* BUF_strdup(const char* str);
// A terminated copy of at most size characters of str, stopping at its
// first zero byte; null for null.
char* BUF_strndup(const char* str, size_t size);
// The bytes before the first zero byte, at most max_len.
size_t BUF_strnlen(const char* str, size_t max_len);
// Copies at most dst_size - 1 characters and terminates dst whenever
// dst_size is non-zero. Returns strlen(src): dst_size or more means cut.
size_t BUF_strlcpy(char* dst, const char* src, size_t dst_size);
// Appends src to the string in the first dst_size bytes of dst, within
// them. Returns the length found there plus strlen(src).
size_t BUF_strlcat(char* dst, const char* src, size_t dst_size);
// A copy of size bytes; null for a size of 0, with no error queued.
void* BUF_memdup(const void* data, size_t size);

}  // extern "C"

#endif  // CRYPTO_BUF_BUF_H_
