#include "base/memory_region_map.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/malloc_hook.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

const size_t kPage = static_cast<size_t>(getpagesize());

char* MapPages(size_t pages) {
  void* p = mmap(nullptr, pages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  REQUIRE(p != MAP_FAILED);
  return static_cast<char*>(p);
}

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

bool Find(const void* p, MemoryRegionMap::Region* r) {
  return MemoryRegionMap::FindRegion(Addr(p), r);
}

// Starts the map for one test and stops it again.
struct ActiveMap {
  explicit ActiveMap(int depth = 1) { MemoryRegionMap::Init(depth); }
  ~ActiveMap() { EXPECT(MemoryRegionMap::Shutdown()); }
};

TEST_CASE("MemoryRegionMap: unmapping the middle of a region leaves two regions with its stack") {
  ActiveMap active;
  char* p = MapPages(3);
  MemoryRegionMap::Region whole;
  REQUIRE(Find(p + 5, &whole));
  EXPECT(whole.start_addr == Addr(p));
  EXPECT(whole.end_addr == Addr(p + 3 * kPage));
  EXPECT(whole.call_stack_depth == 1);
  EXPECT(whole.caller() != 0);
  MemoryRegionMap::Region next;
  if (Find(p + 3 * kPage, &next)) {  // one past the end: not this region
    EXPECT(next.start_addr == Addr(p + 3 * kPage));
  }

  // A mapping inside the recorded region changes nothing.
  REQUIRE(mmap(p + kPage, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
          p + kPage);
  MemoryRegionMap::Region again;
  REQUIRE(Find(p + kPage, &again));
  EXPECT(again.start_addr == Addr(p));
  EXPECT(again.end_addr == Addr(p + 3 * kPage));

  REQUIRE(munmap(p + kPage, kPage) == 0);
  MemoryRegionMap::Region head, tail, hole;
  REQUIRE(Find(p, &head));
  REQUIRE(Find(p + 2 * kPage, &tail));
  EXPECT_FALSE(Find(p + kPage, &hole));
  EXPECT(head.start_addr == Addr(p));
  EXPECT(head.end_addr == Addr(p + kPage));
  EXPECT(tail.start_addr == Addr(p + 2 * kPage));
  EXPECT(tail.end_addr == Addr(p + 3 * kPage));
  EXPECT(head.caller() != 0);
  EXPECT(head.caller() == tail.caller());

  // Removals that cut a region's head, its tail, and all of it.
  char* q = MapPages(4);
  REQUIRE(munmap(q, kPage) == 0);
  REQUIRE(munmap(q + 3 * kPage, kPage) == 0);
  MemoryRegionMap::Region middle;
  REQUIRE(Find(q + kPage, &middle));
  EXPECT(middle.start_addr == Addr(q + kPage));
  EXPECT(middle.end_addr == Addr(q + 3 * kPage));
  REQUIRE(munmap(q + kPage, 2 * kPage) == 0);
  EXPECT_FALSE(Find(q + kPage, &middle));
  munmap(p, 3 * kPage);
}

TEST_CASE("MemoryRegionMap: mremap to a fixed address drops what was recorded there") {
  ActiveMap active;
  char* from = MapPages(2);
  char* to = MapPages(2);
  MemoryRegionMap::Region r;
  REQUIRE(MemoryRegionMap::FindAndMarkStackRegion(Addr(to), &r));
  EXPECT(r.is_stack);
  void* moved = mremap(from, 2 * kPage, 2 * kPage, MREMAP_MAYMOVE | MREMAP_FIXED, to);
  REQUIRE(moved == to);
  EXPECT_FALSE(Find(from, &r));
  REQUIRE(Find(to, &r));
  EXPECT(r.start_addr == Addr(to));
  EXPECT(r.end_addr == Addr(to + 2 * kPage));
  EXPECT_FALSE(r.is_stack);  // a new record, not the old one

  // A growing mremap that moves records the new range only.
  void* grown = mremap(to, 2 * kPage, 64 * kPage, MREMAP_MAYMOVE);
  REQUIRE(grown != MAP_FAILED);
  REQUIRE(Find(static_cast<char*>(grown) + 63 * kPage, &r));
  EXPECT(r.start_addr == Addr(grown));
  if (grown != to) EXPECT_FALSE(Find(to, &r));
  munmap(grown, 64 * kPage);
}

TEST_CASE("MemoryRegionMap: sbrk records growth and removes a shrink against the new break") {
  ActiveMap active;
  char* old_break = static_cast<char*>(sbrk(static_cast<intptr_t>(2 * kPage)));
  REQUIRE(old_break != reinterpret_cast<char*>(-1));
  MemoryRegionMap::Region r;
  REQUIRE(Find(old_break, &r));
  EXPECT(r.end_addr == Addr(sbrk(0)));
  char* before_shrink = static_cast<char*>(sbrk(-static_cast<intptr_t>(2 * kPage)));
  REQUIRE(before_shrink != reinterpret_cast<char*>(-1));
  EXPECT_FALSE(Find(old_break, &r));
}

// A mapping made and unmapped while the map inserts into its set (the
// set's allocation maps memory, and this hook runs after the map's own).
char* mapped_during_insert = nullptr;
bool in_test_hook = false;
void MapAndUnmapDuringInsert(const void*, const void*, size_t, int, int, int, off_t) {
  if (in_test_hook || mapped_during_insert != nullptr || !MemoryRegionMap::LockIsHeld()) return;
  in_test_hook = true;
  mapped_during_insert = MapPages(1);
  MemoryRegionMap::Region r;
  EXPECT_FALSE(Find(mapped_during_insert, &r));  // buffered, not yet in the set
  REQUIRE(munmap(mapped_during_insert, kPage) == 0);
  in_test_hook = false;
}

TEST_CASE("MemoryRegionMap: a region unmapped during a recursive insertion never reaches the set") {
  ActiveMap active;
  REQUIRE(MallocHook::AddMmapHook(&MapAndUnmapDuringInsert));
  // Enough separate regions that the set's arena must grow.
  char* pages[400];
  int n = 0;
  while (n < 400 && mapped_during_insert == nullptr) pages[n++] = MapPages(1);
  REQUIRE(MallocHook::RemoveMmapHook(&MapAndUnmapDuringInsert));
  REQUIRE(mapped_during_insert != nullptr);
  // Map the same page again: it is found as a fresh region of one page.
  char* again = static_cast<char*>(mmap(mapped_during_insert, kPage, PROT_READ,
                                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0));
  MemoryRegionMap::Region r;
  if (again == mapped_during_insert) {
    REQUIRE(Find(again, &r));
    EXPECT(r.start_addr == Addr(again));
    EXPECT(r.end_addr == Addr(again + kPage));
    munmap(again, kPage);
  } else if (again != MAP_FAILED) {
    munmap(again, kPage);
  }
  for (int i = 0; i < n; ++i) munmap(pages[i], kPage);
}

TEST_CASE("MemoryRegionMap: clients, depths and the inactive map") {
  char* before = MapPages(1);
  MemoryRegionMap::Init(1);
  MemoryRegionMap::Region r;
  EXPECT_FALSE(Find(before, &r));  // mapped while inactive
  char* shallow = MapPages(1);
  MemoryRegionMap::Init(3);
  char* deep = MapPages(1);
  REQUIRE(Find(shallow, &r));
  EXPECT(r.call_stack_depth == 1);
  REQUIRE(Find(deep, &r));
  EXPECT(r.call_stack_depth > 1);
  EXPECT(r.call_stack_depth <= 3);
  EXPECT(MemoryRegionMap::Shutdown());  // one of two clients
  char* later = MapPages(1);
  EXPECT(Find(later, &r));
  EXPECT(MemoryRegionMap::Shutdown());
  EXPECT_FALSE(Find(later, &r));
  for (char* p : {before, shallow, deep, later}) munmap(p, kPage);
}

TEST_CASE("MemoryRegionMap: the lock is recursive for its holder only, five deep") {
  ActiveMap active;
  EXPECT_FALSE(MemoryRegionMap::LockIsHeld());
  MemoryRegionMap::Lock();
  MemoryRegionMap::Lock();
  EXPECT(MemoryRegionMap::LockIsHeld());
  MemoryRegionMap::Unlock();
  EXPECT(MemoryRegionMap::LockIsHeld());
  MemoryRegionMap::Unlock();
  EXPECT_FALSE(MemoryRegionMap::LockIsHeld());
  EXPECT_DEATH(
      {
        for (int i = 0; i < 6; ++i) MemoryRegionMap::Lock();
      },
      "Check recursion_count_ <= 5 failed: recursive lock nesting unexpectedly deep");
  EXPECT_DEATH(MemoryRegionMap::Unlock(),
               "Check recursion_count_ > 0 failed: unlock when not held");
  EXPECT_DEATH(MemoryRegionMap::BeginRegionLocked(),
               "Check LockIsHeld() failed: should be held (by this thread)");
}

TEST_CASE("MemoryRegionMap: overlapping regions are fatal") {
  EXPECT_DEATH(
      {
        MemoryRegionMap::Init(0);
        char* p = MapPages(2);
        MemoryRegionMap::MmapHook(p + kPage, nullptr, 2 * kPage, 0, 0, -1, 0);
      },
      "Wow, overlapping memory regions: [");
}

}  // namespace
