// Direct system calls for code that runs where the C library's wrappers
// must not: in a cloned task that shares the caller's memory and thread
// pointer, in a forked child, or while every other thread is stopped under
// ptrace (the thread lister, the core writer, the core-dump entry points
// and the compressor launcher).
//
//   int fd = sys_open("/proc/self/maps", O_RDONLY, 0);
//   if (fd < 0) ... errno holds the kernel's error number ...
//
// Every wrapper passes the kernel's result through; a result from -4095 to
// -1 becomes -1 with the error number in errno, or, through a SysCalls
// object, in that object's member (errno untouched). Nothing here retries
// except c_open and c_read (EINTR), allocates or locks. Linux x86-64.
#ifndef BASE_RAW_SYSCALLS_H_
#define BASE_RAW_SYSCALLS_H_

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

// The kernel's signal set: bit n-1 for signal n.
struct kernel_sigset_t {
  unsigned long sig[1];
};

// The kernel's signal-action record.
struct kernel_sigaction {
  void* handler;  // sa_handler or sa_sigaction
  unsigned long sa_flags;
  void (*sa_restorer)(void);
  kernel_sigset_t sa_mask;
};

// The kernel's stat record on x86-64.
struct kernel_stat {
  unsigned long st_dev;
  unsigned long st_ino;
  unsigned long st_nlink;
  unsigned int st_mode;
  unsigned int st_uid;
  unsigned int st_gid;
  unsigned int pad0;
  unsigned long st_rdev;
  long st_size;
  long st_blksize;
  long st_blocks;
  unsigned long st_atime_;
  unsigned long st_atime_nsec;
  unsigned long st_mtime_;
  unsigned long st_mtime_nsec;
  unsigned long st_ctime_;
  unsigned long st_ctime_nsec;
  long unused[3];
};

// One record of getdents64.
struct kernel_dirent64 {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[256];
};

struct kernel_timespec {
  long tv_sec;
  long tv_nsec;
};

struct kernel_rlimit {
  unsigned long rlim_cur;
  unsigned long rlim_max;
};

// The raw system call n with up to six arguments: the kernel's result.
long raw_syscall(long n, long a1 = 0, long a2 = 0, long a3 = 0, long a4 = 0,
                 long a5 = 0, long a6 = 0);

// Calls whose failure goes to err instead of errno.
class SysCalls {
 public:
  int err = 0;

  ssize_t read(int fd, void* buf, size_t count);
  ssize_t write(int fd, const void* buf, size_t count);
  int open(const char* path, int flags, int mode);
  int close(int fd);
  int dup(int fd);
  int dup2(int fd, int fd2);
  int execve(const char* path, char* const argv[], char* const envp[]);
  pid_t wait4(pid_t pid, int* status, int options, void* rusage);
  pid_t waitpid(pid_t pid, int* status, int options) {
    return wait4(pid, status, options, nullptr);
  }
  int fcntl(int fd, int cmd, long arg);
  int fdatasync(int fd);

 private:
  long Result(long r);
};

ssize_t sys_read(int fd, void* buf, size_t count);
ssize_t sys_write(int fd, const void* buf, size_t count);
int sys_open(const char* path, int flags, int mode);
int sys_close(int fd);
int sys_stat(const char* path, kernel_stat* buf);
int sys_fstat(int fd, kernel_stat* buf);
int sys_poll(void* fds, unsigned int nfds, int timeout);
off_t sys_lseek(int fd, off_t offset, int whence);
void* sys_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int sys_munmap(void* addr, size_t length);
int sys_rt_sigaction(int signum, const kernel_sigaction* act, kernel_sigaction* old,
                     size_t size);
int sys_rt_sigprocmask(int how, const kernel_sigset_t* set, kernel_sigset_t* old,
                       size_t size);
int sys_pipe(int fds[2]);
int sys_sched_yield();
int sys_nanosleep(const kernel_timespec* req, kernel_timespec* rem);
pid_t sys_getpid();
int sys_socket(int domain, int type, int protocol);
ssize_t sys_sendmsg(int fd, const void* msg, int flags);
ssize_t sys_recvmsg(int fd, void* msg, int flags);
int sys_shutdown(int fd, int how);
int sys_socketpair(int domain, int type, int protocol, int fds[2]);
pid_t sys_fork();
[[noreturn]] void sys__exit(int status);
pid_t sys_wait4(pid_t pid, int* status, int options, void* rusage);
int sys_fcntl(int fd, int cmd, long arg);
ssize_t sys_readlink(const char* path, char* buf, size_t size);
int sys_getrlimit(int resource, kernel_rlimit* rlim);
long sys_ptrace(int request, pid_t pid, void* addr, void* data);
uid_t sys_geteuid();
gid_t sys_getegid();
pid_t sys_getppid();
pid_t sys_getpgrp();
pid_t sys_getsid(pid_t pid);
int sys_sigaltstack(const void* ss, void* old);
// The kernel's raw value: 20 minus the nice value.
int sys_getpriority(int which, int who);
int sys_prctl(int option, unsigned long a2, unsigned long a3, unsigned long a4,
              unsigned long a5);
pid_t sys__gettid();
int sys_getdents64(int fd, kernel_dirent64* dirp, unsigned int count);

// gettid, or getpid when that fails.
pid_t sys_gettid();
pid_t sys_waitpid(pid_t pid, int* status, int options);
long sys_ptrace_detach(pid_t pid);
int sys_sigfillset(kernel_sigset_t* set);
// -1 with EINVAL for a signal outside 1..64.
int sys_sigdelset(kernel_sigset_t* set, int signum);
int sys_sigprocmask(int how, const kernel_sigset_t* set, kernel_sigset_t* old);
// Adds SA_RESTORER with the rt_sigreturn stub when the action lacks it.
int sys_sigaction(int signum, const kernel_sigaction* act, kernel_sigaction* old);
// Starts fn(arg) in a new task on stack (its upper end); the task exits
// with fn's result. -1 with EINVAL for a null fn or stack.
pid_t sys_clone(int (*fn)(void*), void* stack, int flags, void* arg, int* parent_tid,
                void* tls, int* child_tid);
// 4: the soft open-file limit (8192 when unknown); 30: the page size;
// anything else -1 with ENOSYS.
long sys_sysconf(int name);

// open and read, repeated on EINTR; c_read stores a failure's error number
// in *error and returns after one successful read.
int c_open(const char* path, int flags, int mode);
ssize_t c_read(int fd, void* buf, size_t length, int* error);

// size bytes in whole pages of a private anonymous mapping; *length gets
// the mapped length. Null when the mapping fails.
void* RawMalloc(size_t size, size_t* length);
void RawFree(void* ptr, size_t length);

size_t min_size_t(size_t a, size_t b);
// Writes value in decimal and returns the position of the terminating NUL.
char* local_itoa(char* buffer, int value);
// An optional '-', then digits up to the first non-digit.
int local_atoi(const char* text);

#endif  // BASE_RAW_SYSCALLS_H_
