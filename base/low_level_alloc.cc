// Each arena keeps its free blocks in a skip list ordered by address: the
// search is logarithmic and a freed block finds the neighbours it merges
// with as its level-0 predecessor and successor. A free block holds its
// skip-list node right after its header; an allocated block hands out the
// memory from the same place on.

#include "base/low_level_alloc.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "base/dynamic_annotations.h"
#include "base/macros.h"
#include "base/malloc_hook.h"
#include "base/raw_logging.h"
#include "base/spinlock.h"

#define ATTRIBUTE_SECTION_MALLOC_HOOK __attribute__((section("malloc_hook"), noinline))

namespace {

// A node has at most kMaxLevel - 1 levels; the head uses the same array.
const int kMaxLevel = 30;

const uintptr_t kMagicAllocated = 0x4c833e95;
const uintptr_t kMagicUnallocated = ~kMagicAllocated;

// Freed blocks of up to kSmallMaxSize bytes wait in per-size stacks of their
// arena, at most kSmallCacheDepth per size, and are handed out again without
// a skip-list walk. They rejoin the list (and coalesce) before the arena maps
// more memory and when it is deleted.
const size_t kSmallMaxSize = 256;
const int kSmallBins = kSmallMaxSize / 32 + 1;  // indexed by size / 32
const int32_t kSmallCacheDepth = 32;

}  // namespace

namespace low_level_alloc_internal {

// A block: its header, then (while free) its skip-list node.
struct AllocList {
  struct Header {
    uintptr_t size;  // the whole block, header included
    uintptr_t magic;  // Magic(kMagicAllocated or kMagicUnallocated, &header)
    LowLevelAlloc::Arena* arena;
    void* dummy_for_alignment;
  } header;
  int levels;                    // levels this node is linked on
  AllocList* next[kMaxLevel];    // only levels entries of a node exist
};

}  // namespace low_level_alloc_internal

using low_level_alloc_internal::AllocList;

struct LowLevelAlloc::Arena {
  // The static arenas: zero-filled storage, set up by their first
  // allocation; constructing them writes nothing.
  explicit Arena(base::LinkerInitialized) : mu(base::LINKER_INITIALIZED) {}
  // An arena of NewArena, ready at once.
  explicit Arena(int32_t flags_value);

  SpinLock mu;                 // guards everything below
  AllocList freelist;          // the skip list's head (size 0)
  int32_t allocation_count;    // blocks handed out
  int32_t flags;
  size_t pagesize;             // 0 until a static arena is first used
  size_t roundup;              // block sizes are multiples of this
  size_t min_size;             // the smallest block
  uint32_t random;             // state of the level draws
  AllocList* small[kSmallBins];       // freed small blocks by size / 32
  int32_t small_count[kSmallBins];    // blocks in each of those stacks
};

