#include "base/memory_region_map.h"

#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include <new>

#include "base/atomicops.h"
#include "base/low_level_alloc.h"
#include "base/macros.h"
#include "base/malloc_hook.h"
#include "base/raw_logging.h"
#include "base/spinlock.h"
#include "base/vlog_is_on.h"

namespace {

int client_count_ = 0;      // guarded by lock_
Atomic32 max_stack_depth_ = 0;  // written under lock_, read before it; never lowered
MemoryRegionMap::RegionSet* regions_ = nullptr;  // guarded by lock_
LowLevelAlloc::Arena* arena_ = nullptr;          // guarded by lock_
SpinLock lock_(base::LINKER_INITIALIZED);
SpinLock owner_lock_(base::LINKER_INITIALIZED);
int recursion_count_ = 0;   // guarded by owner_lock_
pthread_t lock_owner_tid_;  // guarded by owner_lock_
int64_t map_size_ = 0;      // guarded by lock_
int64_t unmap_size_ = 0;    // guarded by lock_

// Regions recorded while an insertion into the set is under way (the set's
// allocation mapped memory) wait here, guarded by lock_.
bool recursive_insert = false;
MemoryRegionMap::Region saved_regions[20];
int saved_regions_count = 0;

alignas(MemoryRegionMap::RegionSet) char regions_rep[sizeof(MemoryRegionMap::RegionSet)];

// Thread identities are meaningful only once the threads library is up.
bool libpthread_initialized = false;
const bool libpthread_initializer = (libpthread_initialized = true);

bool current_thread_is(pthread_t tid) {
  return !libpthread_initialized || pthread_equal(pthread_self(), tid) != 0;
}

uintptr_t RoundUpToPage(size_t size) {
  const size_t page = static_cast<size_t>(getpagesize());
  return (size + page - 1) / page * page;
}

}  // namespace

void MemoryRegionMap::Region::Create(const void* start, size_t size) {
  start_addr = reinterpret_cast<uintptr_t>(start);
  end_addr = start_addr + size;
  is_stack = false;
  call_stack_depth = 0;
  AssertIsConsistent();
}

void MemoryRegionMap::Region::set_call_stack_depth(int depth) {
  RAW_DCHECK(call_stack_depth == 0, "");
  call_stack_depth = depth;
  AssertIsConsistent();
}

void MemoryRegionMap::Region::set_start_addr(uintptr_t addr) {
  start_addr = addr;
  AssertIsConsistent();
}

void MemoryRegionMap::Region::set_end_addr(uintptr_t addr) {
  end_addr = addr;
  AssertIsConsistent();
}

void MemoryRegionMap::Region::SetRegionSetKey(uintptr_t addr) {
  memset(this, 0xFF, sizeof(*this));
  end_addr = addr;
}

void MemoryRegionMap::Region::AssertIsConsistent() const {
  RAW_DCHECK(start_addr < end_addr, "");
  RAW_DCHECK(call_stack_depth >= 0 && call_stack_depth <= kMaxStackDepth, "");
}

void* MemoryRegionMap::MyAllocator::Allocate(size_t n) {
  return LowLevelAlloc::AllocWithArena(n, arena_);
}

void MemoryRegionMap::MyAllocator::Free(const void* p, size_t) {
  LowLevelAlloc::Free(const_cast<void*>(p));
}

void MemoryRegionMap::Init(int max_stack_depth) {
  if (VLOG_IS_ON(10)) RAW_LOG(INFO, "MemoryRegionMap Init");
  RAW_CHECK(max_stack_depth >= 0, "");
  RAW_CHECK(max_stack_depth <= kMaxStackDepth, "need to increase kMaxStackDepth?");
  Lock();
  client_count_ += 1;
  if (base::subtle::NoBarrier_Load(&max_stack_depth_) < max_stack_depth) {
    base::subtle::NoBarrier_Store(&max_stack_depth_, max_stack_depth);
  }
  if (client_count_ == 1) {
    RAW_CHECK(MallocHook::AddMmapHook(&MmapHook), "");
    RAW_CHECK(MallocHook::AddMremapHook(&MremapHook), "");
    RAW_CHECK(MallocHook::AddSbrkHook(&SbrkHook), "");
    RAW_CHECK(MallocHook::AddMunmapHook(&MunmapHook), "");
    // The arena's first mapping is recorded too: it waits in the buffer.
    recursive_insert = true;
    arena_ = LowLevelAlloc::NewArena(0, LowLevelAlloc::DefaultArena());
    recursive_insert = false;
    HandleSavedRegionsLocked(&InsertRegionLocked);
  }
  Unlock();
}

