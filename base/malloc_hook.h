// Allocation and mapping hooks: diagnostic components (the memory region
// map, the heap profile and the leak checker) register functions that run
// on every block allocation and free of the hooked allocators, and around
// every mmap, munmap, mremap and sbrk made through this library.
//
//   void OnMmap(const void* result, const void* start, size_t size, int prot,
//               int flags, int fd, off_t offset) { ... }
//   MallocHook::AddMmapHook(&OnMmap);
//   ...
//   MallocHook::RemoveMmapHook(&OnMmap);
//
// Each event kind has one list of at most seven hooks. Adding and removing
// take one spin lock; running the hooks takes none and allocates nothing,
// so hooks run in any context the event happens in. A hook removed while
// another thread runs the list may still be called once: hook functions
// must stay callable after their removal.
//
// The library's own definitions of mmap, mmap64, munmap, mremap and sbrk
// run the hooks; they bind inside this library only. UnhookedMMap and
// UnhookedMUnmap are for code that must not be seen (the signal-safe
// low-level arenas).
#ifndef BASE_MALLOC_HOOK_H_
#define BASE_MALLOC_HOOK_H_

#include <stddef.h>
#include <sys/types.h>

#include "base/hook_list.h"

extern "C" {

typedef void (*MallocHook_NewHook)(const void* ptr, size_t size);
typedef void (*MallocHook_DeleteHook)(const void* ptr);
typedef void (*MallocHook_PreMmapHook)(const void* start, size_t size, int protection,
                                       int flags, int fd, off_t offset);
// Nonzero when it handled the call; *result is then the mapping.
typedef int (*MallocHook_MmapReplacement)(const void* start, size_t size, int protection,
                                          int flags, int fd, off_t offset, void** result);
typedef void (*MallocHook_MmapHook)(const void* result, const void* start, size_t size,
                                    int protection, int flags, int fd, off_t offset);
// Nonzero when it handled the call; *result is then munmap's result.
typedef int (*MallocHook_MunmapReplacement)(const void* ptr, size_t size, int* result);
typedef void (*MallocHook_MunmapHook)(const void* ptr, size_t size);
typedef void (*MallocHook_MremapHook)(const void* result, const void* old_addr,
                                      size_t old_size, size_t new_size, int flags,
                                      const void* new_addr);
typedef void (*MallocHook_PreSbrkHook)(ptrdiff_t increment);
typedef void (*MallocHook_SbrkHook)(const void* result, ptrdiff_t increment);

// Each returns 1 on success, 0 for a null hook, a full list or (Remove) a
// hook not present. Setting a replacement while one is set is fatal.
int MallocHook_AddNewHook(MallocHook_NewHook hook);
int MallocHook_RemoveNewHook(MallocHook_NewHook hook);
int MallocHook_AddDeleteHook(MallocHook_DeleteHook hook);
int MallocHook_RemoveDeleteHook(MallocHook_DeleteHook hook);
int MallocHook_AddPreMmapHook(MallocHook_PreMmapHook hook);
int MallocHook_RemovePreMmapHook(MallocHook_PreMmapHook hook);
int MallocHook_SetMmapReplacement(MallocHook_MmapReplacement hook);
int MallocHook_RemoveMmapReplacement(MallocHook_MmapReplacement hook);
int MallocHook_AddMmapHook(MallocHook_MmapHook hook);
int MallocHook_RemoveMmapHook(MallocHook_MmapHook hook);
int MallocHook_SetMunmapReplacement(MallocHook_MunmapReplacement hook);
int MallocHook_RemoveMunmapReplacement(MallocHook_MunmapReplacement hook);
int MallocHook_AddMunmapHook(MallocHook_MunmapHook hook);
int MallocHook_RemoveMunmapHook(MallocHook_MunmapHook hook);
int MallocHook_AddMremapHook(MallocHook_MremapHook hook);
int MallocHook_RemoveMremapHook(MallocHook_MremapHook hook);
int MallocHook_AddPreSbrkHook(MallocHook_PreSbrkHook hook);
int MallocHook_RemovePreSbrkHook(MallocHook_PreSbrkHook hook);
int MallocHook_AddSbrkHook(MallocHook_SbrkHook hook);
int MallocHook_RemoveSbrkHook(MallocHook_SbrkHook hook);

// The stack of the code that called the hooked allocator or mapping call,
// for a hook to record: up to max_depth return addresses above the
// allocator's own frames, which are found by their code section
// (skip_count is not used). 0 outside any allocator frame.
int MallocHook_GetCallerStackTrace(void** result, int max_depth, int skip_count);

// Runs once, at the first event the hooks observe; the heap leak checker
// provides it, and this library's own definition does nothing.
void MallocHook_InitAtFirstAllocation_HeapLeakChecker();

}  // extern "C"

