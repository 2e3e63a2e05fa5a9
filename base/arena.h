// Arenas, bump allocators: memory is carved from large blocks and given
// back all at once, by Reset() or destruction:
//
//   UnsafeArena arena(4096);
//   char* p = arena.AllocAligned(24, 8);
//   arena.Free(p, 24);       // taken back only for the latest allocation
//   char* s = arena.Strdup("text");
//
// A request above a quarter of the block size gets a block of its own. The
// memory stays valid until Reset() or destruction. UnsafeArena and
// ProtectableUnsafeArena are not thread-safe (the owner serialises every
// call); SafeArena serialises its allocations with a mutex.
#ifndef BASE_ARENA_H_
#define BASE_ARENA_H_

#include <stddef.h>

#include <vector>

#include "base/mutex.h"

// The block bookkeeping shared by the arena kinds.
class BaseArena {
 public:
  static const size_t kDefaultAlignment = 8;

  // What an arena reports of itself.
  class Status {
   public:
    // Bytes of all blocks obtained since the last Reset, the first included.
    size_t bytes_allocated() const { return bytes_allocated_; }

   private:
    friend class BaseArena;
    size_t bytes_allocated_ = 0;
  };

  BaseArena(const BaseArena&) = delete;
  BaseArena& operator=(const BaseArena&) = delete;
  virtual ~BaseArena();

  // Frees every block but the first and starts over in it.
  virtual void Reset();

  const Status& status() const { return status_; }
  int block_count() const;

  // Resizes the latest allocation in place; false when ptr is not the
  // latest allocation or the new size does not fit the current block.
  bool AdjustLastAlloc(void* ptr, size_t new_size);

  // The formatted text in n bytes of the arena (cut at n - 1 characters);
  // the unused tail goes back when the buffer is the latest allocation.
  char* Snprintf(size_t n, const char* format, ...) __attribute__((format(printf, 3, 4)));

  virtual BaseArena* arena() { return this; }

 protected:
  // A block of memory and its size.
  struct AllocatedBlock {
    char* mem;
    size_t size;
  };

  // first: a caller's first block (not freed by the arena) or null.
  // block_size must exceed kDefaultAlignment.
  BaseArena(char* first, size_t block_size, bool page_aligned);

  virtual char* SlowAlloc(size_t size) = 0;
  virtual void SlowFree(void* ptr, size_t size) = 0;
  virtual char* SlowRealloc(char* ptr, size_t old_size, size_t new_size) = 0;

  char* GetMemory(size_t size, size_t alignment) {
    if (size > 0 && size < remaining_ && alignment == 1) {
      last_alloc_ = freestart_;
      freestart_ += size;
      remaining_ -= size;
      return last_alloc_;
    }
    return GetMemoryFallback(size, alignment);
  }
  char* GetMemoryFallback(size_t size, size_t alignment);
  void ReturnMemory(void* ptr, size_t size);
  void MakeNewBlock(size_t alignment);
  AllocatedBlock* AllocNewBlock(size_t block_size, size_t alignment);
  AllocatedBlock* IndexToBlock(int index);
  bool SatisfyAlignment(size_t alignment);
  void FreeBlocks();

  Status status_;
  size_t remaining_;        // bytes left in the current block after freestart_
  int first_block_owned_index_;  // 1 when the caller supplied the first block
  const size_t block_size_;
  char* freestart_;         // the current block's next free byte
  char* last_alloc_;        // start of the latest small allocation, or null
  int blocks_alloced_;      // entries of first_blocks_ in use, at least 1
  AllocatedBlock first_blocks_[16];
  std::vector<AllocatedBlock>* overflow_blocks_;  // beyond 16 blocks, or null
  const bool page_aligned_;
};

// The single-threaded arena the system uses.
class UnsafeArena : public BaseArena {
 public:
  explicit UnsafeArena(size_t block_size) : BaseArena(nullptr, block_size, false) {}
  // first: block_size bytes of the caller's, used first and never freed.
  UnsafeArena(char* first, size_t block_size) : BaseArena(first, block_size, false) {}

  // size bytes (null for 0) at the given alignment, a power of two (else
  // fatal).
  char* Alloc(size_t size) { return GetMemory(size, 1); }
  char* AllocAligned(size_t size, size_t alignment) { return GetMemory(size, alignment); }
  char* CallocAligned(size_t size, size_t alignment);
  // Takes the bytes back only when ptr is the latest allocation and ends at
  // the free position; otherwise does nothing.
  void Free(void* ptr, size_t size) { ReturnMemory(ptr, size); }
  // In place when ptr is the latest allocation and it fits; else ptr for a
  // smaller size, or a copy (the old bytes stay in the arena).
  char* Realloc(char* ptr, size_t old_size, size_t new_size);
  char* Shrink(char* ptr, size_t new_size) {
    AdjustLastAlloc(ptr, new_size);
    return ptr;
  }
  char* Memdup(const char* ptr, size_t n);
  // n bytes and a NUL after them.
  char* MemdupPlusNUL(const char* ptr, size_t n);
  char* Strdup(const char* s);
  // At most n characters of s, up to its first NUL, then a NUL.
  char* Strndup(const char* s, size_t n);

 protected:
  char* SlowAlloc(size_t size) override { return Alloc(size); }
  void SlowFree(void* ptr, size_t size) override { Free(ptr, size); }
  char* SlowRealloc(char* ptr, size_t old_size, size_t new_size) override {
    return Realloc(ptr, old_size, new_size);
  }
};

// An arena whose allocations may come from several threads.
class SafeArena : public BaseArena {
 public:
  explicit SafeArena(size_t block_size) : BaseArena(nullptr, block_size, false) {}

  char* Alloc(size_t size);
  char* Realloc(char* ptr, size_t old_size, size_t new_size);

 protected:
  char* SlowAlloc(size_t size) override { return Alloc(size); }
  void SlowFree(void* ptr, size_t size) override;
  char* SlowRealloc(char* ptr, size_t old_size, size_t new_size) override {
    return Realloc(ptr, old_size, new_size);
  }

 private:
  Mutex mutex_;  // guards the base state
};

// A single-threaded arena of page-aligned blocks whose memory protection
// can be changed as a whole.
class ProtectableUnsafeArena : public BaseArena {
 public:
  // block_size must be a multiple of the page size.
  explicit ProtectableUnsafeArena(size_t block_size) : BaseArena(nullptr, block_size, true) {}

  char* Alloc(size_t size) { return GetMemory(size, 1); }
  char* AllocAligned(size_t size, size_t alignment) { return GetMemory(size, alignment); }
  void Free(void* ptr, size_t size) { ReturnMemory(ptr, size); }
  // mprotect of every block with prot; a failure is fatal.
  void SetProtection(int prot);

 protected:
  char* SlowAlloc(size_t size) override { return Alloc(size); }
  void SlowFree(void* ptr, size_t size) override { Free(ptr, size); }
  char* SlowRealloc(char* ptr, size_t old_size, size_t new_size) override;
};

#endif  // BASE_ARENA_H_