bool MemoryRegionMap::Shutdown() {
  Lock();
  RAW_CHECK(client_count_ > 0, "");
  client_count_ -= 1;
  bool deleted = true;
  if (client_count_ == 0) {
    RAW_CHECK(MallocHook::RemoveMmapHook(&MmapHook), "");
    RAW_CHECK(MallocHook::RemoveMremapHook(&MremapHook), "");
    RAW_CHECK(MallocHook::RemoveSbrkHook(&SbrkHook), "");
    RAW_CHECK(MallocHook::RemoveMunmapHook(&MunmapHook), "");
    if (regions_ != nullptr) {
      regions_->~RegionSet();
      regions_ = nullptr;
    }
    saved_regions_count = 0;
    if (LowLevelAlloc::DeleteArena(arena_)) {
      arena_ = nullptr;
    } else {
      RAW_LOG(WARNING, "Can't delete LowLevelAlloc arena: it's being used");
      deleted = false;
    }
  }
  Unlock();
  return deleted;
}

void MemoryRegionMap::Lock() {
  owner_lock_.Lock();
  if (recursion_count_ > 0 && current_thread_is(lock_owner_tid_)) {
    RAW_CHECK(lock_.IsHeld(), "Invariants violated");
    recursion_count_++;
    RAW_CHECK(recursion_count_ <= 5, "recursive lock nesting unexpectedly deep");
    owner_lock_.Unlock();
    return;
  }
  owner_lock_.Unlock();
  lock_.Lock();
  owner_lock_.Lock();
  RAW_CHECK(recursion_count_ == 0, "Last Unlock didn't reset recursion_count_");
  if (libpthread_initialized) lock_owner_tid_ = pthread_self();
  recursion_count_ = 1;
  owner_lock_.Unlock();
}

void MemoryRegionMap::Unlock() {
  owner_lock_.Lock();
  RAW_CHECK(recursion_count_ > 0, "unlock when not held");
  RAW_CHECK(lock_.IsHeld(), "unlock when not held, and recursion_count_ is wrong");
  RAW_CHECK(current_thread_is(lock_owner_tid_), "unlock by non-holder");
  recursion_count_--;
  if (recursion_count_ == 0) lock_.Unlock();
  owner_lock_.Unlock();
}

bool MemoryRegionMap::LockIsHeld() {
  owner_lock_.Lock();
  const bool held = lock_.IsHeld() && recursion_count_ > 0 && current_thread_is(lock_owner_tid_);
  owner_lock_.Unlock();
  return held;
}

const MemoryRegionMap::Region* MemoryRegionMap::DoFindRegionLocked(uintptr_t addr) {
  RAW_CHECK(LockIsHeld(), "should be held (by this thread)");
  if (regions_ == nullptr) return nullptr;
  Region key;
  key.SetRegionSetKey(addr);
  RegionSet::iterator i = regions_->upper_bound(key);
  if (i == regions_->end() || i->start_addr > addr) return nullptr;
  return &*i;
}

bool MemoryRegionMap::FindRegion(uintptr_t addr, Region* result) {
  Lock();
  const Region* region = DoFindRegionLocked(addr);
  if (region != nullptr) *result = *region;
  Unlock();
  return region != nullptr;
}

