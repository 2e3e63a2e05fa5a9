// Activation, modes and lifecycle of the heap leak checker: the global
// state, the allocation hooks, the early start at the first allocation,
// the start-up step and turning off.
#include "base/heap_checker.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <new>
#include <string>

#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/commandlineflags_argv.h"
#include "base/commandlineflags_env.h"
#include "base/debugger.h"
#include "base/dynamic_annotations.h"
#include "base/heap_checker_internal.h"
#include "base/log_files.h"
#include "base/malloc_hook.h"
#include "base/memory_region_map.h"
#include "base/tavrel_initializer.h"
#include "base/current_time.h"
#include "base/time/duration.h"
#include "base/vlog_is_on.h"

DECLARE_bool(silent_init);

DEFINE_string(heap_check, StringFromEnv("HEAPCHECK", ""),
              "The heap leak checking to be done over the whole executable: \"minimal\", "
              "\"normal\", \"strict\", \"draconian\", \"as-is\", and \"local\"  or the empty "
              "string are the supported choices. (See HeapLeakChecker::InternalInitStart for "
              "details.) Should be *early* in the command-line.");
DEFINE_bool(heap_check_report, true, "Obsolete");
DEFINE_bool(heap_check_before_constructors, true,
            "If overall heap check is to start before global constructors or right after "
            "InitTavrel()");
DEFINE_bool(heap_check_after_destructors, false,
            "If overall heap check is to end after global destructors or right after all "
            "REGISTER_HEAPCHECK_CLEANUP's");
DEFINE_bool(heap_check_strict_check, true, "Obsolete");
DEFINE_bool(heap_check_ignore_global_live, true,
            "If overall heap check is to ignore heap objects reachable from the global data");
DEFINE_bool(heap_check_identify_leaks, false,
            "If heap check should generate the addresses of the leaked objects in the memory "
            "leak profiles.  This may be useful in tracking down leaks where only a small "
            "fraction of objects allocated at the same stack trace are leaked.");
DEFINE_bool(heap_check_ignore_thread_live, true,
            "If set to true, objects reachable from thread stacks and registers are not "
            "reported as leaks");
DEFINE_bool(heap_check_test_pointer_alignment, false,
            "Set to true to check if the found leak can be due to use of unaligned pointers");
DEFINE_int32(heap_check_pointer_source_alignment, 8,
             "Alignment at which all pointers in memory are supposed to be located.  Use 1 if "
             "any alignment is ok.");
DEFINE_int64(heap_check_max_pointer_offset, 1024,
             "Largest pointer offset for which we traverse pointers going inside of heap "
             "allocated objects. Set to -1 to use the actual largest heap object size.");
DEFINE_bool(heap_check_run_under_gdb, false,
            "If false, turns off heap-checking library when running under gdb (normally, set "
            "to 'true' only when debugging the heap-checker)");
DEFINE_int32(heap_check_delay_seconds, 0,
             "Number of seconds to delay on-exit heap checking. If you set this flag, you may "
             "also want to set exit_timeout_seconds in order to avoid exit timeouts.\n"
             "NOTE: This flag is to be used only to help diagnose issues where it is suspected "
             "that the heap checker is reporting false leaks that will disappear if the heap "
             "checker delays its checks. Report any such issues to the heap-checker "
             "maintainer(s).");

// Set by the early start (defined beside the static pre/post object, which
// this reference links in).
extern bool heap_leak_checker_bcad_variable;

LowLevelAlloc::Arena* HeapLeakChecker::Allocator::arena_ = nullptr;
int HeapLeakChecker::Allocator::alloc_count_ = 0;

