// Allocation at a chosen alignment, for buffers that must start on a cache
// line or a page. Memory from aligned_malloc is released with aligned_free
// (it is plain malloc memory, so free works as well). Thread-safe.
#ifndef NET_EVENTMANAGER_ALIGNED_MALLOC_H_
#define NET_EVENTMANAGER_ALIGNED_MALLOC_H_

#include <stddef.h>

// size bytes whose address is a multiple of alignment (a power of two; below
// 8 the C library's malloc alignment already covers it); null when the
// allocation fails or the alignment is not one posix_memalign accepts.
void* aligned_malloc(size_t size, int alignment);

// Releases memory from aligned_malloc; null is ignored.
void aligned_free(void* p);

#endif  // NET_EVENTMANAGER_ALIGNED_MALLOC_H_
