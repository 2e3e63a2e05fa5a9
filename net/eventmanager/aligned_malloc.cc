#include "net/eventmanager/aligned_malloc.h"

#include <stdlib.h>

void* aligned_malloc(size_t size, int alignment) {
  if (alignment < 8) return malloc(size);
  // posix_memalign would refuse such an alignment too; answering here keeps
  // allocator checkers from treating the request as a fault.
  if ((alignment & (alignment - 1)) != 0) return nullptr;
  void* p = nullptr;
  if (posix_memalign(&p, static_cast<size_t>(alignment), size) != 0) {
    return nullptr;
  }
  return p;
}

void aligned_free(void* p) { free(p); }