namespace heap_checker_internal {

SpinLock heap_checker_lock(base::LINKER_INITIALIZED);
SpinLock alignment_checker_lock(base::LINKER_INITIALIZED);
bool heap_checker_on = false;
bool constructor_heap_profiling = false;
HeapProfileTable* heap_profile = nullptr;
size_t max_heap_object_size = 0;
uintptr_t min_heap_address = ~uintptr_t{0};
uintptr_t max_heap_address = 0;
char* profile_name_prefix = nullptr;
HeapLeakChecker* main_heap_checker = nullptr;
bool do_main_heap_check = false;
int heap_checker_info_level = 0;
IgnoredObjectsSet* ignored_objects = nullptr;

namespace {

bool internal_init_start_has_run = false;
bool has_called_before_constructors = false;
thread_local int thread_disable_counter = 0;

void NewHook(const void* ptr, size_t size) {
  if (ptr == nullptr) return;
  const int counter = thread_disable_counter;
  void* stack[HeapProfileTable::kMaxStackDepth];
  const int depth = HeapProfileTable::GetCallerStackTrace(0, stack);
  SpinLockHolder l(&heap_checker_lock);
  if (size > max_heap_object_size) max_heap_object_size = size;
  const uintptr_t addr = reinterpret_cast<uintptr_t>(ptr);
  if (addr < min_heap_address) min_heap_address = addr;
  if (addr + size > max_heap_address) max_heap_address = addr + size;
  if (heap_checker_on) {
    heap_profile->RecordAlloc(ptr, size, depth, stack);
    if (counter > 0) heap_profile->MarkAsIgnored(ptr);
  }
}

void DeleteHook(const void* ptr) {
  if (ptr == nullptr) return;
  SpinLockHolder l(&heap_checker_lock);
  if (heap_checker_on) heap_profile->RecordFree(ptr);
}

// The command line as the kernel keeps it, read without allocating.
struct CommandLine {
  char buf[8192];
  int n;  // bytes read; below 5: absent
};

void ReadCommandLine(CommandLine* cl) {
  cl->n = 0;
  const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/proc/self/cmdline", O_RDONLY));
  if (fd < 0) return;
  while (cl->n < static_cast<int>(sizeof(cl->buf))) {
    const long r = syscall(SYS_read, fd, cl->buf + cl->n, sizeof(cl->buf) - static_cast<size_t>(cl->n));
    if (r <= 0) break;
    cl->n += static_cast<int>(r);
  }
  syscall(SYS_close, fd);
  cl->buf[sizeof(cl->buf) - 1] = '\0';
  if (cl->n < 5) cl->n = 0;
}

// Where the name of the last leading flag argument called name ends (at
// its '=' or terminating NUL), or null. Leading flag arguments are those
// before the first argument that does not begin with '-'.
const char* LeadingFlagEnd(const CommandLine& cl, const char* name) {
  const char* result = nullptr;
  const size_t name_len = strlen(name);
  for (int i = 0; i <= cl.n - 5; ++i) {
    if (cl.buf[i] != '\0') continue;
    if (cl.buf[i + 1] != '-') break;
    int pos = i + 2;
    if (cl.buf[pos] == '-') ++pos;
    const int after = pos + static_cast<int>(name_len);
    if (after >= cl.n || strncmp(cl.buf + pos, name, name_len) != 0) continue;
    if (cl.buf[after] == '=' || cl.buf[after] == '\0') result = cl.buf + after;
  }
  return result;
}

// The flag's value: after '=', or the next argument (null when that would
// begin past the bytes read).
const char* LeadingFlagValue(const CommandLine& cl, const char* name) {
  const char* end = LeadingFlagEnd(cl, name);
  if (end == nullptr) return nullptr;
  return end + 1 < cl.buf + cl.n ? end + 1 : nullptr;
}

void ApplyEarlyFlags(const CommandLine& cl, bool* heap_check_found, bool* heap_check_empty) {
  // silent_init takes no separate argument: "--silent_init" or "--silent_init=".
  const char* silent = LeadingFlagEnd(cl, "silent_init");
  if (silent != nullptr && (silent[0] == '\0' || silent[1] == '\0')) FLAGS_silent_init = true;

  const char* v = LeadingFlagValue(cl, "v");
  if (v != nullptr) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digit(v[0]) && v[1] == '\0') {
      FLAGS_v = v[0] - '0';
    } else if (digit(v[0]) && digit(v[1]) && v[2] == '\0') {
      FLAGS_v = 10 * (v[0] - '0') + (v[1] - '0');
    } else if (v[0] == '-' && digit(v[1]) && v[2] == '\0') {
      FLAGS_v = -(v[1] - '0');
    }
  }

  *heap_check_found = LeadingFlagEnd(cl, "heap_check") != nullptr;
  const char* heap_check = LeadingFlagValue(cl, "heap_check");
  *heap_check_empty = heap_check == nullptr || heap_check[0] == '\0';
}

}  // namespace

int* ThreadDisableCounter() { return &thread_disable_counter; }

void BeforeConstructorsLocked() {
  RAW_CHECK(!constructor_heap_profiling, "BeforeConstructorsLocked called multiple times");
  RAW_CHECK(MallocHook::AddNewHook(&NewHook), "");
  RAW_CHECK(MallocHook::AddDeleteHook(&DeleteHook), "");
  const bool saved_silent_init = FLAGS_silent_init;
  FLAGS_silent_init = saved_silent_init || HeapLeakChecker_BeSilent();
  if (HeapLeakChecker_BeSilent()) heap_checker_info_level = 1;
  constructor_heap_profiling = true;
  MemoryRegionMap::Init(1);
  RAW_CHECK(HeapLeakChecker::Allocator::arena_ == nullptr, "");
  HeapLeakChecker::Allocator::arena_ = LowLevelAlloc::NewArena(0, LowLevelAlloc::DefaultArena());
  RAW_CHECK(heap_profile == nullptr, "");
  heap_profile = new (HeapLeakChecker::Allocator::Allocate(sizeof(HeapProfileTable)))
      HeapProfileTable(&HeapLeakChecker::Allocator::Allocate, &HeapLeakChecker::Allocator::Free);
  if (VLOG_IS_ON(10)) RAW_LOG(INFO, "Starting tracking the heap");
  heap_checker_on = true;
  FLAGS_silent_init = saved_silent_init;
}

