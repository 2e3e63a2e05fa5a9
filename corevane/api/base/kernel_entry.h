// The kernel entry: the one place where the corevane interface code enters
// the kernel for its optional extensions (the optional system calls, the
// scheduling-class and memory-policy calls) and finds the kernel's
// description files (/proc, /sys, /dev). In production nothing is
// installed: calls execute the syscall instruction directly and paths are
// used as they stand.
//
// Tests install a KernelEntry to stand in for a kernel this machine lacks:
// its syscall function receives every call routed here (raw convention:
// the result, or minus the error number), and its root is put in front of
// every kernel file path, so that description files can live under a
// temporary directory. Install it before the code under test first runs
// (the probes cache their answers) and keep it alive while installed.
//
// Thread-safety: the installed pointer is read with acquire order and
// written with release order; the calls themselves are stateless.
#ifndef COREVANE_API_BASE_KERNEL_ENTRY_H_
#define COREVANE_API_BASE_KERNEL_ENTRY_H_

#include <stddef.h>

#include "base/atomicops.h"
#include "base/macros.h"
#include "corevane/api/base/inlined_syscall.h"

namespace corevane {
namespace api {
namespace base {
namespace internal {

struct KernelEntry {
  // Stands in for the syscall instruction; null leaves calls to the kernel.
  long (*syscall)(long number, long a1, long a2, long a3, long a4, long a5,
                  long a6);
  // Put in front of every kernel file path; null or "" for none.
  const char* root;
};

// Installs entry, or the real kernel when entry is null.
void SetKernelEntry(const KernelEntry* entry);

// The installed entry as a word (a KernelEntry*); 0 for the real kernel.
extern AtomicWord kernel_entry_word;

// The installed entry, or null.
inline const KernelEntry* GetKernelEntry() {
  return reinterpret_cast<const KernelEntry*>(
      ::base::subtle::Acquire_Load(&kernel_entry_word));
}

// A system call routed through the entry; arguments the call does not take
// are passed as 0. Never touches errno.
inline long KernelSyscall(long number, long a1 = 0, long a2 = 0, long a3 = 0,
                          long a4 = 0, long a5 = 0, long a6 = 0) {
  const KernelEntry* entry = GetKernelEntry();
  if (PREDICT_FALSE(entry != nullptr && entry->syscall != nullptr)) {
    return entry->syscall(number, a1, a2, a3, a4, a5, a6);
  }
  return InlinedSyscall6(number, a1, a2, a3, a4, a5, a6);
}

// The same for the thread-switching call: the x87/MMX state is emptied
// after the kernel returns.
inline long KernelSyscallFPUSafe(long number, long a1, long a2, long a3,
                                 long a4, long a5, long a6) {
  const KernelEntry* entry = GetKernelEntry();
  if (PREDICT_FALSE(entry != nullptr && entry->syscall != nullptr)) {
    return entry->syscall(number, a1, a2, a3, a4, a5, a6);
  }
  return FPUSafe_InlinedSyscall6(number, a1, a2, a3, a4, a5, a6);
}

// Formats a kernel file path (printf format) into buffer, behind the
// entry's root. Returns the length the whole path has, as snprintf does:
// a result of size or more means the path did not fit.
int FormatKernelPath(char* buffer, size_t size, const char* format, ...)
    ATTRIBUTE_PRINTF(3, 4);

}  // namespace internal
}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_KERNEL_ENTRY_H_
