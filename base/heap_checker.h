// HeapLeakChecker: finds heap objects the program can no longer reach.
// When heap checking is wanted (the heap_check flag early on the command
// line, or HEAPCHECK in the environment), every allocation and free passes
// through two allocation hooks into a heap profile table; a check marks
// everything reachable from the roots (global data, thread stacks and
// registers, ignored objects, root ranges, disabled allocations) and
// reports what is left.
//
//   HeapLeakChecker checker("load_config");   // baseline: the heap now
//   LoadConfig();
//   if (!checker.DoNoLeaks()) ...             // leaks since the baseline
//
//   static Table* table = HeapLeakChecker::IgnoreObject(new Table);
//   { HeapLeakChecker::Disabler disabler; cache = new Cache; }
//
// The main checker, "_main_", checks the whole program at exit and ends it
// with status 1 on leaks. Every operation does nothing while checking is
// off. Thread-safe; one process-wide lock serialises the hooks and checks,
// so nothing may allocate while holding it.
#ifndef BASE_HEAP_CHECKER_H_
#define BASE_HEAP_CHECKER_H_

#include <stddef.h>
#include <stdint.h>

#include "base/callback.h"
#include "base/commandlineflags_declare.h"
#include "base/spinlock.h"

DECLARE_string(heap_check);
DECLARE_bool(heap_check_before_constructors);
DECLARE_bool(heap_check_after_destructors);
DECLARE_bool(heap_check_ignore_global_live);
DECLARE_bool(heap_check_identify_leaks);
DECLARE_bool(heap_check_ignore_thread_live);
DECLARE_bool(heap_check_test_pointer_alignment);
DECLARE_int32(heap_check_pointer_source_alignment);
DECLARE_int64(heap_check_max_pointer_offset);
DECLARE_bool(heap_check_run_under_gdb);
DECLARE_int32(heap_check_delay_seconds);

class HeapLeakChecker {
 public:
  // While one is alive on a thread, that thread's allocations are never
  // leaks (nor is what they point to). Destroy it on the same thread.
  class Disabler {
   public:
    Disabler();
    ~Disabler();
    Disabler(const Disabler&) = delete;
    Disabler& operator=(const Disabler&) = delete;

   private:
    int* counter_;
  };

  // The checker's private allocator (see heap_checker_internal.h).
  class Allocator;

  // A code range whose allocations are roots, keyed by its end.
  struct RangeValue {
    uintptr_t start_address;
    int max_depth;
  };

  enum ProcMapsTask { kCollectWritableMappings = 0, kDisableLibraryCode = 1 };

  // A named checker with a baseline of the heap now. The name is simple
  // (no '/') and not "_main_".
  explicit HeapLeakChecker(const char* name);
  // The main checker; start-up makes it.
  HeapLeakChecker();
  // An active checker must have been checked.
  ~HeapLeakChecker();
  HeapLeakChecker(const HeapLeakChecker&) = delete;
  HeapLeakChecker& operator=(const HeapLeakChecker&) = delete;

  // One check: true when nothing leaked since the baseline (or no check
  // could be done), false after reporting the leaks.
  bool DoNoLeaks();
  // The last check's leaks; fatal before any check.
  int64_t BytesLeaked() const;
  int64_t ObjectsLeaked() const;

  static bool IsActive();
  // The main checker, or null ("local" mode, or checking off).
  static HeapLeakChecker* GlobalChecker();
  static bool NoGlobalLeaks();
  static void CancelGlobalCheck();
  // The whole-program check: false when it was not pending; ends the
  // process with status 1 on leaks.
  static bool DoMainHeapCheck();

  // The heap object containing ptr, and all it reaches, is never a leak.
  template <typename T>
  static T* IgnoreObject(T* ptr) {
    DoIgnoreObject(static_cast<const void*>(ptr));
    return ptr;
  }
  static void DoIgnoreObject(const void* ptr);
  static void UnIgnoreObject(const void* ptr);
  // [ptr, ptr + size) is scanned as global data at every check.
  static void RegisterRoot(const void* ptr, size_t size);
  static void UnRegisterRoot(const void* ptr, size_t size);

  static bool IsExplicitlyDisabled();
  static bool IsRunningOnSwigCode();
  // The innermost recorded return address of the object starting at ptr.
  static const void* GetAllocCaller(void* ptr);

  // The start-up step; called once by InitTavrel.
  static void InternalInitStart();
  // The exit handler that InternalInitStart registers.
  static void RunHeapCleanupsAndMaybeLeakCheck();

 private:
  void Create(const char* name, bool make_start_snapshot);
  char* MakeProfileNameLocked();

  mutable SpinLock lock_;
  char* name_;                 // guarded by lock_; null when inactive
  void* baseline_snapshot_;    // guarded by lock_; a heap-profile snapshot
  bool checked_;               // guarded by lock_
  int64_t leaked_bytes_;       // guarded by lock_
  int64_t leaked_objects_;     // guarded by lock_
  ResultCallback3<bool, const void*, char*, int>* symbolizer_;  // process-wide, never freed
};

extern "C" {
// The early start, run at the first allocation event the hooks observe.
void HeapLeakChecker_BeforeConstructors();
// The late end, run by the last static pre/post object's destructor.
void HeapLeakChecker_AfterDestructors();
// Weak hooks, false unless the program defines them.
bool HeapLeakChecker_BeSilent();
bool HeapLeakChecker_LikelyNeed();
}

// Built by a static initialiser (an allocation the hooks can observe); its
// destructor, among the static destructors, ends heap checking.
class HeapLeakCheckerGlobalPrePost {
 public:
  HeapLeakCheckerGlobalPrePost();
  ~HeapLeakCheckerGlobalPrePost();

 private:
  static int count_;
};

#endif  // BASE_HEAP_CHECKER_H_
