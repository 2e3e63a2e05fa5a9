// Raw system calls that never touch errno: each executes the x86-64
// `syscall` instruction with the number and arguments in the kernel's
// registers and returns the kernel's result unchanged, non-negative on
// success and minus the error number on failure. For code that must not
// disturb errno or go through the C library (futex waits, lock code).
#ifndef COREVANE_API_BASE_INLINED_SYSCALL_H_
#define COREVANE_API_BASE_INLINED_SYSCALL_H_

namespace corevane {
namespace api {
namespace base {

inline long InlinedSyscall0(long number) {
  long result;
  __asm__ __volatile__("syscall"
                       : "=a"(result)
                       : "a"(number)
                       : "rcx", "r11", "memory");
  return result;
}

inline long InlinedSyscall1(long number, long a1) {
  long result;
  __asm__ __volatile__("syscall"
                       : "=a"(result)
                       : "a"(number), "D"(a1)
                       : "rcx", "r11", "memory");
  return result;
}

inline long InlinedSyscall2(long number, long a1, long a2) {
  long result;
  __asm__ __volatile__("syscall"
                       : "=a"(result)
                       : "a"(number), "D"(a1), "S"(a2)
                       : "rcx", "r11", "memory");
  return result;
}

inline long InlinedSyscall3(long number, long a1, long a2, long a3) {
  long result;
  __asm__ __volatile__("syscall"
                       : "=a"(result)
                       : "a"(number), "D"(a1), "S"(a2), "d"(a3)
                       : "rcx", "r11", "memory");
  return result;
}

inline long InlinedSyscall4(long number, long a1, long a2, long a3, long a4) {
  long result;
  register long r10 __asm__("r10") = a4;
  __asm__ __volatile__("syscall"
                       : "=a"(result)
                       : "a"(number), "D"(a1), "S"(a2), "d"(a3), "r"(r10)
                       : "rcx", "r11", "memory");
  return result;
}

inline long InlinedSyscall5(long number, long a1, long a2, long a3, long a4,
                            long a5) {
  long result;
  register long r10 __asm__("r10") = a4;
  register long r8 __asm__("r8") = a5;
  __asm__ __volatile__("syscall"
                       : "=a"(result)
                       : "a"(number), "D"(a1), "S"(a2), "d"(a3), "r"(r10),
                         "r"(r8)
                       : "rcx", "r11", "memory");
  return result;
}

inline long InlinedSyscall6(long number, long a1, long a2, long a3, long a4,
                            long a5, long a6) {
  long result;
  register long r10 __asm__("r10") = a4;
  register long r8 __asm__("r8") = a5;
  register long r9 __asm__("r9") = a6;
  __asm__ __volatile__("syscall"
                       : "=a"(result)
                       : "a"(number), "D"(a1), "S"(a2), "d"(a3), "r"(r10),
                         "r"(r8), "r"(r9)
                       : "rcx", "r11", "memory");
  return result;
}

// InlinedSyscall6, then EMMS as soon as the kernel returns, so that the
// x87/MMX register state is empty again: for the thread-switching call,
// after which the thread may resume with another thread's FPU state.
inline long FPUSafe_InlinedSyscall6(long number, long a1, long a2, long a3,
                                    long a4, long a5, long a6) {
  long result;
  register long r10 __asm__("r10") = a4;
  register long r8 __asm__("r8") = a5;
  register long r9 __asm__("r9") = a6;
  __asm__ __volatile__("syscall\n\temms"
                       : "=a"(result)
                       : "a"(number), "D"(a1), "S"(a2), "d"(a3), "r"(r10),
                         "r"(r8), "r"(r9)
                       : "rcx", "r11", "memory");
  return result;
}

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_INLINED_SYSCALL_H_