void TurnItselfOffLocked() {
  RAW_DCHECK(heap_checker_lock.IsHeld(), "");
  // Emptied in place: the string's storage does not move, so no allocation.
  FLAGS_heap_check.clear();
  if (constructor_heap_profiling) {
    RAW_CHECK(heap_checker_on, "");
    if (VLOG_IS_ON(heap_checker_info_level)) RAW_LOG(INFO, "Turning heap leak checking off");
    heap_checker_on = false;
    RAW_CHECK(MallocHook::RemoveNewHook(&NewHook), "");
    RAW_CHECK(MallocHook::RemoveDeleteHook(&DeleteHook), "");
    HeapLeakChecker::Allocator::DeleteAndNull(&heap_profile);
    if (ignored_objects != nullptr) HeapLeakChecker::Allocator::DeleteAndNull(&ignored_objects);
    FreeRangeMapsLocked();
    if (!LowLevelAlloc::DeleteArena(HeapLeakChecker::Allocator::arena_) ||
        HeapLeakChecker::Allocator::alloc_count_ != 0) {
      RAW_LOG(FATAL, "Internal heap checker leak of %d objects",
              HeapLeakChecker::Allocator::alloc_count_);
    }
    HeapLeakChecker::Allocator::arena_ = nullptr;
    MemoryRegionMap::Shutdown();
  }
  RAW_CHECK(!heap_checker_on, "");
}

}  // namespace heap_checker_internal

using namespace heap_checker_internal;  // NOLINT: the checker's own state

void* HeapLeakChecker::Allocator::Allocate(size_t n) {
  RAW_CHECK(arena_ && heap_checker_lock.IsHeld(), "");
  void* p = LowLevelAlloc::AllocWithArena(n, arena_);
  if (p != nullptr) alloc_count_ += 1;
  return p;
}

void HeapLeakChecker::Allocator::Free(void* p) {
  RAW_DCHECK(heap_checker_lock.IsHeld(), "");
  if (p != nullptr) alloc_count_ -= 1;
  LowLevelAlloc::Free(p);
}

extern "C" {

__attribute__((weak)) bool HeapLeakChecker_BeSilent() { return false; }
__attribute__((weak)) bool HeapLeakChecker_LikelyNeed() { return false; }

void MallocHook_InitAtFirstAllocation_HeapLeakChecker() { HeapLeakChecker_BeforeConstructors(); }

void HeapLeakChecker_BeforeConstructors() {
  SpinLockHolder l(&heap_checker_lock);
  if (has_called_before_constructors) return;
  has_called_before_constructors = true;
  heap_leak_checker_bcad_variable = true;

  CommandLine cl;
  ReadCommandLine(&cl);
  bool flag_found = false;
  bool flag_empty = true;
  if (cl.n > 0) ApplyEarlyFlags(cl, &flag_found, &flag_empty);

  const char* env = getenv("HEAPCHECK");
  const bool env_set = env != nullptr;
  const bool env_nonempty = env_set && env[0] != '\0';
  bool start;
  if (flag_found) {
    start = !flag_empty || env_nonempty;
  } else if (env_set) {
    start = env_nonempty;
  } else {
    start = HeapLeakChecker_LikelyNeed();
  }
  if (start) BeforeConstructorsLocked();
}

void HeapLeakChecker_AfterDestructors() {
  if (FLAGS_heap_check_after_destructors && HeapLeakChecker::DoMainHeapCheck()) {
    base::SleepFor(base::Milliseconds(500));
  }
  SpinLockHolder l(&heap_checker_lock);
  RAW_CHECK(!do_main_heap_check, "should have done it");
}

}  // extern "C"

