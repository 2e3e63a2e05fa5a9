// The heap leak checker's live-object scan: the roots (thread stacks,
// global data, ignored objects, root ranges, disabled allocations), the
// marking loop, and the reading of the process's mappings that disables
// the allocations of known system libraries.
#include <errno.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <unistd.h>

#include <new>
#include <string>

#include "base/heap_checker.h"
#include "base/heap_checker_internal.h"
#include "base/linuxthreads.h"
#include "base/memory_region_map.h"
#include "base/proc_maps_iterator.h"
#include "base/raw_syscalls.h"

using namespace heap_checker_internal;  // NOLINT: the checker's own state

namespace heap_checker_internal {

DisabledRangeMap* disabled_ranges = nullptr;
GlobalRegionCallerRangeMap* global_region_caller_ranges = nullptr;
size_t pointer_source_alignment = 8;

namespace {

typedef HeapLeakChecker::Allocator Allocator;
typedef std::vector<AllocObject, AllocObjectAllocator> LiveObjectsStack;
typedef std::set<uintptr_t, std::less<uintptr_t>, STL_Allocator<uintptr_t, Allocator>>
    StackTopSet;
typedef std::basic_string<char, std::char_traits<char>, STL_Allocator<char, Allocator>>
    HCL_string;
typedef std::map<HCL_string, LiveObjectsStack, std::less<HCL_string>,
                 STL_Allocator<std::pair<const HCL_string, LiveObjectsStack>, Allocator>>
    LibraryLiveObjectsStacks;

const char kUnnamedProcSelfMapEntry[] = "UNNAMED";

enum StackDirection { kStackGrowsUp = 0, kStackGrowsDown = 1, kStackDirectionUnknown = 2 };
enum { kListingNotStarted = 0, kListingCallbackStarted = 1, kListingCallbackDone = 2 };

LiveObjectsStack* live_objects = nullptr;
StackTopSet* stack_tops = nullptr;
LibraryLiveObjectsStacks* library_live_objects = nullptr;
StackDirection stack_direction = kStackDirectionUnknown;
int thread_listing_status = kListingNotStarted;
pid_t self_thread_pid = 0;
const void* self_thread_stack_top = nullptr;

template <typename T>
T* NewLocked() {
  return new (Allocator::Allocate(sizeof(T))) T();
}

// Whether the path names library X: its first occurrence is followed by
// '.' or '-'.
bool IsLibraryNamed(const char* library, const char* name) {
  const char* p = strstr(library, name);
  return p != nullptr && (p[strlen(name)] == '.' || p[strlen(name)] == '-');
}

__attribute__((noinline)) StackDirection GetStackDirection(const uintptr_t* ptr) {
  uintptr_t x;
  asm volatile("" : : "r"(&x) : "memory");
  if (&x < ptr) return kStackGrowsDown;
  if (&x > ptr) return kStackGrowsUp;
  RAW_CHECK(0, "");
  return kStackDirectionUnknown;
}

void RegisterStackLocked(const void* top_ptr) {
  RAW_DCHECK(heap_checker_lock.IsHeld(), "");
  RAW_DCHECK(MemoryRegionMap::LockIsHeld(), "");
  const uintptr_t top = reinterpret_cast<uintptr_t>(top_ptr);
  stack_tops->insert(top);
  if (stack_direction == kStackDirectionUnknown) {
    stack_direction = GetStackDirection(&top);
  }
  MemoryRegionMap::Region region;
  if (MemoryRegionMap::FindAndMarkStackRegion(top, &region)) {
    if (stack_direction == kStackGrowsDown) {
      live_objects->push_back(AllocObject(top_ptr, region.end_addr - top, kStackData));
    } else {
      live_objects->push_back(AllocObject(reinterpret_cast<const void*>(region.start_addr),
                                          top - region.start_addr, kStackData));
    }
    return;
  }
  if (!FLAGS_heap_check_ignore_global_live) return;
  for (auto& [name, ranges] : *library_live_objects) {
    for (auto i = ranges.begin(); i != ranges.end(); ++i) {
      const uintptr_t start = reinterpret_cast<uintptr_t>(i->ptr);
      const uintptr_t end = start + i->size;
      if (!(start <= top && top < end)) continue;
      uintptr_t stack_start = start;
      uintptr_t stack_end = end;
      for (auto r = MemoryRegionMap::BeginRegionLocked(); r != MemoryRegionMap::EndRegionLocked();
           ++r) {
        if (top < r->start_addr && r->start_addr < stack_end) stack_end = r->start_addr;
        if (stack_start < r->end_addr && r->end_addr <= top) stack_start = r->end_addr;
      }
      if (stack_direction == kStackGrowsDown) {
        live_objects->push_back(AllocObject(top_ptr, stack_end - top, kStackData));
      } else {
        live_objects->push_back(AllocObject(reinterpret_cast<const void*>(stack_start),
                                            top - stack_start, kStackData));
      }
      ranges.erase(i);
      if (stack_start != start) {
        ranges.push_back(
            AllocObject(reinterpret_cast<const void*>(start), stack_start - start, kMappedData));
      }
      if (stack_end != end) {
        ranges.push_back(
            AllocObject(reinterpret_cast<const void*>(stack_end), end - stack_end, kMappedData));
      }
      return;
    }
  }
  RAW_LOG(ERROR, "Memory region for stack at %p not found. Will likely report false leak positives.",
          top_ptr);
}

// One machine word at p, which may be unaligned.
inline uintptr_t ReadWord(const char* p) {
  uintptr_t w;
  memcpy(&w, p, sizeof(w));
  return w;
}

// Stacks and global data hold bytes an address checker would call out of
// bounds; the scan reads them all the same.
__attribute__((no_sanitize("address", "hwaddress"))) void IgnoreLiveObjectsLocked() {
  const size_t alignment = pointer_source_alignment;
  while (!live_objects->empty()) {
    const AllocObject entry = live_objects->back();
    live_objects->pop_back();
    const char* object = static_cast<const char*>(entry.ptr);
    size_t size = entry.size;
    if (entry.place == kHeapRoot) heap_profile->MarkAsLive(object);
    const size_t remainder = reinterpret_cast<uintptr_t>(object) % alignment;
    if (remainder != 0) {
      const size_t advance = alignment - remainder;
      if (size < advance) continue;
      object += advance;
      size -= advance;
    }
    for (size_t offset = 0; offset + sizeof(uintptr_t) <= size; offset += alignment) {
      const uintptr_t w = ReadWord(object + offset);
      if (w > max_heap_address || w < min_heap_address) continue;
      const void* start;
      size_t object_size;
      if (heap_profile->FindInsideAlloc(reinterpret_cast<const void*>(w), max_heap_object_size,
                                        &start, &object_size) &&
          heap_profile->MarkAsLive(start)) {
        live_objects->push_back(AllocObject(start, object_size, kHeapReached));
      }
    }
  }
}

void PushIgnoredHeapObject(const void* ptr, const HeapProfileTable::AllocInfo& info, void*) {
  if (info.ignored) live_objects->push_back(AllocObject(ptr, info.object_size, kHeapRoot));
}

void PushDisabledCodeObject(const void* ptr, const HeapProfileTable::AllocInfo& info, void*) {
  bool candidate = false;
  for (int i = 0; i < info.stack_depth && !candidate; i++) {
    if (disabled_ranges == nullptr) continue;
    const uintptr_t addr = reinterpret_cast<uintptr_t>(info.call_stack[i]);
    auto iter = disabled_ranges->upper_bound(addr);
    if (iter == disabled_ranges->end()) continue;
    RAW_DCHECK(iter->first > addr, "");
    if (iter->second.start_address < addr && i < iter->second.max_depth) candidate = true;
  }
  if (!candidate) return;
  const uintptr_t start_address = reinterpret_cast<uintptr_t>(ptr);
  auto iter = stack_tops->lower_bound(start_address);
  if (iter != stack_tops->end()) {
    RAW_DCHECK(*iter >= start_address, "");
    if (*iter < start_address + info.object_size) return;  // holds a thread stack
  }
  live_objects->push_back(AllocObject(ptr, info.object_size, kHeapRoot));
}

void IgnoreNonThreadLiveObjectsLocked() {
  RAW_DCHECK(heap_checker_lock.IsHeld(), "");
  RAW_DCHECK(MemoryRegionMap::LockIsHeld(), "");
  RegisterStackLocked(self_thread_stack_top);
  IgnoreLiveObjectsLocked();

  if (ignored_objects != nullptr) {
    for (const AllocObject& o : *ignored_objects) {
      live_objects->push_back(o);
      if (o.place == kHeapRoot) {
        size_t object_size;
        if (!heap_profile->FindAlloc(o.ptr, &object_size) || object_size != o.size) {
          RAW_LOG(FATAL, "Object at %p of %zu bytes from an IgnoreObject() has disappeared",
                  o.ptr, o.size);
        }
      }
    }
    IgnoreLiveObjectsLocked();
  }

  heap_profile->IterateAllocs(&PushIgnoredHeapObject, nullptr);
  IgnoreLiveObjectsLocked();

  heap_profile->IterateAllocs(&PushDisabledCodeObject, nullptr);
  IgnoreLiveObjectsLocked();

  if (FLAGS_heap_check_ignore_global_live) {
    bool have_null_region_callers = false;
    for (auto& [name, ranges] : *library_live_objects) {
      RAW_CHECK(live_objects->empty(), "");
      RAW_DCHECK(MemoryRegionMap::LockIsHeld(), "");
      for (const AllocObject& range : ranges) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(range.ptr);
        const uintptr_t end = start + range.size;
        uintptr_t cur = start;
        for (auto region = MemoryRegionMap::FindRegionIteratorLocked(start);
             region != MemoryRegionMap::EndRegionLocked() && region->start_addr < end; ++region) {
          bool keep = false;
          if (!region->is_stack && global_region_caller_ranges != nullptr) {
            if (region->caller() == 0) {
              have_null_region_callers = true;
            } else {
              auto iter = global_region_caller_ranges->upper_bound(region->caller());
              if (iter != global_region_caller_ranges->end()) {
                RAW_DCHECK(iter->first > region->caller(), "");
                keep = iter->second < region->caller();
              }
            }
          }
          if (keep) continue;
          if (region->start_addr > cur) {
            live_objects->push_back(AllocObject(reinterpret_cast<const void*>(cur),
                                                region->start_addr - cur, kGlobalData));
          }
          cur = region->end_addr < end ? region->end_addr : end;
        }
        if (end > cur) {
          live_objects->push_back(
              AllocObject(reinterpret_cast<const void*>(cur), end - cur, kGlobalData));
        }
      }
      IgnoreLiveObjectsLocked();
    }
    if (have_null_region_callers) {
      RAW_LOG(ERROR, "Have memory regions w/o callers: might report false leaks");
    }
    Allocator::DeleteAndNull(&library_live_objects);
  }
}

typedef std::vector<uintptr_t, STL_Allocator<uintptr_t, Allocator>> RegisterWords;

// The register block of a stopped thread, 27 words, appended to *regs; the
// stack pointer word, or null when the block cannot be read.
const void* FindThreadRegisters(pid_t tid, RegisterWords* regs) {
  struct user_regs_struct block;
  static_assert(sizeof(block) == 27 * sizeof(uintptr_t), "x86-64 user register block");
  if (sys_ptrace(PTRACE_GETREGS, tid, nullptr, &block) != 0) return nullptr;
  const uintptr_t* words = reinterpret_cast<const uintptr_t*>(&block);
  regs->insert(regs->end(), words, words + 27);
  return reinterpret_cast<const void*>(block.rsp);
}

// Runs while every thread is stopped: the other threads' stacks and
// registers, then every other root. Returns the number of threads whose
// stack was not registered.
int IgnoreLiveThreadsLocked(void*, int num_threads, int* thread_pids, va_list) {
  RAW_DCHECK(heap_checker_lock.IsHeld(), "");
  thread_listing_status = kListingCallbackStarted;
  if (FLAGS_heap_check_ignore_global_live) {
    UseProcMapsLocked(HeapLeakChecker::kCollectWritableMappings);
  }
  RegisterWords* thread_registers = NewLocked<RegisterWords>();
  int failures = 0;
  for (int i = 0; i < num_threads; ++i) {
    if (thread_pids[i] == self_thread_pid) continue;
    const void* sp = FindThreadRegisters(thread_pids[i], thread_registers);
    if (sp != nullptr) {
      RegisterStackLocked(sp);
    } else {
      ++failures;
    }
  }
  IgnoreLiveObjectsLocked();
  if (!thread_registers->empty()) {
    live_objects->push_back(AllocObject(thread_registers->data(),
                                        sizeof(uintptr_t) * thread_registers->size(),
                                        kRegisterData));
    IgnoreLiveObjectsLocked();
  }
  IgnoreNonThreadLiveObjectsLocked();
  ResumeAllProcessThreads(num_threads, thread_pids);
  thread_listing_status = kListingCallbackDone;
  Allocator::DeleteAndNull(&thread_registers);
  return failures;
}

// A listing callback that only counts the threads.
int IsOneThread(void*, int num_threads, int* thread_pids, va_list) {
  if (num_threads != 1) {
    RAW_LOG(WARNING,
            "Have threads: Won't CPU-profile the bulk of leak checking work happening in "
            "IgnoreLiveThreadsLocked!");
  }
  ResumeAllProcessThreads(num_threads, thread_pids);
  return num_threads;
}

// The thread callback run directly on the checking thread, the only one.
int IgnoreLiveThreadsHere(int* self_pid, ...) {
  va_list ap;
  va_start(ap, self_pid);
  const int r = IgnoreLiveThreadsLocked(nullptr, 1, self_pid, ap);
  va_end(ap);
  return r;
}

}  // namespace

