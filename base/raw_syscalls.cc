#include "base/raw_syscalls.h"

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const unsigned long kSaRestorer = 0x04000000;

long SetErrno(long r) {
  if (static_cast<unsigned long>(r) >= static_cast<unsigned long>(-4095)) {
    errno = static_cast<int>(-r);
    return -1;
  }
  return r;
}

long L(const void* p) { return reinterpret_cast<long>(p); }

}  // namespace

// The return path of every handler installed through sys_sigaction.
extern "C" void quarrow_raw_restore_rt();
asm(".text\n"
    ".align 16\n"
    ".type quarrow_raw_restore_rt,@function\n"
    "quarrow_raw_restore_rt:\n"
    "  movq $15, %rax\n"
    "  syscall\n"
    ".size quarrow_raw_restore_rt,.-quarrow_raw_restore_rt\n");

long raw_syscall(long n, long a1, long a2, long a3, long a4, long a5, long a6) {
  long ret;
  register long r10 asm("r10") = a4;
  register long r8 asm("r8") = a5;
  register long r9 asm("r9") = a6;
  asm volatile("syscall"
               : "=a"(ret)
               : "0"(n), "D"(a1), "S"(a2), "d"(a3), "r"(r10), "r"(r8), "r"(r9)
               : "rcx", "r11", "memory");
  return ret;
}

long SysCalls::Result(long r) {
  if (static_cast<unsigned long>(r) >= static_cast<unsigned long>(-4095)) {
    err = static_cast<int>(-r);
    return -1;
  }
  return r;
}

ssize_t SysCalls::read(int fd, void* buf, size_t count) {
  return Result(raw_syscall(SYS_read, fd, L(buf), static_cast<long>(count)));
}
ssize_t SysCalls::write(int fd, const void* buf, size_t count) {
  return Result(raw_syscall(SYS_write, fd, L(buf), static_cast<long>(count)));
}
int SysCalls::open(const char* path, int flags, int mode) {
  return static_cast<int>(Result(raw_syscall(SYS_open, L(path), flags, mode)));
}
int SysCalls::close(int fd) { return static_cast<int>(Result(raw_syscall(SYS_close, fd))); }
int SysCalls::dup(int fd) { return static_cast<int>(Result(raw_syscall(SYS_dup, fd))); }
int SysCalls::dup2(int fd, int fd2) {
  return static_cast<int>(Result(raw_syscall(SYS_dup2, fd, fd2)));
}
int SysCalls::execve(const char* path, char* const argv[], char* const envp[]) {
  return static_cast<int>(Result(raw_syscall(SYS_execve, L(path), L(argv), L(envp))));
}
pid_t SysCalls::wait4(pid_t pid, int* status, int options, void* rusage) {
  return static_cast<pid_t>(
      Result(raw_syscall(SYS_wait4, pid, L(status), options, L(rusage))));
}
int SysCalls::fcntl(int fd, int cmd, long arg) {
  return static_cast<int>(Result(raw_syscall(SYS_fcntl, fd, cmd, arg)));
}
int SysCalls::fdatasync(int fd) {
  return static_cast<int>(Result(raw_syscall(SYS_fdatasync, fd)));
}