bool MemoryRegionMap::FindAndMarkStackRegion(uintptr_t stack_top, Region* result) {
  Lock();
  const Region* region = DoFindRegionLocked(stack_top);
  if (region != nullptr) {
    // The flag is not part of the key: changing it keeps the set ordered.
    const_cast<Region*>(region)->set_is_stack();
    *result = *region;
  }
  Unlock();
  return region != nullptr;
}

MemoryRegionMap::RegionIterator MemoryRegionMap::BeginRegionLocked() {
  RAW_CHECK(LockIsHeld(), "should be held (by this thread)");
  RAW_CHECK(regions_ != nullptr, "");
  return regions_->begin();
}

MemoryRegionMap::RegionIterator MemoryRegionMap::EndRegionLocked() {
  RAW_CHECK(LockIsHeld(), "should be held (by this thread)");
  RAW_CHECK(regions_ != nullptr, "");
  return regions_->end();
}

MemoryRegionMap::RegionIterator MemoryRegionMap::FindRegionIteratorLocked(uintptr_t addr) {
  RAW_CHECK(LockIsHeld(), "should be held (by this thread)");
  RAW_CHECK(regions_ != nullptr, "");
  Region key;
  key.SetRegionSetKey(addr);
  return regions_->upper_bound(key);
}

int64_t MemoryRegionMap::MapSize() {
  Lock();
  const int64_t size = map_size_;
  Unlock();
  return size;
}

int64_t MemoryRegionMap::UnmapSize() {
  Lock();
  const int64_t size = unmap_size_;
  Unlock();
  return size;
}

void MemoryRegionMap::DoInsertRegionLocked(const Region& region) {
  RegionSet::iterator i = regions_->lower_bound(region);
  if (i != regions_->end() && i->start_addr <= region.start_addr) {
    RAW_DCHECK(region.end_addr <= i->end_addr, "");
    return;  // inside a recorded region: nothing new
  }
  if (i != regions_->end() && region.Overlaps(*i)) {
    RAW_LOG(FATAL, "Wow, overlapping memory regions: [%p,%p) and [%p,%p)",
            reinterpret_cast<void*>(region.start_addr), reinterpret_cast<void*>(region.end_addr),
            reinterpret_cast<void*>(i->start_addr), reinterpret_cast<void*>(i->end_addr));
  }
  Region key;
  key.SetRegionSetKey(region.start_addr);
  i = regions_->lower_bound(key);
  if (i != regions_->end() && region.Overlaps(*i)) {
    RAW_LOG(FATAL, "Wow, overlapping memory regions: [%p,%p) and [%p,%p)",
            reinterpret_cast<void*>(region.start_addr), reinterpret_cast<void*>(region.end_addr),
            reinterpret_cast<void*>(i->start_addr), reinterpret_cast<void*>(i->end_addr));
  }
  region.AssertIsConsistent();
  regions_->insert(region);
}

void MemoryRegionMap::HandleSavedRegionsLocked(void (*insert_func)(const Region& region)) {
  while (saved_regions_count > 0) {
    // A copy: the insertion may save more regions into the same slots.
    const Region region = saved_regions[--saved_regions_count];
    (*insert_func)(region);
  }
}

void MemoryRegionMap::InsertRegionLocked(const Region& region) {
  RAW_CHECK(LockIsHeld(), "should be held (by this thread)");
  if (recursive_insert) {
    RAW_CHECK(saved_regions_count < static_cast<int>(arraysize(saved_regions)), "");
    saved_regions[saved_regions_count++] = region;
    return;
  }
  if (regions_ == nullptr) {
    recursive_insert = true;
    regions_ = new (regions_rep) RegionSet();
    HandleSavedRegionsLocked(&DoInsertRegionLocked);
    recursive_insert = false;
  }
  recursive_insert = true;
  DoInsertRegionLocked(region);
  HandleSavedRegionsLocked(&DoInsertRegionLocked);
  recursive_insert = false;
}

