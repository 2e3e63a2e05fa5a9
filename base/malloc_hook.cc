#include "base/malloc_hook.h"

#include <errno.h>
#include <stdarg.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/macros.h"
#include "base/once.h"
#include "base/raw_logging.h"
#include "base/stacktrace.h"
#include "base/vlog_is_on.h"

// Every entry point a hooked allocation or mapping passes through lies in
// this code section, so that the caller-stack search can recognise the
// allocator's own frames by address.
#define ATTRIBUTE_SECTION_MALLOC_HOOK __attribute__((section("malloc_hook"), noinline))

// The bounds the linker gives the section of our entry points, and those of
// the section a separately linked malloc implementation keeps its
// allocation functions in (none here: the weak references stay null).
extern "C" char __start_malloc_hook[];
extern "C" char __stop_malloc_hook[];
extern "C" char __start_tavrel_malloc[] __attribute__((weak));
extern "C" char __stop_tavrel_malloc[] __attribute__((weak));

namespace {

void InitialNewHook(const void* ptr, size_t size);
void InitialPreMMapHook(const void* start, size_t size, int protection, int flags, int fd,
                        off_t offset);
void InitialPreSbrkHook(ptrdiff_t increment);

}  // namespace

namespace base {
namespace internal {

// The three start hooks are in their lists from load time on: constant
// data, no constructor.
HookList<MallocHook_NewHook> new_hooks_ = {1, {reinterpret_cast<AtomicWord>(&InitialNewHook)}};
HookList<MallocHook_DeleteHook> delete_hooks_;
HookList<MallocHook_PreMmapHook> premmap_hooks_ = {
    1, {reinterpret_cast<AtomicWord>(&InitialPreMMapHook)}};
HookList<MallocHook_MmapReplacement> mmap_replacement_;
HookList<MallocHook_MmapHook> mmap_hooks_;
HookList<MallocHook_MunmapReplacement> munmap_replacement_;
HookList<MallocHook_MunmapHook> munmap_hooks_;
HookList<MallocHook_MremapHook> mremap_hooks_;
HookList<MallocHook_PreSbrkHook> presbrk_hooks_ = {
    1, {reinterpret_cast<AtomicWord>(&InitialPreSbrkHook)}};
HookList<MallocHook_SbrkHook> sbrk_hooks_;

}  // namespace internal
}  // namespace base

using base::internal::kHookListCapacity;

extern "C" __attribute__((weak)) void MallocHook_InitAtFirstAllocation_HeapLeakChecker() {}

namespace {

TavrelOnceType once = TAVREL_ONCE_INIT;

// The first observed event: the start hooks leave for good and the heap
// diagnostics get their first-allocation call.
void RemoveInitialHooksAndCallInitializers() {
  RAW_CHECK(MallocHook::RemoveNewHook(&InitialNewHook), "");
  RAW_CHECK(MallocHook::RemovePreMmapHook(&InitialPreMMapHook), "");
  RAW_CHECK(MallocHook::RemovePreSbrkHook(&InitialPreSbrkHook), "");
  MallocHook_InitAtFirstAllocation_HeapLeakChecker();
}

// Each start hook finishes the start-up and then passes its event on to
// the hooks its list now holds.
void InitialNewHook(const void* ptr, size_t size) {
  TavrelOnceInit(&once, &RemoveInitialHooksAndCallInitializers);
  MallocHook::InvokeNewHook(ptr, size);
}

void InitialPreMMapHook(const void* start, size_t size, int protection, int flags, int fd,
                        off_t offset) {
  TavrelOnceInit(&once, &RemoveInitialHooksAndCallInitializers);
  MallocHook::InvokePreMmapHook(start, size, protection, flags, fd, offset);
}

void InitialPreSbrkHook(ptrdiff_t increment) {
  TavrelOnceInit(&once, &RemoveInitialHooksAndCallInitializers);
  if (increment != 0) MallocHook::InvokePreSbrkHook(increment);
}

}  // namespace

// The C entry points. Add and Remove log at verbose level 10.
#define QUARROW_HOOK_ENTRY(add_name, remove_name, list, type)                   \
  extern "C" int MallocHook_##add_name(type hook) {                             \
    if (VLOG_IS_ON(10)) RAW_LOG(INFO, #add_name "(%p)", reinterpret_cast<void*>(hook)); \
    return base::internal::list.Add(hook);                                      \
  }                                                                             \
  extern "C" int MallocHook_##remove_name(type hook) {                          \
    if (VLOG_IS_ON(10)) {                                                       \
      RAW_LOG(INFO, #remove_name "(%p)", reinterpret_cast<void*>(hook));        \
    }                                                                           \
    return base::internal::list.Remove(hook);                                   \
  }

