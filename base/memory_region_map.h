// MemoryRegionMap: a process-wide record of the memory the process has
// mapped through the hooked mmap, mremap and sbrk (minus what munmap,
// mremap and a shrinking sbrk took back), each region with the call stack
// that mapped it. The heap leak checker is its client: it starts the map,
// walks the regions under the map's lock and marks thread stacks.
//
//   MemoryRegionMap::Init(1);
//   MemoryRegionMap::Region r;
//   if (MemoryRegionMap::FindRegion(addr, &r)) ... r.caller() ...
//   MemoryRegionMap::Lock();
//   for (auto i = MemoryRegionMap::BeginRegionLocked();
//        i != MemoryRegionMap::EndRegionLocked(); ++i) ...
//   MemoryRegionMap::Unlock();
//   MemoryRegionMap::Shutdown();
//
// Thread-safe: one lock, recursive for its holder (at most 5 deep) so that
// the map's own allocations, which map memory and re-enter the hooks on
// the same thread, can be recorded. Its memory comes from a low-level
// arena, never from the heap. Regions mapped while no client is
// registered are never recorded.
#ifndef BASE_MEMORY_REGION_MAP_H_
#define BASE_MEMORY_REGION_MAP_H_

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <set>

#include "base/stl_allocator.h"

class MemoryRegionMap {
 public:
  static const int kMaxStackDepth = 32;

  // One mapped range and the stack that mapped it, innermost frame first.
  struct Region {
    uintptr_t start_addr;
    uintptr_t end_addr;  // one past the last byte; the set's key
    int call_stack_depth;
    const void* call_stack[kMaxStackDepth];
    bool is_stack;  // a client identified it as a thread stack

    // The innermost recorded return address, 0 when none was recorded.
    uintptr_t caller() const {
      return call_stack_depth >= 1 ? reinterpret_cast<uintptr_t>(call_stack[0]) : 0;
    }
    bool Overlaps(const Region& x) const {
      return start_addr < x.end_addr && x.start_addr < end_addr;
    }

    void Create(const void* start, size_t size);
    // Allowed only while the depth is 0.
    void set_call_stack_depth(int depth);
    void set_start_addr(uintptr_t addr);
    void set_end_addr(uintptr_t addr);
    void set_is_stack() { is_stack = true; }
    // Makes the record a search key for the region set.
    void SetRegionSetKey(uintptr_t addr);
    void AssertIsConsistent() const;
  };

  struct RegionCmp {
    bool operator()(const Region& x, const Region& y) const { return x.end_addr < y.end_addr; }
  };

  // The set's node memory: the map's own arena.
  struct MyAllocator {
    static void* Allocate(size_t n);
    static void Free(const void* p, size_t n);
  };

  typedef std::set<Region, RegionCmp, STL_Allocator<Region, MyAllocator>> RegionSet;
  typedef RegionSet::const_iterator RegionIterator;

  // Registers a client wanting stacks of up to max_stack_depth frames; the
  // first client installs the hooks.
  static void Init(int max_stack_depth);
  // Unregisters a client. The last one tears everything down and returns
  // whether the arena could be deleted; the others return true.
  static bool Shutdown();

  static void Lock();
  static void Unlock();
  // Whether the calling thread holds the lock.
  static bool LockIsHeld();

  // Copies out the region containing addr; false when there is none.
  static bool FindRegion(uintptr_t addr, Region* result);
  // The same, after marking the stored region as a stack.
  static bool FindAndMarkStackRegion(uintptr_t stack_top, Region* result);

  // Iteration, for holders of the lock while the map has a region set.
  static RegionIterator BeginRegionLocked();
  static RegionIterator EndRegionLocked();
  // The first region whose end lies above addr.
  static RegionIterator FindRegionIteratorLocked(uintptr_t addr);

  // Totals of bytes ever recorded as added and as removed.
  static int64_t MapSize();
  static int64_t UnmapSize();

  // The hooks, installed by the first Init.
  static void MmapHook(const void* result, const void* start, size_t size, int prot, int flags,
                       int fd, off_t offset);
  static void MunmapHook(const void* ptr, size_t size);
  static void MremapHook(const void* result, const void* old_addr, size_t old_size,
                         size_t new_size, int flags, const void* new_addr);
  static void SbrkHook(const void* result, ptrdiff_t increment);

 private:
  static void RecordRegionAddition(const void* start, size_t size);
  static void RecordRegionRemoval(const void* start, size_t size);
  static void InsertRegionLocked(const Region& region);
  static void DoInsertRegionLocked(const Region& region);
  static void HandleSavedRegionsLocked(void (*insert_func)(const Region& region));
  static const Region* DoFindRegionLocked(uintptr_t addr);
};

#endif  // BASE_MEMORY_REGION_MAP_H_