void DisableChecksFromToLocked(const void* start_address, const void* end_address,
                               int max_depth) {
  RAW_DCHECK(heap_checker_lock.IsHeld(), "");
  RAW_DCHECK(start_address < end_address, "");
  if (disabled_ranges == nullptr) disabled_ranges = NewLocked<DisabledRangeMap>();
  HeapLeakChecker::RangeValue value;
  value.start_address = reinterpret_cast<uintptr_t>(start_address);
  value.max_depth = max_depth;
  auto res = disabled_ranges->insert({reinterpret_cast<uintptr_t>(end_address), value});
  if (!res.second) {
    const HeapLeakChecker::RangeValue& old = res.first->second;
    if (old.start_address != value.start_address || old.max_depth != value.max_depth) {
      RAW_LOG(FATAL,
              "Two DisableChecksToHereFrom calls conflict: (%p, %p, %d) vs. (%p, %p, %d)",
              reinterpret_cast<const void*>(old.start_address), end_address, old.max_depth,
              start_address, end_address, max_depth);
    }
  }
}

void DisableLibraryAllocsLocked(const char* library, uintptr_t start_address,
                                uintptr_t end_address) {
  RAW_DCHECK(heap_checker_lock.IsHeld(), "");
  int depth = 0;
  if (IsLibraryNamed(library, "/libpthread") || IsLibraryNamed(library, "/libdl") ||
      IsLibraryNamed(library, "/libcrypto") || IsLibraryNamed(library, "/libjvm") ||
      IsLibraryNamed(library, "/libjvmstatagent") || IsLibraryNamed(library, "/libzip")) {
    depth = 1;
  } else if (IsLibraryNamed(library, "/ld")) {
    depth = 2;
  }
  if (depth == 0) return;
  DisableChecksFromToLocked(reinterpret_cast<const void*>(start_address),
                            reinterpret_cast<const void*>(end_address), depth);
  if (IsLibraryNamed(library, "/libpthread") || IsLibraryNamed(library, "/libdl") ||
      IsLibraryNamed(library, "/ld")) {
    if (global_region_caller_ranges == nullptr) {
      global_region_caller_ranges = NewLocked<GlobalRegionCallerRangeMap>();
    }
    global_region_caller_ranges->insert({end_address, start_address});
  }
}

