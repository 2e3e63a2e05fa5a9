// UnsafeArena, a bump allocator: memory is carved from large blocks and
// given back all at once, by Reset() or destruction:
//
//   UnsafeArena arena(4096);
//   char* p = arena.AllocAligned(24, 8);
//   arena.Free(p, 24);       // taken back only for the latest allocation
//
// A request above a quarter of the block size gets a block of its own. The
// memory stays valid until Reset() or destruction. Not thread-safe: the
// owner serialises every call.
#ifndef BASE_ARENA_H_
#define BASE_ARENA_H_

#include <stddef.h>

#include <vector>

class UnsafeArena {
 public:
  // block_size must exceed 8.
  explicit UnsafeArena(size_t block_size);
  UnsafeArena(const UnsafeArena&) = delete;
  UnsafeArena& operator=(const UnsafeArena&) = delete;
  ~UnsafeArena();

  // Frees every block but the first and starts over in it.
  void Reset();

  // size bytes at the given alignment (a power of two, else fatal); null
  // for size 0.
  char* AllocAligned(size_t size, size_t alignment) { return GetMemory(size, alignment); }
  char* Alloc(size_t size) { return GetMemory(size, 1); }
  // Takes the bytes back only when ptr is the latest allocation and ends
  // at the free position; otherwise does nothing.
  void Free(void* ptr, size_t size);

  // Bytes of all blocks obtained since the last Reset, the first included.
  size_t bytes_allocated() const { return bytes_allocated_; }
  int block_count() const { return static_cast<int>(blocks_.size()); }

 private:
  struct AllocatedBlock {
    char* mem;
    size_t size;
  };

  char* GetMemory(size_t size, size_t alignment);
  char* GetMemoryFallback(size_t size, size_t alignment);
  bool SatisfyAlignment(size_t alignment);
  void MakeNewBlock(size_t alignment);
  AllocatedBlock* AllocNewBlock(size_t block_size, size_t alignment);
  void FreeBlocks();

  const size_t block_size_;
  size_t bytes_allocated_;
  size_t remaining_;   // bytes left in the current block after freestart_
  char* freestart_;    // the current block's next free byte
  char* last_alloc_;   // start of the latest small allocation, or null
  std::vector<AllocatedBlock> blocks_;  // blocks_[0]: the first block
};

#endif  // BASE_ARENA_H_