void MemoryRegionMap::RecordRegionAddition(const void* start, size_t size) {
  Region region;
  region.Create(start, size);
  // The stack is taken before the lock: capturing it must not wait.
  const int depth = base::subtle::NoBarrier_Load(&max_stack_depth_);
  if (depth > 0) {
    region.set_call_stack_depth(MallocHook::GetCallerStackTrace(
        const_cast<void**>(region.call_stack), depth, 4));
  }
  Lock();
  map_size_ += static_cast<int64_t>(size);
  InsertRegionLocked(region);
  Unlock();
}

void MemoryRegionMap::RecordRegionRemoval(const void* start, size_t size) {
  Lock();
  const uintptr_t start_addr = reinterpret_cast<uintptr_t>(start);
  const uintptr_t end_addr = start_addr + size;
  if (recursive_insert) {
    int kept = 0;
    for (int i = 0; i < saved_regions_count; ++i) {
      if (saved_regions[i].start_addr == start_addr && saved_regions[i].end_addr == end_addr) {
        continue;
      }
      if (kept != i) saved_regions[kept] = saved_regions[i];
      ++kept;
    }
    saved_regions_count = kept;
  }
  if (regions_ != nullptr) {
    if (!recursive_insert) HandleSavedRegionsLocked(&InsertRegionLocked);
    Region key;
    key.SetRegionSetKey(start_addr);
    RegionSet::iterator i = regions_->lower_bound(key);
    while (i != regions_->end() && i->start_addr < end_addr) {
      Region& r = const_cast<Region&>(*i);  // the key (end) is never changed in place
      if (start_addr <= r.start_addr && r.end_addr <= end_addr) {
        regions_->erase(i++);
      } else if (r.start_addr < start_addr && end_addr < r.end_addr) {
        Region head = r;
        head.set_end_addr(start_addr);
        r.set_start_addr(end_addr);  // the tail keeps its node
        InsertRegionLocked(head);
        // The head went in before the tail: go on after the tail.
        i = regions_->upper_bound(r);
      } else if (start_addr <= r.start_addr && r.start_addr < end_addr &&
                 end_addr < r.end_addr) {
        r.set_start_addr(end_addr);
        ++i;
      } else if (r.start_addr < start_addr && start_addr < r.end_addr &&
                 r.end_addr <= end_addr) {
        Region head = r;
        head.set_end_addr(start_addr);
        regions_->erase(i++);
        InsertRegionLocked(head);
        key.SetRegionSetKey(end_addr);
        i = regions_->lower_bound(key);
      } else {
        ++i;
      }
    }
    unmap_size_ += static_cast<int64_t>(size);
  }
  Unlock();
}

void MemoryRegionMap::MmapHook(const void* result, const void*, size_t size, int, int, int,
                               off_t) {
  if (result != reinterpret_cast<void*>(-1) && size != 0) {
    RecordRegionAddition(result, RoundUpToPage(size));
  }
}

void MemoryRegionMap::MunmapHook(const void* ptr, size_t size) {
  if (size != 0) RecordRegionRemoval(ptr, RoundUpToPage(size));
}

void MemoryRegionMap::MremapHook(const void* result, const void* old_addr, size_t old_size,
                                 size_t new_size, int flags, const void* new_addr) {
  if (result == reinterpret_cast<void*>(-1)) return;
  RecordRegionRemoval(old_addr, RoundUpToPage(old_size));
  if ((flags & 2) != 0) RecordRegionRemoval(new_addr, RoundUpToPage(new_size));
  RecordRegionAddition(result, RoundUpToPage(new_size));
}

void MemoryRegionMap::SbrkHook(const void* result, ptrdiff_t increment) {
  if (result == reinterpret_cast<void*>(-1)) return;
  if (increment > 0) {
    const char* end = static_cast<const char*>(sbrk(0));
    RecordRegionAddition(result, static_cast<size_t>(end - static_cast<const char*>(result)));
  } else if (increment < 0) {
    const char* new_end = static_cast<const char*>(sbrk(0));
    RecordRegionRemoval(new_end, static_cast<size_t>(static_cast<const char*>(result) - new_end));
  }
}
