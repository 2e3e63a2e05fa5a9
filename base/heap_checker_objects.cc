// The heap leak checker's interface: checker objects, ignored objects,
// root ranges, disabled scopes and the small queries.
#include <stdlib.h>
#include <string.h>

#include <new>

#include "base/build_data.h"
#include "base/commandlineflags_access.h"
#include "base/heap_checker.h"
#include "base/heap_checker_internal.h"
#include "base/memory_region_map.h"
#include "base/symbolize.h"

using namespace heap_checker_internal;  // NOLINT: the checker's own state

namespace {

// Names a return address for the leak report.
class DefaultSymbolizer : public ResultCallback3<bool, const void*, char*, int> {
 public:
  bool Run(const void* pc, char* out, int size) override { return Symbolize(pc, out, size); }
  bool IsRepeatable() const override { return true; }
};

// The object containing ptr, found under heap_checker_lock.
bool FindHeapObjectLocked(const void* ptr, const void** start, size_t* size) {
  return heap_profile->FindInsideAlloc(ptr, max_heap_object_size, start, size);
}

IgnoredObjectsSet* IgnoredObjectsLocked() {
  if (ignored_objects == nullptr) {
    ignored_objects = new (HeapLeakChecker::Allocator::Allocate(sizeof(IgnoredObjectsSet)))
        IgnoredObjectsSet;
  }
  return ignored_objects;
}

}  // namespace

HeapLeakChecker::HeapLeakChecker(const char* name) : lock_(base::scheduling::kSchedKernelOnly) {
  RAW_CHECK(strcmp(name, "_main_") != 0, "_main_ is reserved");
  Create(name, true);
}

HeapLeakChecker::HeapLeakChecker() { Create("_main_", !FLAGS_heap_check_before_constructors); }

void HeapLeakChecker::Create(const char* name, bool make_start_snapshot) {
  SpinLockHolder l(&lock_);
  static DefaultSymbolizer* const default_symbolizer = new DefaultSymbolizer;
  name_ = nullptr;
  baseline_snapshot_ = nullptr;
  checked_ = false;
  leaked_bytes_ = 0;
  leaked_objects_ = 0;
  symbolizer_ = default_symbolizer;

  const size_t n = strlen(name) + 1;
  char* n_copy = new char[n];
  DoIgnoreObject(n_copy);  // before any other lock: the hooks take heap_checker_lock
  {
    SpinLockHolder al(&alignment_checker_lock);
    SpinLockHolder hl(&heap_checker_lock);
    MemoryRegionMap::Lock();
    if (heap_checker_on && profile_name_prefix != nullptr) {
      RAW_DCHECK(strchr(name, '/') == nullptr, "must be a simple name");
      memcpy(n_copy, name, n);
      name_ = n_copy;
      if (make_start_snapshot) baseline_snapshot_ = heap_profile->TakeSnapshot();
    } else {
      RAW_LOG(WARNING, "Heap checker is not active, hence checker \"%s\" will do nothing!",
              name);
      RAW_LOG(WARNING,
              "To activate depend on //base:heapcheck or specify --heap_check=<mode> on the "
              "command line or define HEAPCHECK=<mode> in the environment.");
    }
    MemoryRegionMap::Unlock();
  }
  if (name_ == nullptr) {
    UnIgnoreObject(n_copy);
    delete[] n_copy;
  }
}

HeapLeakChecker::~HeapLeakChecker() {
  if (name_ == nullptr) return;
  if (!checked_) RAW_LOG(FATAL, "*NoLeaks method must be called on any created HeapLeakChecker");
  if (baseline_snapshot_ != nullptr) {
    SpinLockHolder l(&heap_checker_lock);
    heap_profile->ReleaseSnapshot(static_cast<HeapProfileTable::Snapshot*>(baseline_snapshot_));
    baseline_snapshot_ = nullptr;
  }
  UnIgnoreObject(name_);
  delete[] name_;
  name_ = nullptr;
}

