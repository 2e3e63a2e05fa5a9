#include "base/low_level_alloc.h"

#include <errno.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/macros.h"
#include "base/raw_logging.h"
#include "base/spinlock.h"

namespace {

const uintptr_t kMagicAllocated = 0x4c833e95;
const uintptr_t kMagicUnallocated = ~kMagicAllocated;
const size_t kRoundUp = 32;       // block size and alignment unit
const size_t kMinBlockSize = 64;  // smallest block worth splitting off

struct Arena;

// The header at the start of every block; the caller's memory follows it.
struct BlockHeader {
  size_t size;        // the whole block, header included
  uintptr_t magic;    // Magic(kMagicAllocated or kMagicUnallocated, this)
  Arena* arena;
  void* padding;
};
static_assert(sizeof(BlockHeader) == kRoundUp, "header is one unit");

// A free block: its header, then the link to the next free block above it.
struct FreeBlock {
  BlockHeader header;
  FreeBlock* next;
};

struct Arena {
  SpinLock lock{base::LINKER_INITIALIZED};  // guards everything below
  FreeBlock* free_list;                     // ordered by address
  int allocation_count;
  size_t pagesize;  // 0 until the first allocation
};

// Zero-filled before any constructor runs, so allocation works from static
// initialisers of other files too.
Arena default_arena;

uintptr_t Magic(uintptr_t magic, const BlockHeader* header) {
  return magic ^ reinterpret_cast<uintptr_t>(header);
}

size_t CheckedAdd(size_t a, size_t b) {
  const size_t sum = a + b;
  RAW_CHECK(sum >= a, "LowLevelAlloc arithmetic overflow");
  return sum;
}

size_t RoundUp(size_t x, size_t unit) {
  return CheckedAdd(x, unit - 1) & ~(unit - 1);
}

// Links f into the free list at its address and merges it with the blocks
// that touch it. Called with the arena locked.
void AddToFreelist(FreeBlock* f, Arena* arena) {
  RAW_CHECK(f->header.magic == Magic(kMagicAllocated, &f->header),
            "bad magic number in AddToFreelist()");
  RAW_CHECK(f->header.arena == arena, "bad arena pointer in AddToFreelist()");
  f->header.magic = Magic(kMagicUnallocated, &f->header);
  FreeBlock** link = &arena->free_list;
  FreeBlock* prev = nullptr;
  while (*link != nullptr && *link < f) {
    prev = *link;
    link = &(*link)->next;
  }
  f->next = *link;
  *link = f;
  FreeBlock* n = f->next;
  if (n != nullptr && reinterpret_cast<char*>(f) + f->header.size ==
                          reinterpret_cast<char*>(n)) {
    f->header.size += n->header.size;
    f->next = n->next;
    n->header.magic = 0;
    n->header.arena = nullptr;
  }
  if (prev != nullptr && reinterpret_cast<char*>(prev) + prev->header.size ==
                             reinterpret_cast<char*>(f)) {
    prev->header.size += f->header.size;
    prev->next = f->next;
    f->header.magic = 0;
    f->header.arena = nullptr;
  }
}

}  // namespace

void* LowLevelAlloc::Alloc(size_t request) {
  if (request == 0) return nullptr;
  Arena* arena = &default_arena;
  arena->lock.Lock();
  if (arena->pagesize == 0) arena->pagesize = static_cast<size_t>(getpagesize());
  const size_t size = RoundUp(CheckedAdd(request, sizeof(BlockHeader)), kRoundUp);
  FreeBlock* found;
  for (;;) {
    FreeBlock** link = &arena->free_list;
    while (*link != nullptr && (*link)->header.size < size) {
      link = &(*link)->next;
    }
    if (*link != nullptr) {
      found = *link;
      *link = found->next;
      break;
    }
    // Map more memory without holding the lock.
    arena->lock.Unlock();
    const size_t region_size = RoundUp(size, 16 * arena->pagesize);
    void* region = mmap(nullptr, region_size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) RAW_LOG(FATAL, "mmap error: %d", errno);
    arena->lock.Lock();
    FreeBlock* fresh = static_cast<FreeBlock*>(region);
    fresh->header.size = region_size;
    fresh->header.magic = Magic(kMagicAllocated, &fresh->header);
    fresh->header.arena = arena;
    AddToFreelist(fresh, arena);
  }
  if (CheckedAdd(size, kMinBlockSize) <= found->header.size) {
    FreeBlock* rest =
        reinterpret_cast<FreeBlock*>(reinterpret_cast<char*>(found) + size);
    rest->header.size = found->header.size - size;
    rest->header.magic = Magic(kMagicAllocated, &rest->header);
    rest->header.arena = arena;
    found->header.size = size;
    AddToFreelist(rest, arena);
  }
  found->header.magic = Magic(kMagicAllocated, &found->header);
  RAW_CHECK(found->header.arena == arena, "");
  ++arena->allocation_count;
  arena->lock.Unlock();
  return &found->next;
}

void LowLevelAlloc::Free(void* block) {
  if (block == nullptr) return;
  FreeBlock* f = reinterpret_cast<FreeBlock*>(static_cast<char*>(block) -
                                              sizeof(BlockHeader));
  RAW_CHECK(f->header.magic == Magic(kMagicAllocated, &f->header),
            "bad magic number in Free()");
  Arena* arena = f->header.arena;
  arena->lock.Lock();
  AddToFreelist(f, arena);
  RAW_CHECK(arena->allocation_count > 0, "nothing in arena to free");
  --arena->allocation_count;
  arena->lock.Unlock();
}