namespace {

static_assert(sizeof(AllocList::Header) == 32, "the header is one unit");
static_assert(offsetof(AllocList, next) == 40, "five words precede the links");

LowLevelAlloc::Arena default_arena(base::LINKER_INITIALIZED);
LowLevelAlloc::Arena unhooked_arena(base::LINKER_INITIALIZED);
LowLevelAlloc::Arena signal_safe_arena(base::LINKER_INITIALIZED);

uintptr_t Magic(uintptr_t magic, AllocList::Header* ptr) {
  return magic ^ reinterpret_cast<uintptr_t>(ptr);
}

size_t CheckedAdd(size_t a, size_t b) {
  const size_t sum = a + b;
  RAW_CHECK(sum >= a, "LowLevelAlloc arithmetic overflow");
  return sum;
}

size_t RoundUp(size_t addr, size_t align) {
  return CheckedAdd(addr, align - 1) & ~(align - 1);
}

// Sets up the arena's fields; for a static arena, at its first use.
void ArenaInit(LowLevelAlloc::Arena* arena, int32_t flags) {
  arena->pagesize = static_cast<size_t>(getpagesize());
  arena->roundup = 2 * sizeof(void*) * 2;  // 32 bytes
  arena->min_size = 2 * arena->roundup;
  arena->freelist.header.size = 0;
  arena->freelist.header.magic = Magic(kMagicUnallocated, &arena->freelist.header);
  arena->freelist.header.arena = arena;
  arena->freelist.levels = 0;
  memset(arena->freelist.next, 0, sizeof(arena->freelist.next));
  arena->allocation_count = 0;
  arena->flags = flags;
  arena->random = 0;
  memset(arena->small, 0, sizeof(arena->small));
  memset(arena->small_count, 0, sizeof(arena->small_count));
}

// The number of halvings of size while it is still above base.
int IntLog2(size_t size, size_t base) {
  int result = 0;
  for (size_t i = size; i > base; i >>= 1) ++result;
  return result;
}

// At least 1: rounds of the linear congruential step until bit 30 is set.
int Random(uint32_t* state) {
  uint32_t r = *state;
  int result = 1;
  while ((((r = r * 1103515245 + 12345) >> 30) & 1) == 0) ++result;
  *state = r;
  return result;
}

// The levels of a node of size bytes; a search (random null) draws 1.
int LLA_SkiplistLevels(size_t size, size_t base, uint32_t* random) {
  const size_t max_fit = (size - offsetof(AllocList, next)) / sizeof(AllocList*);
  int level = IntLog2(size, base) + (random != nullptr ? Random(random) : 1);
  if (static_cast<size_t>(level) > max_fit) level = static_cast<int>(max_fit);
  if (level > kMaxLevel - 1) level = kMaxLevel - 1;
  RAW_CHECK(level >= 1, "block not big enough for even one level");
  return level;
}

// Fills prev[] with e's predecessor on every level in use; returns the
// level-0 node at or after e.
AllocList* LLA_SkiplistSearch(AllocList* head, AllocList* e, AllocList** prev) {
  AllocList* p = head;
  for (int level = head->levels - 1; level >= 0; --level) {
    for (AllocList* n; (n = p->next[level]) != nullptr && n < e; p = n) {
    }
    prev[level] = p;
  }
  return head->levels == 0 ? nullptr : prev[0]->next[0];
}

// Links e after its predecessors prev[] on each of its levels; the head's
// level count rises to e's with the head as predecessor on the new levels.
void LinkAfter(AllocList* head, AllocList* e, AllocList** prev) {
  for (; head->levels < e->levels; ++head->levels) prev[head->levels] = head;
  for (int i = 0; i != e->levels; ++i) {
    e->next[i] = prev[i]->next[i];
    prev[i]->next[i] = e;
  }
}

// Unlinks e, whose predecessors are prev[], and drops empty top levels of
// the head.
void Unlink(AllocList* head, AllocList* e, AllocList** prev) {
  for (int i = 0; i != e->levels && prev[i]->next[i] == e; ++i) {
    prev[i]->next[i] = e->next[i];
  }
  while (head->levels > 0 && head->next[head->levels - 1] == nullptr) --head->levels;
}

void LLA_SkiplistInsert(AllocList* head, AllocList* e, AllocList** prev) {
  LLA_SkiplistSearch(head, e, prev);
  LinkAfter(head, e, prev);
}

void LLA_SkiplistDelete(AllocList* head, AllocList* e, AllocList** prev) {
  AllocList* found = LLA_SkiplistSearch(head, e, prev);
  RAW_CHECK(e == found, "element not in freelist");
  Unlink(head, e, prev);
}

// The successor of prev on level i, checked.
AllocList* Next(int i, AllocList* prev, LowLevelAlloc::Arena* arena) {
  RAW_CHECK(i < prev->levels, "too few levels in Next()");
  AllocList* next = prev->next[i];
  if (next != nullptr) {
    RAW_CHECK(next->header.magic == Magic(kMagicUnallocated, &next->header),
              "bad magic number in Next()");
    RAW_CHECK(next->header.arena == arena, "bad arena pointer in Next()");
    if (prev != &arena->freelist) {
      RAW_CHECK(prev < next, "unordered freelist");
      RAW_CHECK(reinterpret_cast<char *>(prev) + prev->header.size < reinterpret_cast<char *>(next),
                "malformed freelist");
    }
  }
  return next;
}

// Merges a with its level-0 successor when they touch.
void Coalesce(AllocList* a) {
  AllocList* n = a->next[0];
  if (n != nullptr && reinterpret_cast<char*>(a) + a->header.size == reinterpret_cast<char*>(n)) {
    LowLevelAlloc::Arena* arena = a->header.arena;
    a->header.size += n->header.size;
    n->header.magic = 0;
    n->header.arena = nullptr;
    AllocList* prev[kMaxLevel];
    LLA_SkiplistDelete(&arena->freelist, n, prev);
    LLA_SkiplistDelete(&arena->freelist, a, prev);
    a->levels = LLA_SkiplistLevels(a->header.size, arena->min_size, &arena->random);
    LLA_SkiplistInsert(&arena->freelist, a, prev);
  }
}

// Checks that f is an allocated block of arena and gives it a fresh level
// count.
void PrepareForFreelist(AllocList* f, LowLevelAlloc::Arena* arena) {
  RAW_CHECK(f->header.magic == Magic(kMagicAllocated, &f->header),
            "bad magic number in AddToFreelist()");
  RAW_CHECK(f->header.arena == arena, "bad arena pointer in AddToFreelist()");
  f->levels = LLA_SkiplistLevels(f->header.size, arena->min_size, &arena->random);
}

// Puts f on the free list, given its predecessors prev[] on every level the
// head uses, and merges it with the neighbours it touches. A merge with the
// block above is done in one step: that block leaves the list and f, with a
// level count drawn for the merged size, takes its place; the list and the
// level draws end as with a separate insert, delete and reinsert.
void LinkFreeBlock(AllocList* f, LowLevelAlloc::Arena* arena, AllocList** prev) {
  AllocList* head = &arena->freelist;
  AllocList* n = head->levels == 0 ? nullptr : prev[0]->next[0];
  f->header.magic = Magic(kMagicUnallocated, &f->header);
  if (n != nullptr && reinterpret_cast<char*>(f) + f->header.size == reinterpret_cast<char*>(n)) {
    f->header.size += n->header.size;
    n->header.magic = 0;
    n->header.arena = nullptr;
    Unlink(head, n, prev);
    f->levels = LLA_SkiplistLevels(f->header.size, arena->min_size, &arena->random);
  }
  LinkAfter(head, f, prev);
  Coalesce(prev[0]);  // the block below with f
}

// Puts the block whose node starts at v on the free list. Called with the
// arena locked.
void AddToFreelist(void* v, LowLevelAlloc::Arena* arena) {
  AllocList* f = reinterpret_cast<AllocList*>(reinterpret_cast<char*>(v) -
                                              sizeof(AllocList::Header));
  PrepareForFreelist(f, arena);
  AllocList* prev[kMaxLevel];
  LLA_SkiplistSearch(&arena->freelist, f, prev);
  LinkFreeBlock(f, arena, prev);
}

// Keeps the freed block f (already checked as allocated) in its size's
// stack when it is small and the stack has room. Called with the arena
// locked. The block is marked free, so freeing it again stays fatal.
bool CacheSmallBlock(AllocList* f, LowLevelAlloc::Arena* arena) {
  const size_t size = f->header.size;
  if (size > kSmallMaxSize) return false;
  const size_t bin = size / 32;
  if (arena->small_count[bin] == kSmallCacheDepth) return false;
  RAW_CHECK(f->header.arena == arena, "bad arena pointer in AddToFreelist()");
  f->header.magic = Magic(kMagicUnallocated, &f->header);
  f->levels = 0;
  f->next[0] = arena->small[bin];
  arena->small[bin] = f;
  ++arena->small_count[bin];
  return true;
}

// A cached block of exactly size bytes, still marked free; null if none.
AllocList* TakeSmallBlock(size_t size, LowLevelAlloc::Arena* arena) {
  if (size > kSmallMaxSize) return nullptr;
  const size_t bin = size / 32;
  AllocList* f = arena->small[bin];
  if (f != nullptr) {
    RAW_CHECK(f->header.magic == Magic(kMagicUnallocated, &f->header) &&
                  f->header.arena == arena,
              "bad small block in arena");
    arena->small[bin] = f->next[0];
    --arena->small_count[bin];
  }
  return f;
}

// Returns every cached block to the free list; true if there were any.
// Called with the arena locked.
bool FlushSmallBlocks(LowLevelAlloc::Arena* arena) {
  bool any = false;
  for (int bin = 0; bin != kSmallBins; ++bin) {
    while (AllocList* f = arena->small[bin]) {
      arena->small[bin] = f->next[0];
      f->header.magic = Magic(kMagicAllocated, &f->header);
      AddToFreelist(&f->levels, arena);
      any = true;
    }
    arena->small_count[bin] = 0;
  }
  return any;
}

bool IsSignalSafe(const LowLevelAlloc::Arena* arena) {
  return arena == &signal_safe_arena ||
         (arena->flags & LowLevelAlloc::kArenaSignalSafe) != 0;
}

// A locked section of an arena. A signal-safe arena blocks every signal
// first, so that a handler on this thread never finds the lock held by the
// code it interrupted. Sections are left explicitly.
class ArenaLock {
 public:
  explicit ArenaLock(LowLevelAlloc::Arena* arena) : arena_(arena) { Enter(); }
  ~ArenaLock() { RAW_CHECK(this->left_, "haven't left Arena region"); }

