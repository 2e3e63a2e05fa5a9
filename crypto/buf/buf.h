// BUF_MEM, the crypto library's growable byte buffer: a length in use, the
// storage and its capacity. Growth allocates about a third above the
// request and zeroes the bytes it adds to the length.
//
//   BUF_MEM* buf = BUF_MEM_new();
//   if (buf == nullptr || BUF_MEM_grow(buf, n) == 0) { ... error queued }
//   memcpy(buf->data, bytes, n);
//   BUF_MEM_free(buf);                      // wipes the storage
//
// A buffer has no lock; its owner serialises access.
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

}  // extern "C"

#endif  // CRYPTO_BUF_BUF_H_