ssize_t sys_read(int fd, void* buf, size_t count) {
  return SetErrno(raw_syscall(SYS_read, fd, L(buf), static_cast<long>(count)));
}
ssize_t sys_write(int fd, const void* buf, size_t count) {
  return SetErrno(raw_syscall(SYS_write, fd, L(buf), static_cast<long>(count)));
}
int sys_open(const char* path, int flags, int mode) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_open, L(path), flags, mode)));
}
int sys_close(int fd) { return static_cast<int>(SetErrno(raw_syscall(SYS_close, fd))); }
int sys_stat(const char* path, kernel_stat* buf) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_stat, L(path), L(buf))));
}
int sys_fstat(int fd, kernel_stat* buf) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_fstat, fd, L(buf))));
}
int sys_poll(void* fds, unsigned int nfds, int timeout) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_poll, L(fds), nfds, timeout)));
}
off_t sys_lseek(int fd, off_t offset, int whence) {
  return SetErrno(raw_syscall(SYS_lseek, fd, offset, whence));
}
void* sys_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  const long r = raw_syscall(SYS_mmap, L(addr), static_cast<long>(length), prot, flags, fd,
                             offset);
  if (static_cast<unsigned long>(r) >= static_cast<unsigned long>(-4095)) {
    errno = static_cast<int>(-r);
    return reinterpret_cast<void*>(-1);
  }
  return reinterpret_cast<void*>(r);
}
int sys_munmap(void* addr, size_t length) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_munmap, L(addr), static_cast<long>(length))));
}
int sys_rt_sigaction(int signum, const kernel_sigaction* act, kernel_sigaction* old,
                     size_t size) {
  return static_cast<int>(
      SetErrno(raw_syscall(SYS_rt_sigaction, signum, L(act), L(old), static_cast<long>(size))));
}
int sys_rt_sigprocmask(int how, const kernel_sigset_t* set, kernel_sigset_t* old,
                       size_t size) {
  return static_cast<int>(
      SetErrno(raw_syscall(SYS_rt_sigprocmask, how, L(set), L(old), static_cast<long>(size))));
}
int sys_pipe(int fds[2]) { return static_cast<int>(SetErrno(raw_syscall(SYS_pipe, L(fds)))); }
int sys_sched_yield() { return static_cast<int>(SetErrno(raw_syscall(SYS_sched_yield))); }
int sys_nanosleep(const kernel_timespec* req, kernel_timespec* rem) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_nanosleep, L(req), L(rem))));
}
pid_t sys_getpid() { return static_cast<pid_t>(SetErrno(raw_syscall(SYS_getpid))); }
int sys_socket(int domain, int type, int protocol) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_socket, domain, type, protocol)));
}
ssize_t sys_sendmsg(int fd, const void* msg, int flags) {
  return SetErrno(raw_syscall(SYS_sendmsg, fd, L(msg), flags));
}
ssize_t sys_recvmsg(int fd, void* msg, int flags) {
  return SetErrno(raw_syscall(SYS_recvmsg, fd, L(msg), flags));
}
int sys_shutdown(int fd, int how) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_shutdown, fd, how)));
}
int sys_socketpair(int domain, int type, int protocol, int fds[2]) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_socketpair, domain, type, protocol, L(fds))));
}
pid_t sys_fork() { return static_cast<pid_t>(SetErrno(raw_syscall(SYS_fork))); }
void sys__exit(int status) {
  for (;;) raw_syscall(SYS_exit, status);
}
pid_t sys_wait4(pid_t pid, int* status, int options, void* rusage) {
  return static_cast<pid_t>(SetErrno(raw_syscall(SYS_wait4, pid, L(status), options, L(rusage))));
}
int sys_fcntl(int fd, int cmd, long arg) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_fcntl, fd, cmd, arg)));
}
ssize_t sys_readlink(const char* path, char* buf, size_t size) {
  return SetErrno(raw_syscall(SYS_readlink, L(path), L(buf), static_cast<long>(size)));
}
int sys_getrlimit(int resource, kernel_rlimit* rlim) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_getrlimit, resource, L(rlim))));
}
long sys_ptrace(int request, pid_t pid, void* addr, void* data) {
  return SetErrno(raw_syscall(SYS_ptrace, request, pid, L(addr), L(data)));
}
uid_t sys_geteuid() { return static_cast<uid_t>(raw_syscall(SYS_geteuid)); }
gid_t sys_getegid() { return static_cast<gid_t>(raw_syscall(SYS_getegid)); }
pid_t sys_getppid() { return static_cast<pid_t>(raw_syscall(SYS_getppid)); }
pid_t sys_getpgrp() { return static_cast<pid_t>(raw_syscall(SYS_getpgrp)); }
pid_t sys_getsid(pid_t pid) { return static_cast<pid_t>(SetErrno(raw_syscall(SYS_getsid, pid))); }
int sys_sigaltstack(const void* ss, void* old) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_sigaltstack, L(ss), L(old))));
}
int sys_getpriority(int which, int who) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_getpriority, which, who)));
}
int sys_prctl(int option, unsigned long a2, unsigned long a3, unsigned long a4,
              unsigned long a5) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_prctl, option, static_cast<long>(a2),
                                               static_cast<long>(a3), static_cast<long>(a4),
                                               static_cast<long>(a5))));
}
pid_t sys__gettid() { return static_cast<pid_t>(SetErrno(raw_syscall(SYS_gettid))); }
int sys_getdents64(int fd, kernel_dirent64* dirp, unsigned int count) {
  return static_cast<int>(SetErrno(raw_syscall(SYS_getdents64, fd, L(dirp), count)));
}

pid_t sys_gettid() {
  const pid_t tid = sys__gettid();
  return tid != -1 ? tid : sys_getpid();
}
pid_t sys_waitpid(pid_t pid, int* status, int options) {
  return sys_wait4(pid, status, options, nullptr);
}
long sys_ptrace_detach(pid_t pid) { return sys_ptrace(17, pid, nullptr, nullptr); }

