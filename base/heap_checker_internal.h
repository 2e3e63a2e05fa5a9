// The heap leak checker's process-wide state, shared by its activation,
// interface, scan and report files. Everything here is guarded by
// heap_checker_lock unless noted; the checker's containers take their
// memory from a private low-level arena that calls no allocation hooks.
// Not for use outside the heap checker.
#ifndef BASE_HEAP_CHECKER_INTERNAL_H_
#define BASE_HEAP_CHECKER_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "base/heap_checker.h"
#include "base/heap_profile_table.h"
#include "base/low_level_alloc.h"
#include "base/raw_logging.h"
#include "base/spinlock.h"
#include "base/stl_allocator.h"

class HeapLeakChecker::Allocator {
 public:
  // Needs the arena and heap_checker_lock held.
  static void* Allocate(size_t n);
  static void Free(void* p);
  static void Free(void* p, size_t) { Free(p); }
  template <typename T>
  static void DeleteAndNull(T** p) {
    (*p)->~T();
    Free(*p);
    *p = nullptr;
  }

  static LowLevelAlloc::Arena* arena_;
  static int alloc_count_;  // blocks held from arena_
};

namespace heap_checker_internal {

extern SpinLock heap_checker_lock;
// Held for a whole check or checker creation; serialises checks.
extern SpinLock alignment_checker_lock;

extern bool heap_checker_on;
extern bool constructor_heap_profiling;
extern HeapProfileTable* heap_profile;
extern size_t max_heap_object_size;
extern uintptr_t min_heap_address;
extern uintptr_t max_heap_address;
extern char* profile_name_prefix;
extern HeapLeakChecker* main_heap_checker;
extern bool do_main_heap_check;
extern int heap_checker_info_level;

// Where a range to scan comes from.
enum LivePlacement {
  kHeapRoot = 0,       // a heap object live by itself
  kHeapReached = 1,    // a heap object found through a pointer
  kMappedData = 2,     // a writable mapping, not yet filtered
  kGlobalData = 3,     // global data to scan
  kStackData = 4,      // the used part of a thread stack
  kRegisterData = 5,   // saved registers of other threads
};

struct AllocObject {
  const void* ptr;
  size_t size;
  int place;

  AllocObject(const void* p, size_t s, int pl) : ptr(p), size(s), place(pl) {}
  bool operator<(const AllocObject& x) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    const uintptr_t b = reinterpret_cast<uintptr_t>(x.ptr);
    if (a != b) return a < b;
    if (size != x.size) return size < x.size;
    return place < x.place;
  }
};

typedef STL_Allocator<AllocObject, HeapLeakChecker::Allocator> AllocObjectAllocator;
typedef std::set<AllocObject, std::less<AllocObject>, AllocObjectAllocator> IgnoredObjectsSet;
typedef std::map<uintptr_t, HeapLeakChecker::RangeValue, std::less<uintptr_t>,
                 STL_Allocator<std::pair<const uintptr_t, HeapLeakChecker::RangeValue>,
                               HeapLeakChecker::Allocator>>
    DisabledRangeMap;
typedef std::map<uintptr_t, uintptr_t, std::less<uintptr_t>,
                 STL_Allocator<std::pair<const uintptr_t, uintptr_t>, HeapLeakChecker::Allocator>>
    GlobalRegionCallerRangeMap;

extern IgnoredObjectsSet* ignored_objects;
extern DisabledRangeMap* disabled_ranges;
extern GlobalRegionCallerRangeMap* global_region_caller_ranges;
extern size_t pointer_source_alignment;

// Open Disabler scopes of the calling thread (no lock).
int* ThreadDisableCounter();

enum ProcMapsStatus { PROC_MAPS_USED = 0, PROC_MAPS_UNREADABLE = 1, PROC_MAPS_NO_SHARED_LIBS = 2 };

void TurnItselfOffLocked();
ProcMapsStatus UseProcMapsLocked(HeapLeakChecker::ProcMapsTask task);
void DisableLibraryAllocsLocked(const char* library, uintptr_t start_address,
                                uintptr_t end_address);
void DisableChecksFromToLocked(const void* start_address, const void* end_address,
                               int max_depth);
// The whole scan; the caller holds heap_checker_lock and the region map's.
void IgnoreAllLiveObjectsLocked(const void* self_stack_top, bool run_in_this_thread);

// Frees the scan's maps when checking turns off.
void FreeRangeMapsLocked();

}  // namespace heap_checker_internal

#endif  // BASE_HEAP_CHECKER_INTERNAL_H_