ProcMapsStatus UseProcMapsLocked(HeapLeakChecker::ProcMapsTask task) {
  ProcMapsIterator::Buffer buffer;
  ProcMapsIterator it(0, &buffer);
  if (!it.Valid()) {
    const int errsv = errno;
    RAW_LOG(ERROR,
            "Could not open /proc/self/maps: errno=%d. Libraries will not be handled correctly.",
            errsv);
    return PROC_MAPS_UNREADABLE;
  }
  unsigned long long start, end, offset;
  long long inode;
  char* permissions;
  char* filename;
  bool saw_shared_lib = false;
  bool saw_nonzero_inode = false;
  bool saw_shared_lib_with_nonzero_inode = false;
  while (it.Next(&start, &end, &permissions, &offset, &inode, &filename)) {
    if (start >= end) {
      if (inode != 0) {
        RAW_LOG(ERROR,
                "Errors reading /proc/self/maps. Some global memory regions will not be "
                "handled correctly.");
      }
      continue;
    }
    if (inode != 0) saw_nonzero_inode = true;
    if ((strstr(filename, "lib") != nullptr && strstr(filename, ".so") != nullptr) ||
        strstr(filename, ".dll") != nullptr || strstr(filename, ".dylib") != nullptr ||
        strstr(filename, ".bundle") != nullptr) {
      saw_shared_lib = true;
      if (inode != 0) saw_shared_lib_with_nonzero_inode = true;
    }
    switch (task) {
      case HeapLeakChecker::kDisableLibraryCode:
        if (inode != 0 && strncmp(permissions, "r-xp", 4) == 0) {
          DisableLibraryAllocsLocked(filename, static_cast<uintptr_t>(start),
                                     static_cast<uintptr_t>(end));
        }
        break;
      case HeapLeakChecker::kCollectWritableMappings:
        if (strchr(permissions, 'w') != nullptr) {
          const char* name = filename[0] != '\0' ? filename : kUnnamedProcSelfMapEntry;
          (*library_live_objects)[HCL_string(name)].push_back(
              AllocObject(reinterpret_cast<const void*>(start), end - start, kMappedData));
        }
        break;
    }
  }
  if (saw_nonzero_inode) saw_shared_lib = saw_shared_lib_with_nonzero_inode;
  if (!saw_shared_lib) {
    RAW_LOG(ERROR,
            "No shared libs detected. Will likely report false leak positives for statically "
            "linked executables.");
    return PROC_MAPS_NO_SHARED_LIBS;
  }
  return PROC_MAPS_USED;
}