  void Enter() {
    mask_valid_ = false;
    if (IsSignalSafe(arena_)) {
      sigset_t all;
      sigfillset(&all);
      mask_valid_ = pthread_sigmask(SIG_BLOCK, &all, &mask_) == 0;
    }
    arena_->mu.Lock();
    left_ = false;
  }

  void Leave() {
    arena_->mu.Unlock();
    if (mask_valid_) pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    left_ = true;
  }

 private:
  LowLevelAlloc::Arena* const arena_;
  bool left_ = false;
  bool mask_valid_ = false;
  sigset_t mask_;

  DISALLOW_COPY_AND_ASSIGN(ArenaLock);
};

// The static arena's flags at its first use.
int32_t StaticArenaFlags(const LowLevelAlloc::Arena* arena) {
  if (arena == &default_arena) return LowLevelAlloc::kArenaCallsHooks;
  if (arena == &signal_safe_arena) return LowLevelAlloc::kArenaSignalSafe;
  return 0;
}

void* DoAllocWithArena(size_t request, LowLevelAlloc::Arena* arena) {
  void* result = nullptr;
  if (request != 0) {
    AllocList* s;
    ArenaLock section(arena);
    if (arena->pagesize == 0) ArenaInit(arena, StaticArenaFlags(arena));
    const size_t req_rnd = RoundUp(CheckedAdd(request, sizeof(s->header)), arena->roundup);
    s = TakeSmallBlock(req_rnd, arena);
    const bool cached = s != nullptr;
    while (!cached) {
      // First fit, in address order, among the blocks tall enough to be on
      // the level a block of this size would search.
      const int i = LLA_SkiplistLevels(req_rnd, arena->min_size, nullptr) - 1;
      if (i < arena->freelist.levels) {
        AllocList* before = &arena->freelist;
        while ((s = Next(i, before, arena)) != nullptr && s->header.size < req_rnd) before = s;
        if (s != nullptr) break;
      }
      // Cached small blocks may coalesce into a fit: try them before mapping.
      if (FlushSmallBlocks(arena)) continue;
      // Map more without the lock, so that mmap and its hooks run freely.
      section.Leave();
      const size_t new_pages_size = RoundUp(req_rnd, arena->pagesize * 16);
      void* new_pages;
      if ((arena->flags & LowLevelAlloc::kArenaSignalSafe) != 0) {
        new_pages = MallocHook::UnhookedMMap(nullptr, new_pages_size, PROT_WRITE | PROT_READ,
                                             MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
      } else {
        new_pages = mmap(nullptr, new_pages_size, PROT_WRITE | PROT_READ,
                         MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
      }
      if (new_pages == MAP_FAILED) RAW_LOG(FATAL, "mmap error: %d", errno);
      section.Enter();
      s = reinterpret_cast<AllocList*>(new_pages);
      s->header.size = new_pages_size;
      s->header.magic = Magic(kMagicAllocated, &s->header);
      s->header.arena = arena;
      AddToFreelist(&s->levels, arena);
    }
    AllocList* prev[kMaxLevel];
    if (!cached) LLA_SkiplistDelete(&arena->freelist, s, prev);
    if (!cached && CheckedAdd(req_rnd, arena->min_size) <= s->header.size) {
      // Split: the tail goes back on the list.
      AllocList* n = reinterpret_cast<AllocList*>(req_rnd + reinterpret_cast<char*>(s));
      n->header.size = s->header.size - req_rnd;
      n->header.magic = Magic(kMagicAllocated, &n->header);
      n->header.arena = arena;
      s->header.size = req_rnd;
      // The tail takes s's place: s's predecessors are its own.
      PrepareForFreelist(n, arena);
      LinkFreeBlock(n, arena, prev);
    }
    s->header.magic = Magic(kMagicAllocated, &s->header);
    RAW_CHECK(s->header.arena == arena, "");
    ++arena->allocation_count;
    section.Leave();
    result = &s->levels;
  }
  AnnotateMemoryIsUninitialized(__FILE__, __LINE__, result, static_cast<long>(request));
  return result;
}

}  // namespace

LowLevelAlloc::Arena::Arena(int32_t flags_value) : mu(base::scheduling::kSchedKernelOnly) {
  ArenaInit(this, flags_value);
}

ATTRIBUTE_SECTION_MALLOC_HOOK void* LowLevelAlloc::Alloc(size_t request) {
  void* result = DoAllocWithArena(request, &default_arena);
  if ((default_arena.flags & kArenaCallsHooks) != 0) {
    MallocHook::InvokeNewHook(result, request);
  }
  return result;
}

ATTRIBUTE_SECTION_MALLOC_HOOK void* LowLevelAlloc::AllocWithArena(size_t request,
                                                                  Arena* arena) {
  RAW_CHECK(arena != 0, "must pass a valid arena");
  void* result = DoAllocWithArena(request, arena);
  if ((arena->flags & kArenaCallsHooks) != 0) MallocHook::InvokeNewHook(result, request);
  return result;
}

ATTRIBUTE_SECTION_MALLOC_HOOK void LowLevelAlloc::Free(void* v) {
  if (v == nullptr) return;
  AllocList* f = reinterpret_cast<AllocList*>(reinterpret_cast<char*>(v) -
                                              sizeof(AllocList::Header));
  RAW_CHECK(f->header.magic == Magic(kMagicAllocated, &f->header),
            "bad magic number in Free()");
  Arena* arena = f->header.arena;
  // The hooks see the block still allocated, before the arena is locked.
  if ((arena->flags & kArenaCallsHooks) != 0) MallocHook::InvokeDeleteHook(v);
  ArenaLock section(arena);
  if (!CacheSmallBlock(f, arena)) AddToFreelist(v, arena);
  RAW_CHECK(arena->allocation_count > 0, "nothing in arena to free");
  --arena->allocation_count;
  section.Leave();
}

LowLevelAlloc::Arena* LowLevelAlloc::NewArena(int32_t flags, Arena* meta_data_arena) {
  RAW_CHECK(meta_data_arena != 0, "must pass a valid arena");
  if (meta_data_arena == &default_arena) {
    if ((flags & kArenaSignalSafe) != 0) {
      meta_data_arena = &signal_safe_arena;
    } else if ((flags & kArenaCallsHooks) == 0) {
      meta_data_arena = &unhooked_arena;
    }
  }
  return new (AllocWithArena(sizeof(Arena), meta_data_arena)) Arena(flags);
}

bool LowLevelAlloc::DeleteArena(Arena* arena) {
  RAW_CHECK(arena != 0 && arena != &default_arena && arena != &unhooked_arena,
            "may not delete default arena");
  ArenaLock section(arena);
  const bool empty = arena->allocation_count == 0;
  if (empty) FlushSmallBlocks(arena);
  section.Leave();
  if (!empty) return false;
  // The arena is being discarded: its regions leave level 0 only.
  while (arena->freelist.next[0] != nullptr) {
    AllocList* region = arena->freelist.next[0];
    const size_t size = region->header.size;
    arena->freelist.next[0] = region->next[0];
    RAW_CHECK(region->header.magic == Magic(kMagicUnallocated, &region->header),
              "bad magic number in DeleteArena()");
    RAW_CHECK(region->header.arena == arena, "bad arena pointer in DeleteArena()");
    RAW_CHECK(size % arena->pagesize == 0, "empty arena has non-page-aligned block size");
    RAW_CHECK(reinterpret_cast<uintptr_t>(region) % arena->pagesize == 0,
              "empty arena has non-page-aligned block");
    int munmap_result;
    if ((arena->flags & kArenaSignalSafe) == 0) {
      munmap_result = munmap(region, size);
    } else {
      munmap_result = MallocHook::UnhookedMUnmap(region, size);
    }
    if (munmap_result != 0) {
      RAW_LOG(FATAL, "LowLevelAlloc::DeleteArena: munmap failed: %d", errno);
    }
  }
  Free(arena);
  return true;
}

LowLevelAlloc::Arena* LowLevelAlloc::DefaultArena() { return &default_arena; }