QUARROW_HOOK_ENTRY(AddNewHook, RemoveNewHook, new_hooks_, MallocHook_NewHook)
QUARROW_HOOK_ENTRY(AddDeleteHook, RemoveDeleteHook, delete_hooks_, MallocHook_DeleteHook)
QUARROW_HOOK_ENTRY(AddPreMmapHook, RemovePreMmapHook, premmap_hooks_, MallocHook_PreMmapHook)
QUARROW_HOOK_ENTRY(AddMmapHook, RemoveMmapHook, mmap_hooks_, MallocHook_MmapHook)
QUARROW_HOOK_ENTRY(AddMunmapHook, RemoveMunmapHook, munmap_hooks_, MallocHook_MunmapHook)
QUARROW_HOOK_ENTRY(AddMremapHook, RemoveMremapHook, mremap_hooks_, MallocHook_MremapHook)
QUARROW_HOOK_ENTRY(AddPreSbrkHook, RemovePreSbrkHook, presbrk_hooks_, MallocHook_PreSbrkHook)
QUARROW_HOOK_ENTRY(AddSbrkHook, RemoveSbrkHook, sbrk_hooks_, MallocHook_SbrkHook)

#undef QUARROW_HOOK_ENTRY

extern "C" int MallocHook_SetMmapReplacement(MallocHook_MmapReplacement hook) {
  if (VLOG_IS_ON(10)) RAW_LOG(INFO, "SetMmapReplacement(%p)", reinterpret_cast<void*>(hook));
  using base::internal::mmap_replacement_;
  RAW_CHECK(mmap_replacement_.empty(), "Only one MMapReplacement is allowed.");
  return mmap_replacement_.Add(hook);
}

extern "C" int MallocHook_RemoveMmapReplacement(MallocHook_MmapReplacement hook) {
  if (VLOG_IS_ON(10)) RAW_LOG(INFO, "RemoveMmapReplacement(%p)", reinterpret_cast<void*>(hook));
  return base::internal::mmap_replacement_.Remove(hook);
}

extern "C" int MallocHook_SetMunmapReplacement(MallocHook_MunmapReplacement hook) {
  if (VLOG_IS_ON(10)) RAW_LOG(INFO, "SetMunmapReplacement(%p)", reinterpret_cast<void*>(hook));
  using base::internal::munmap_replacement_;
  RAW_CHECK(munmap_replacement_.empty(), "Only one MunmapReplacement is allowed.");
  return munmap_replacement_.Add(hook);
}

extern "C" int MallocHook_RemoveMunmapReplacement(MallocHook_MunmapReplacement hook) {
  if (VLOG_IS_ON(10)) {
    RAW_LOG(INFO, "RemoveMunmapReplacement(%p)", reinterpret_cast<void*>(hook));
  }
  return base::internal::munmap_replacement_.Remove(hook);
}

// The slow invokers: a copy of the list on the stack, then each hook in
// slot order.
void MallocHook::InvokeNewHookSlow(const void* ptr, size_t size) {
  NewHook hooks[kHookListCapacity];
  const int n = base::internal::new_hooks_.Traverse(hooks, kHookListCapacity);
  for (int i = 0; i < n; ++i) hooks[i](ptr, size);
}

void MallocHook::InvokeDeleteHookSlow(const void* ptr) {
  DeleteHook hooks[kHookListCapacity];
  const int n = base::internal::delete_hooks_.Traverse(hooks, kHookListCapacity);
  for (int i = 0; i < n; ++i) hooks[i](ptr);
}

void MallocHook::InvokePreMmapHookSlow(const void* start, size_t size, int protection,
                                       int flags, int fd, off_t offset) {
  PreMmapHook hooks[kHookListCapacity];
  const int n = base::internal::premmap_hooks_.Traverse(hooks, kHookListCapacity);
  for (int i = 0; i < n; ++i) hooks[i](start, size, protection, flags, fd, offset);
}

bool MallocHook::InvokeMmapReplacementSlow(const void* start, size_t size, int protection,
                                           int flags, int fd, off_t offset, void** result) {
  MmapReplacement hooks[kHookListCapacity];
  const int n = base::internal::mmap_replacement_.Traverse(hooks, kHookListCapacity);
  return n > 0 && hooks[0](start, size, protection, flags, fd, offset, result) != 0;
}