void FreeRangeMapsLocked() {
  if (disabled_ranges != nullptr) Allocator::DeleteAndNull(&disabled_ranges);
  if (global_region_caller_ranges != nullptr) {
    Allocator::DeleteAndNull(&global_region_caller_ranges);
  }
}

void IgnoreAllLiveObjectsLocked(const void* self_stack_top, bool run_in_this_thread) {
  RAW_DCHECK(heap_checker_lock.IsHeld(), "");
  RAW_CHECK(live_objects == nullptr, "");
  live_objects = NewLocked<LiveObjectsStack>();
  stack_tops = NewLocked<StackTopSet>();
  const size_t old_max_heap_object_size = max_heap_object_size;
  if (FLAGS_heap_check_max_pointer_offset != -1) {
    const size_t cap = static_cast<size_t>(FLAGS_heap_check_max_pointer_offset);
    if (cap < max_heap_object_size) max_heap_object_size = cap;
  }
  if (FLAGS_heap_check_ignore_global_live) library_live_objects = NewLocked<LibraryLiveObjectsStacks>();
  thread_listing_status = kListingNotStarted;
  // The checking thread's own id: its stack is registered from
  // self_stack_top, whichever thread it is.
  self_thread_pid = sys_gettid();
  self_thread_stack_top = self_stack_top;
  bool need_to_ignore_non_thread_objects = true;
  if (FLAGS_heap_check_ignore_thread_live) {
    int r;
    if (run_in_this_thread && ListAllProcessThreads(nullptr, &IsOneThread) == 1) {
      r = IgnoreLiveThreadsHere(&self_thread_pid);
    } else {
      r = ListAllProcessThreads(nullptr, &IgnoreLiveThreadsLocked);
    }
    need_to_ignore_non_thread_objects = r < 0;
    if (r > 0) {
      RAW_LOG(ERROR, "Thread stacks not found for %d threads. Will likely report false leak positives.", r);
    } else if (r < 0) {
      RAW_LOG(WARNING, "Thread finding failed with %d errno=%d", r, errno);
      if (thread_listing_status == kListingCallbackDone) {
        RAW_LOG(INFO, "Thread finding callback finished ok; hopefully everything is fine");
        need_to_ignore_non_thread_objects = false;
      } else if (thread_listing_status == kListingCallbackStarted) {
        RAW_LOG(FATAL, "Thread finding callback was interrupted or crashed; can't fix this");
      } else {
        RAW_LOG(ERROR, "Could not find thread stacks. Will likely report false leak positives.");
      }
    }
  } else {
    RAW_LOG(WARNING,
            "Not looking for thread stacks; objects reachable only from there will be "
            "reported as leaks");
  }
  if (need_to_ignore_non_thread_objects) {
    if (FLAGS_heap_check_ignore_global_live) UseProcMapsLocked(HeapLeakChecker::kCollectWritableMappings);
    IgnoreNonThreadLiveObjectsLocked();
  }
  if (library_live_objects != nullptr) Allocator::DeleteAndNull(&library_live_objects);
  Allocator::DeleteAndNull(&live_objects);
  Allocator::DeleteAndNull(&stack_tops);
  max_heap_object_size = old_max_heap_object_size;
}

}  // namespace heap_checker_internal