bool HeapLeakChecker::IsActive() {
  SpinLockHolder l(&heap_checker_lock);
  return heap_checker_on;
}

void HeapLeakChecker::DoIgnoreObject(const void* ptr) {
  SpinLockHolder l(&heap_checker_lock);
  if (!heap_checker_on) return;
  const void* start;
  size_t size;
  if (!FindHeapObjectLocked(ptr, &start, &size)) {
    RAW_LOG(ERROR, "No live heap object at %p to ignore", ptr);
    return;
  }
  if (!IgnoredObjectsLocked()->insert(AllocObject(start, size, kHeapRoot)).second) {
    RAW_LOG(WARNING, "Object at %p has already been added", start);
  }
}

void HeapLeakChecker::UnIgnoreObject(const void* ptr) {
  // Fatal errors are raised after the lock is released: the failure path
  // may allocate, and the allocation hooks take the lock.
  enum { kDone, kNoObject, kNotIgnored } outcome = kDone;
  const void* start = nullptr;
  {
    SpinLockHolder l(&heap_checker_lock);
    if (!heap_checker_on) return;
    size_t size;
    if (!FindHeapObjectLocked(ptr, &start, &size)) {
      outcome = kNoObject;
    } else if (ignored_objects == nullptr ||
               ignored_objects->erase(AllocObject(start, size, kHeapRoot)) == 0) {
      outcome = kNotIgnored;
    }
  }
  if (outcome == kNoObject) RAW_LOG(FATAL, "No live heap object at %p to un-ignore", ptr);
  if (outcome == kNotIgnored) RAW_LOG(FATAL, "Object at %p has not been ignored", start);
}

void HeapLeakChecker::RegisterRoot(const void* ptr, size_t size) {
  SpinLockHolder l(&heap_checker_lock);
  if (!heap_checker_on) return;
  if (!IgnoredObjectsLocked()->insert(AllocObject(ptr, size, kGlobalData)).second) {
    RAW_LOG(WARNING, "Root range at %p has already been added", ptr);
  }
}

void HeapLeakChecker::UnRegisterRoot(const void* ptr, size_t size) {
  bool erased;
  {
    SpinLockHolder l(&heap_checker_lock);
    if (!heap_checker_on) return;
    erased = ignored_objects != nullptr &&
             ignored_objects->erase(AllocObject(ptr, size, kGlobalData)) != 0;
  }
  if (!erased) RAW_LOG(FATAL, "Root range at %p has not been registered", ptr);
}

bool HeapLeakChecker::IsExplicitlyDisabled() {
  const char* env = getenv("HEAPCHECK");
  if (env != nullptr && env[0] == '\0') return true;
  if (!FLAGS_heap_check.empty()) return false;
  return !GetCommandLineFlagInfoOrDie("heap_check").is_default;
}

bool HeapLeakChecker::IsRunningOnSwigCode() {
  const char* target = BuildData::TargetName();
  const size_t n = strlen(target);
  return n >= 3 && strcmp(target + n - 3, ".so") == 0;
}

const void* HeapLeakChecker::GetAllocCaller(void* ptr) {
  HeapProfileTable::AllocInfo info;
  bool found;
  {
    SpinLockHolder l(&heap_checker_lock);
    found = heap_profile != nullptr && heap_profile->FindAllocDetails(ptr, &info);
  }
  if (!found) {
    RAW_LOG(FATAL, "Check %s failed: %s", "heap_profile->FindAllocDetails(ptr, &info)", "");
  }
  RAW_CHECK(info.stack_depth >= 1, "");
  return info.call_stack[0];
}

HeapLeakChecker::Disabler::Disabler() : counter_(ThreadDisableCounter()) { ++*counter_; }

HeapLeakChecker::Disabler::~Disabler() {
  RAW_CHECK(counter_ == ThreadDisableCounter(),
            "Destroying Disabler in different thread than where it was constructed");
  RAW_CHECK(*counter_ > 0, "");
  --*counter_;
}