namespace base {
namespace internal {

extern HookList<MallocHook_NewHook> new_hooks_;
extern HookList<MallocHook_DeleteHook> delete_hooks_;
extern HookList<MallocHook_PreMmapHook> premmap_hooks_;
extern HookList<MallocHook_MmapReplacement> mmap_replacement_;
extern HookList<MallocHook_MmapHook> mmap_hooks_;
extern HookList<MallocHook_MunmapReplacement> munmap_replacement_;
extern HookList<MallocHook_MunmapHook> munmap_hooks_;
extern HookList<MallocHook_MremapHook> mremap_hooks_;
extern HookList<MallocHook_PreSbrkHook> presbrk_hooks_;
extern HookList<MallocHook_SbrkHook> sbrk_hooks_;

}  // namespace internal
}  // namespace base

class MallocHook {
 public:
  typedef MallocHook_NewHook NewHook;
  typedef MallocHook_DeleteHook DeleteHook;
  typedef MallocHook_PreMmapHook PreMmapHook;
  typedef MallocHook_MmapReplacement MmapReplacement;
  typedef MallocHook_MmapHook MmapHook;
  typedef MallocHook_MunmapReplacement MunmapReplacement;
  typedef MallocHook_MunmapHook MunmapHook;
  typedef MallocHook_MremapHook MremapHook;
  typedef MallocHook_PreSbrkHook PreSbrkHook;
  typedef MallocHook_SbrkHook SbrkHook;

  static bool AddNewHook(NewHook hook) { return MallocHook_AddNewHook(hook); }
  static bool RemoveNewHook(NewHook hook) { return MallocHook_RemoveNewHook(hook); }
  static bool AddDeleteHook(DeleteHook hook) { return MallocHook_AddDeleteHook(hook); }
  static bool RemoveDeleteHook(DeleteHook hook) { return MallocHook_RemoveDeleteHook(hook); }
  static bool AddPreMmapHook(PreMmapHook hook) { return MallocHook_AddPreMmapHook(hook); }
  static bool RemovePreMmapHook(PreMmapHook hook) { return MallocHook_RemovePreMmapHook(hook); }
  static bool SetMmapReplacement(MmapReplacement hook) {
    return MallocHook_SetMmapReplacement(hook);
  }
  static bool RemoveMmapReplacement(MmapReplacement hook) {
    return MallocHook_RemoveMmapReplacement(hook);
  }
  static bool AddMmapHook(MmapHook hook) { return MallocHook_AddMmapHook(hook); }
  static bool RemoveMmapHook(MmapHook hook) { return MallocHook_RemoveMmapHook(hook); }
  static bool SetMunmapReplacement(MunmapReplacement hook) {
    return MallocHook_SetMunmapReplacement(hook);
  }
  static bool RemoveMunmapReplacement(MunmapReplacement hook) {
    return MallocHook_RemoveMunmapReplacement(hook);
  }
  static bool AddMunmapHook(MunmapHook hook) { return MallocHook_AddMunmapHook(hook); }
  static bool RemoveMunmapHook(MunmapHook hook) { return MallocHook_RemoveMunmapHook(hook); }
  static bool AddMremapHook(MremapHook hook) { return MallocHook_AddMremapHook(hook); }
  static bool RemoveMremapHook(MremapHook hook) { return MallocHook_RemoveMremapHook(hook); }
  static bool AddPreSbrkHook(PreSbrkHook hook) { return MallocHook_AddPreSbrkHook(hook); }
  static bool RemovePreSbrkHook(PreSbrkHook hook) { return MallocHook_RemovePreSbrkHook(hook); }
  static bool AddSbrkHook(SbrkHook hook) { return MallocHook_AddSbrkHook(hook); }
  static bool RemoveSbrkHook(SbrkHook hook) { return MallocHook_RemoveSbrkHook(hook); }