int sys_sigfillset(kernel_sigset_t* set) {
  set->sig[0] = ~0UL;
  return 0;
}

int sys_sigdelset(kernel_sigset_t* set, int signum) {
  if (signum < 1 || signum > 64) {
    errno = EINVAL;
    return -1;
  }
  set->sig[0] &= ~(1UL << (signum - 1));
  return 0;
}

int sys_sigprocmask(int how, const kernel_sigset_t* set, kernel_sigset_t* old) {
  return sys_rt_sigprocmask(how, set, old, sizeof(kernel_sigset_t));
}

int sys_sigaction(int signum, const kernel_sigaction* act, kernel_sigaction* old) {
  kernel_sigaction with_restorer;
  if (act != nullptr && (act->sa_flags & kSaRestorer) == 0) {
    with_restorer = *act;
    with_restorer.sa_flags |= kSaRestorer;
    with_restorer.sa_restorer = quarrow_raw_restore_rt;
    act = &with_restorer;
  }
  return sys_rt_sigaction(signum, act, old, sizeof(kernel_sigset_t));
}

pid_t sys_clone(int (*fn)(void*), void* stack, int flags, void* arg, int* parent_tid,
                void* tls, int* child_tid) {
  if (fn == nullptr || stack == nullptr) {
    errno = EINVAL;
    return -1;
  }
  uintptr_t sp = reinterpret_cast<uintptr_t>(stack) & ~uintptr_t(15);
  sp -= 16;
  reinterpret_cast<void**>(sp)[0] = reinterpret_cast<void*>(fn);
  reinterpret_cast<void**>(sp)[1] = arg;
  long ret;
  register long r10 asm("r10") = L(child_tid);
  register long r8 asm("r8") = L(tls);
  asm volatile(
      "syscall\n"
      "testq %%rax, %%rax\n"
      "jnz 1f\n"
      // The child, on the new stack: fn(arg), then exit with its result.
      "xorl %%ebp, %%ebp\n"
      "popq %%rax\n"
      "popq %%rdi\n"
      "call *%%rax\n"
      "movq %%rax, %%rdi\n"
      "movq $60, %%rax\n"
      "syscall\n"
      "hlt\n"
      "1:\n"
      : "=a"(ret)
      : "0"(static_cast<long>(SYS_clone)), "D"(static_cast<long>(flags)), "S"(sp),
        "d"(L(parent_tid)), "r"(r10), "r"(r8)
      : "rcx", "r11", "memory");
  return static_cast<pid_t>(SetErrno(ret));
}

long sys_sysconf(int name) {
  if (name == 4) {
    kernel_rlimit limit;
    if (sys_getrlimit(7, &limit) < 0) return 8192;
    return static_cast<long>(limit.rlim_cur);
  }
  if (name == 30) return getpagesize();
  errno = ENOSYS;
  return -1;
}

int c_open(const char* path, int flags, int mode) {
  int fd;
  do {
    fd = sys_open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t c_read(int fd, void* buf, size_t length, int* error) {
  if (length == 0) return 0;
  SysCalls sys;
  ssize_t r;
  do {
    r = sys.read(fd, buf, length);
  } while (r < 0 && sys.err == EINTR);
  if (r < 0) {
    *error = sys.err;
    return -1;
  }
  return r;
}

void* RawMalloc(size_t size, size_t* length) {
  const size_t page = static_cast<size_t>(getpagesize());
  *length = (size + page - 1) / page * page;
  void* p = sys_mmap(nullptr, *length, 3 /* read, write */, 0x22 /* private, anonymous */, -1, 0);
  return p == reinterpret_cast<void*>(-1) ? nullptr : p;
}

void RawFree(void* ptr, size_t length) {
  if (ptr != nullptr) sys_munmap(ptr, length);
}

size_t min_size_t(size_t a, size_t b) { return a < b ? a : b; }

char* local_itoa(char* buffer, int value) {
  unsigned int u = static_cast<unsigned int>(value);
  if (value < 0) {
    *buffer++ = '-';
    u = 0u - u;
  }
  char digits[16];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  while (n > 0) *buffer++ = digits[--n];
  *buffer = '\0';
  return buffer;
}

int local_atoi(const char* text) {
  bool negative = false;
  if (*text == '-') {
    negative = true;
    text++;
  }
  unsigned int value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + static_cast<unsigned int>(*text++ - '0');
  return static_cast<int>(negative ? 0u - value : value);
}
