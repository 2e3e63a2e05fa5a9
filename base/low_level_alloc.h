// LowLevelAlloc: memory for code that cannot use the ordinary heap because
// the heap, a Mutex or the allocation hooks may be what it is implementing
// or watching (thread identities, the lock code's per-thread records, the
// memory region map, the heap leak checker, the signal-safe symbolizer).
// Memory comes from mmap in regions of at least 16 pages; freed blocks go
// back on an address-ordered skip list and merge with their neighbours.
// Freed small blocks first wait, a few per size, to be handed out again at
// once; they rejoin the list before the arena maps more or is deleted.
//
//   void* p = LowLevelAlloc::Alloc(351);   // default arena, 32-byte aligned
//   LowLevelAlloc::Free(p);
//
//   LowLevelAlloc::Arena* arena = LowLevelAlloc::NewArena(
//       LowLevelAlloc::kArenaSignalSafe, LowLevelAlloc::DefaultArena());
//   void* q = LowLevelAlloc::AllocWithArena(64, arena);  // usable in a handler
//
// Thread-safe; each arena takes only its own SpinLock, never a Mutex. An
// arena's flags decide whether its allocations and frees run the malloc
// hooks, and whether it may be used from signal handlers (every locked
// section then blocks all signals, and its memory is mapped without hooks).
// Corruption, a double free and running out of address space are fatal.
#ifndef BASE_LOW_LEVEL_ALLOC_H_
#define BASE_LOW_LEVEL_ALLOC_H_

#include <stddef.h>
#include <stdint.h>

class LowLevelAlloc {
 public:
  struct Arena;

  enum {
    kArenaCallsHooks = 1,  // allocations and frees run the malloc hooks
    kArenaSignalSafe = 2,  // usable from signal handlers; unhooked mmap
  };

  // A block of at least request bytes from the default arena (which runs
  // the hooks), 32-byte aligned; null for 0 bytes.
  static void* Alloc(size_t request);
  // The same from arena, which must not be null.
  static void* AllocWithArena(size_t request, Arena* arena);

  // Returns a block of any arena; null is ignored. A pointer that was not
  // allocated here, or one freed twice, is fatal.
  static void Free(void* block);

  // A new arena with flags, its record allocated from meta_data_arena (from
  // the static arena that matches flags when that is DefaultArena()).
  static Arena* NewArena(int32_t flags, Arena* meta_data_arena);

  // Unmaps all of an arena's memory and frees it; false, leaving the arena
  // usable, while blocks are still allocated. The default and the unhooked
  // arena may not be deleted.
  static bool DeleteArena(Arena* arena);

  static Arena* DefaultArena();
};

#endif  // BASE_LOW_LEVEL_ALLOC_H_