  static int GetCallerStackTrace(void** result, int max_depth, int skip_count) {
    return MallocHook_GetCallerStackTrace(result, max_depth, skip_count);
  }

  // The invokers of the hooked code: one test of the list inline, the
  // hooks out of line.
  static void InvokeNewHook(const void* ptr, size_t size) {
    if (!base::internal::new_hooks_.empty()) InvokeNewHookSlow(ptr, size);
  }
  static void InvokeDeleteHook(const void* ptr) {
    if (!base::internal::delete_hooks_.empty()) InvokeDeleteHookSlow(ptr);
  }
  static void InvokePreMmapHook(const void* start, size_t size, int protection, int flags,
                                int fd, off_t offset) {
    if (!base::internal::premmap_hooks_.empty()) {
      InvokePreMmapHookSlow(start, size, protection, flags, fd, offset);
    }
  }
  // True when a replacement handled the call; *result is then the mapping.
  static bool InvokeMmapReplacement(const void* start, size_t size, int protection, int flags,
                                    int fd, off_t offset, void** result) {
    return !base::internal::mmap_replacement_.empty() &&
           InvokeMmapReplacementSlow(start, size, protection, flags, fd, offset, result);
  }
  static void InvokeMmapHook(const void* result, const void* start, size_t size,
                             int protection, int flags, int fd, off_t offset) {
    if (!base::internal::mmap_hooks_.empty()) {
      InvokeMmapHookSlow(result, start, size, protection, flags, fd, offset);
    }
  }
  static bool InvokeMunmapReplacement(const void* ptr, size_t size, int* result) {
    return !base::internal::munmap_replacement_.empty() &&
           InvokeMunmapReplacementSlow(ptr, size, result);
  }
  static void InvokeMunmapHook(const void* ptr, size_t size) {
    if (!base::internal::munmap_hooks_.empty()) InvokeMunmapHookSlow(ptr, size);
  }
  static void InvokeMremapHook(const void* result, const void* old_addr, size_t old_size,
                               size_t new_size, int flags, const void* new_addr) {
    if (!base::internal::mremap_hooks_.empty()) {
      InvokeMremapHookSlow(result, old_addr, old_size, new_size, flags, new_addr);
    }
  }
  static void InvokePreSbrkHook(ptrdiff_t increment) {
    if (!base::internal::presbrk_hooks_.empty()) {
      InvokePreSbrkHookSlow(increment);
    }
  }
  static void InvokeSbrkHook(const void* result, ptrdiff_t increment) {
    if (!base::internal::sbrk_hooks_.empty()) {
      InvokeSbrkHookSlow(result, increment);
    }
  }

  static void InvokeNewHookSlow(const void* ptr, size_t size);
  static void InvokeDeleteHookSlow(const void* ptr);
  static void InvokePreMmapHookSlow(const void* start, size_t size, int protection, int flags,
                                    int fd, off_t offset);
  static bool InvokeMmapReplacementSlow(const void* start, size_t size, int protection,
                                        int flags, int fd, off_t offset, void** result);
  static void InvokeMmapHookSlow(const void* result, const void* start, size_t size,
                                 int protection, int flags, int fd, off_t offset);
  static bool InvokeMunmapReplacementSlow(const void* ptr, size_t size, int* result);
  static void InvokeMunmapHookSlow(const void* ptr, size_t size);
  static void InvokeMremapHookSlow(const void* result, const void* old_addr, size_t old_size,
                                   size_t new_size, int flags, const void* new_addr);
  static void InvokePreSbrkHookSlow(ptrdiff_t increment);
  static void InvokeSbrkHookSlow(const void* result, ptrdiff_t increment);

  // mmap and munmap without any hook (the replacements still apply): the
  // mapping or MAP_FAILED, 0 or -1, with errno set on failure.
  static void* UnhookedMMap(void* start, size_t size, int protection, int flags, int fd,
                            off_t offset);
  static int UnhookedMUnmap(void* start, size_t size);
};

#endif  // BASE_MALLOC_HOOK_H_
