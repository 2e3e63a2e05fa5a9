// memory_wipe: zeroes secret material (generator states, seed buffers) so
// that it does not stay in freed memory. Thread-safe on distinct buffers.
#ifndef UTIL_RANDOM_MEMORY_WIPE_H_
#define UTIL_RANDOM_MEMORY_WIPE_H_

#include <stddef.h>

namespace random_internal {

// Zeroes n bytes through a volatile pointer, so that the stores survive
// even when the memory is freed right after; returns p.
void* memory_wipe(void* p, size_t n);

}  // namespace random_internal

#endif  // UTIL_RANDOM_MEMORY_WIPE_H_
