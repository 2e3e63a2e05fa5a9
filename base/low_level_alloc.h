// LowLevelAlloc: memory for code that cannot use the ordinary heap because
// the heap or a Mutex may be what it is implementing (thread identities,
// the lock code's per-thread records, per-thread storage). Memory comes
// from mmap in 64 KiB regions and is never returned to the system; freed
// blocks go back on an address-ordered free list and merge with their
// neighbours.
//
//   void* p = LowLevelAlloc::Alloc(351);   // 32-byte aligned
//   LowLevelAlloc::Free(p);
//
// Thread-safe; takes only a SpinLock, never a Mutex.
#ifndef BASE_LOW_LEVEL_ALLOC_H_
#define BASE_LOW_LEVEL_ALLOC_H_

#include <cstddef>

class LowLevelAlloc {
 public:
  // A block of at least request bytes, 32-byte aligned; null for 0 bytes.
  // Running out of address space is fatal.
  static void* Alloc(size_t request);

  // Returns a block from Alloc; null is ignored. A pointer that Alloc did
  // not return (or one freed twice) is fatal.
  static void Free(void* block);
};

#endif  // BASE_LOW_LEVEL_ALLOC_H_