void MallocHook::InvokeMmapHookSlow(const void* result, const void* start, size_t size,
                                    int protection, int flags, int fd, off_t offset) {
  MmapHook hooks[kHookListCapacity];
  const int n = base::internal::mmap_hooks_.Traverse(hooks, kHookListCapacity);
  for (int i = 0; i < n; ++i) hooks[i](result, start, size, protection, flags, fd, offset);
}

bool MallocHook::InvokeMunmapReplacementSlow(const void* ptr, size_t size, int* result) {
  MunmapReplacement hooks[kHookListCapacity];
  const int n = base::internal::munmap_replacement_.Traverse(hooks, kHookListCapacity);
  return n > 0 && hooks[0](ptr, size, result) != 0;
}

void MallocHook::InvokeMunmapHookSlow(const void* ptr, size_t size) {
  MunmapHook hooks[kHookListCapacity];
  const int n = base::internal::munmap_hooks_.Traverse(hooks, kHookListCapacity);
  for (int i = 0; i < n; ++i) hooks[i](ptr, size);
}

void MallocHook::InvokeMremapHookSlow(const void* result, const void* old_addr,
                                      size_t old_size, size_t new_size, int flags,
                                      const void* new_addr) {
  MremapHook hooks[kHookListCapacity];
  const int n = base::internal::mremap_hooks_.Traverse(hooks, kHookListCapacity);
  for (int i = 0; i < n; ++i) hooks[i](result, old_addr, old_size, new_size, flags, new_addr);
}

void MallocHook::InvokePreSbrkHookSlow(ptrdiff_t increment) {
  PreSbrkHook hooks[kHookListCapacity];
  const int n = base::internal::presbrk_hooks_.Traverse(hooks, kHookListCapacity);
  for (int i = 0; i < n; ++i) hooks[i](increment);
}

void MallocHook::InvokeSbrkHookSlow(const void* result, ptrdiff_t increment) {
  SbrkHook hooks[kHookListCapacity];
  const int n = base::internal::sbrk_hooks_.Traverse(hooks, kHookListCapacity);
  for (int i = 0; i < n; ++i) hooks[i](result, increment);
}

namespace {

TavrelOnceType in_hook_caller_once = TAVREL_ONCE_INIT;

void InitializeInHookCaller() {
  if (+__start_tavrel_malloc == +__stop_tavrel_malloc) {
    RAW_LOG(ERROR, "tavrel_malloc section is missing, thus InHookCaller is broken!");
  }
  if (+__start_malloc_hook == +__stop_malloc_hook) {
    RAW_LOG(ERROR, "malloc_hook section is missing, thus InHookCaller is broken!");
  }
}

bool InSection(const void* address, const char* start, const char* stop) {
  const char* a = static_cast<const char*>(address);
  return start <= a && a < stop;
}

// A return address inside one of the allocator sections.
bool InHookCaller(const void* caller) {
  return InSection(caller, __start_malloc_hook, __stop_malloc_hook) ||
         InSection(caller, __start_tavrel_malloc, __stop_tavrel_malloc);
}

}  // namespace

extern "C" ATTRIBUTE_NOINLINE int MallocHook_GetCallerStackTrace(void** result, int max_depth,
                                                                 int /*skip_count*/) {
  TavrelOnceInit(&in_hook_caller_once, &InitializeInHookCaller);
  const int kStackSize = 42;
  void* stack[kStackSize];
  const int depth = GetStackTrace(stack, kStackSize, 1);
  if (depth == 0) return 0;
  for (int i = 0; i < depth; ++i) {
    if (!InHookCaller(stack[i])) continue;
    if (VLOG_IS_ON(10)) {
      RAW_LOG(INFO, "Found hooked allocator at %d: %p <- %p", i, stack[i],
              i + 1 < depth ? stack[i + 1] : nullptr);
    }
    ++i;  // the allocator's caller
    int copied = depth - i < max_depth ? depth - i : max_depth;
    for (int j = 0; j < copied; ++j) result[j] = stack[i + j];
    if (copied < max_depth && copied + i == kStackSize) {
      // The frames beyond the buffer: this frame and the 42 seen.
      copied += GetStackTrace(result + copied, max_depth - copied, kStackSize + 1);
    }
    return copied;
  }
  RAW_LOG(WARNING, "Hooked allocator frame not found, returning empty trace");
  return 0;
}