void HeapLeakChecker::InternalInitStart() {
  {
    SpinLockHolder l(&heap_checker_lock);
    RAW_CHECK(!internal_init_start_has_run,
              "Heap-check constructor called twice.  Perhaps you both linked in the heap "
              "checker, and also used LD_PRELOAD to load it?");
    internal_init_start_has_run = true;
    if (FLAGS_heap_check.empty()) {
      TurnItselfOffLocked();
      return;
    }
    if (RunningOnValgrind()) {
      RAW_LOG(WARNING, "Can't run under Valgrind; will turn itself off");
      TurnItselfOffLocked();
      return;
    }
  }
  if (!FLAGS_heap_check_run_under_gdb && IsDebuggerAttached()) {
    RAW_LOG(WARNING, "Someone is ptrace()ing us; will turn itself off");
    SpinLockHolder l(&heap_checker_lock);
    TurnItselfOffLocked();
    return;
  }

  RAW_DCHECK(FLAGS_heap_check_pointer_source_alignment > 0, "");
  const std::string& mode = FLAGS_heap_check;
  if (mode == "minimal") {
    FLAGS_heap_check_before_constructors = false;
    FLAGS_heap_check_after_destructors = false;
    FLAGS_heap_check_ignore_thread_live = true;
    FLAGS_heap_check_ignore_global_live = true;
  } else if (mode == "normal") {
    FLAGS_heap_check_before_constructors = true;
    FLAGS_heap_check_after_destructors = false;
    FLAGS_heap_check_ignore_thread_live = true;
    FLAGS_heap_check_ignore_global_live = true;
  } else if (mode == "strict") {
    FLAGS_heap_check_before_constructors = true;
    FLAGS_heap_check_after_destructors = true;
    FLAGS_heap_check_ignore_thread_live = true;
    FLAGS_heap_check_ignore_global_live = true;
  } else if (mode == "draconian") {
    FLAGS_heap_check_before_constructors = true;
    FLAGS_heap_check_after_destructors = true;
    FLAGS_heap_check_ignore_thread_live = false;
    FLAGS_heap_check_ignore_global_live = false;
  } else if (mode == "as-is" || mode == "local") {
    // the four flags stay as they are
  } else {
    RAW_LOG(FATAL, "Unsupported --heap_check flag value: \"%s\"", mode.c_str());
  }

  {
    SpinLockHolder l(&heap_checker_lock);
    if (!constructor_heap_profiling) {
      RAW_LOG(FATAL,
              "Can not start so late. You have to enable heap checking with "
              "--heap_check=<mode> *early* (in the first 4Kb) on the command line or via a "
              "dependency on //base:heapcheck or by defining HEAPCHECK=<mode> in the "
              "environment. The leak checking mode can be changed via FLAGS_heap_check "
              "before InitTavrel() is called.");
    }
    heap_checker_on = true;
    RAW_DCHECK(heap_profile, "");
    if (UseProcMapsLocked(kDisableLibraryCode) != PROC_MAPS_USED) {
      TurnItselfOffLocked();
      return;
    }
  }

  std::string dir;
  std::string test_tmpdir;
  if (getenv("VOSK_TASK_HANDLE") == nullptr && getenv("UNITTEST_ON_VOSK") == nullptr &&
      GetCommandLineOption("test_tmpdir", &test_tmpdir)) {
    dir = test_tmpdir;
  } else if (const char* log_dir = getenv("TAVREL_LOG_DIR")) {
    dir = log_dir;
  } else {
    RAW_CHECK(!GetLoggingDirectories().empty(), "");
    dir = GetLoggingDirectories()[0];
  }
  std::string prefix = dir + "/" + ProgramInvocationShortName();
  char pid_buf[15];
  snprintf(pid_buf, sizeof(pid_buf), ".%d", static_cast<int>(getpid()));
  prefix += pid_buf;
  const size_t prefix_bytes = prefix.size() + 1;
  {
    SpinLockHolder l(&heap_checker_lock);
    RAW_CHECK(profile_name_prefix == nullptr, "");
    profile_name_prefix = static_cast<char*>(Allocator::Allocate(prefix_bytes));
    memcpy(profile_name_prefix, prefix.c_str(), prefix_bytes);
  }

  // The program's own new[] and delete[] must reach the hooks.
  char* test_str = new char[5];
  size_t size;
  {
    SpinLockHolder l(&heap_checker_lock);
    RAW_CHECK(heap_profile->FindAlloc(test_str, &size), "our own new/delete not linked?");
  }
  delete[] test_str;
  {
    SpinLockHolder l(&heap_checker_lock);
    RAW_CHECK(!heap_profile->FindAlloc(test_str, &size), "our own new/delete not linked?");
  }

  if (mode != "local") {
    atexit(&RunHeapCleanupsAndMaybeLeakCheck);
    HeapLeakChecker* main_checker = new HeapLeakChecker();
    SpinLockHolder l(&heap_checker_lock);
    RAW_CHECK(main_heap_checker == nullptr, "Repeated creation of main_heap_checker");
    main_heap_checker = main_checker;
    do_main_heap_check = true;
  }
  {
    SpinLockHolder l(&heap_checker_lock);
    RAW_CHECK(heap_checker_on && constructor_heap_profiling,
              "Leak checking is expected to be fully turned on now");
  }
  SetCommandLineOptionWithMode("max_free_queue_size", "104857600", kSetIfDefault);
}

void HeapLeakChecker::RunHeapCleanupsAndMaybeLeakCheck() {
  TavrelInitializer::RunInitializers("heapcheck_cleanup");
  if (!FLAGS_heap_check_after_destructors) DoMainHeapCheck();
}