namespace {

// The raw system calls: a result in the range of negated error numbers
// sets errno and becomes -1.
long CheckedSyscallResult(long result) {
  if (static_cast<unsigned long>(result) >= static_cast<unsigned long>(-4095)) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return result;
}

void* RawMmap(void* start, size_t size, int protection, int flags, int fd, off_t offset) {
  long result;
  register long r10 asm("r10") = flags;
  register long r8 asm("r8") = fd;
  register long r9 asm("r9") = offset;
  asm volatile("syscall"
               : "=a"(result)
               : "0"(SYS_mmap), "D"(start), "S"(size), "d"(static_cast<long>(protection)),
                 "r"(r10), "r"(r8), "r"(r9)
               : "rcx", "r11", "memory");
  return reinterpret_cast<void*>(CheckedSyscallResult(result));
}

int RawMunmap(void* start, size_t size) {
  long result;
  asm volatile("syscall"
               : "=a"(result)
               : "0"(SYS_munmap), "D"(start), "S"(size)
               : "rcx", "r11", "memory");
  return static_cast<int>(CheckedSyscallResult(result));
}

void* sys_mremap(void* old_addr, size_t old_size, size_t new_size, int flags, void* new_addr) {
  long result;
  register long r10 asm("r10") = flags;
  register void* r8 asm("r8") = new_addr;
  asm volatile("syscall"
               : "=a"(result)
               : "0"(SYS_mremap), "D"(old_addr), "S"(old_size), "d"(new_size), "r"(r10),
                 "r"(r8)
               : "rcx", "r11", "memory");
  return reinterpret_cast<void*>(CheckedSyscallResult(result));
}

}  // namespace

void* MallocHook::UnhookedMMap(void* start, size_t size, int protection, int flags, int fd,
                               off_t offset) {
  void* result;
  if (!InvokeMmapReplacement(start, size, protection, flags, fd, offset, &result)) {
    result = RawMmap(start, size, protection, flags, fd, offset);
  }
  return result;
}

int MallocHook::UnhookedMUnmap(void* start, size_t size) {
  int result;
  if (!InvokeMunmapReplacement(start, size, &result)) result = RawMunmap(start, size);
  return result;
}

// The library's own mmap family. They bind inside this library only (the
// symbols are hidden), so the process that loads it keeps the C library's.

extern "C" ATTRIBUTE_SECTION_MALLOC_HOOK void* mmap64(void* start, size_t size, int protection,
                                                      int flags, int fd, off64_t offset) __THROW {
  MallocHook::InvokePreMmapHook(start, size, protection, flags, fd, offset);
  void* result;
  if (!MallocHook::InvokeMmapReplacement(start, size, protection, flags, fd, offset,
                                         &result)) {
    result = RawMmap(start, size, protection, flags, fd, offset);
  }
  MallocHook::InvokeMmapHook(result, start, size, protection, flags, fd, offset);
  return result;
}

extern "C" ATTRIBUTE_SECTION_MALLOC_HOOK void* mmap(void* start, size_t size, int protection,
                                                    int flags, int fd, off_t offset) __THROW {
  MallocHook::InvokePreMmapHook(start, size, protection, flags, fd, offset);
  void* result;
  if (!MallocHook::InvokeMmapReplacement(start, size, protection, flags, fd, offset,
                                         &result)) {
    result = RawMmap(start, size, protection, flags, fd, offset);
  }
  MallocHook::InvokeMmapHook(result, start, size, protection, flags, fd, offset);
  return result;
}

extern "C" ATTRIBUTE_SECTION_MALLOC_HOOK int munmap(void* start, size_t size) __THROW {
  // The hooks see the range while it is still mapped.
  MallocHook::InvokeMunmapHook(start, size);
  int result;
  if (!MallocHook::InvokeMunmapReplacement(start, size, &result)) {
    result = RawMunmap(start, size);
  }
  return result;
}

extern "C" ATTRIBUTE_SECTION_MALLOC_HOOK void* mremap(void* old_addr, size_t old_size,
                                                      size_t new_size, int flags, ...) __THROW {
  va_list ap;
  va_start(ap, flags);
  void* new_address = va_arg(ap, void*);
  va_end(ap);
  void* result = sys_mremap(old_addr, old_size, new_size, flags, new_address);
  MallocHook::InvokeMremapHook(result, old_addr, old_size, new_size, flags, new_address);
  return result;
}

extern "C" void* __sbrk(intptr_t increment);

extern "C" ATTRIBUTE_SECTION_MALLOC_HOOK void* sbrk(intptr_t increment) __THROW {
  if (increment != 0) MallocHook::InvokePreSbrkHook(increment);
  void* result = __sbrk(increment);
  if (increment != 0) MallocHook::InvokeSbrkHook(result, increment);
  return result;
}
