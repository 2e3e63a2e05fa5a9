#include "base/linuxthreads.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/raw_syscalls.h"

namespace {

const int kAltStackSize = 6144;
const size_t kListerStackSize = 65536;
const int kCloneFlags = 0x800700;  // CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_UNTRACED
const unsigned long kSaHandlerFlags = 0x88000004;  // SA_ONSTACK | SA_RESETHAND | SA_SIGINFO
const unsigned int kDirentChunk = 3920;

// The lister runs on a stack the address checker does not know; its code
// is left out of stack instrumentation.
#define LISTER_CODE __attribute__((no_sanitize("address")))

const int sync_signals[] = {SIGABRT, SIGILL, SIGFPE, SIGSEGV, SIGBUS, SIGXCPU, SIGXFSZ};

// Shared between the calling thread and the lister through memory.
struct ListerParams {
  int result;
  int err;
  char* altstack_mem;
  char* lister_stack;
  ListAllProcessThreadsCallBack callback;
  void* parameter;
  volatile int lister_pid;
  va_list ap;
};

// The lister's own bookkeeping.
struct ListerThreadInternalParams {
  int found_parent;
  char* marker_path_suffix;
  int* pids;
  int proc_fd;
  int marker_fd;
  int num_threads;
  int max_threads;
  kernel_stat marker_sb;
};

// The lister's fault-handler state: listings never overlap.
int* sig_pids = nullptr;
int sig_pid_size = 0;
int sig_marker = -1;
int sig_proc = -1;

// Slots of the first pid table beyond the threads the task directory
// counts when the listing starts; threads born meanwhile use them.
int lister_spare_slots = 100;

uint64_t PidArrayHash(int pid) {
  const uint64_t m = 0xc6a4a7935bd1e995ULL;
  uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(pid));
  k *= m;
  k ^= k >> 47;
  k *= m;
  return k;
}

// The slot holding pid or the first free one on its probe path; -1 when the
// table is full.
int PidArrayFind(const int* table, int size, int pid) {
  const uint64_t start = PidArrayHash(pid) % static_cast<uint64_t>(size);
  for (int i = 0; i < size; i++) {
    const int slot = static_cast<int>((start + static_cast<uint64_t>(i)) % static_cast<uint64_t>(size));
    if (table[slot] == 0 || table[slot] == pid) return slot;
  }
  return -1;
}

void PidArrayInit(int* table, int size) {
  for (int i = 0; i < size; i++) table[i] = 0;
}

int PidArrayFinalize(int* table, int size) {
  int n = 0;
  for (int i = 0; i < size; i++) {
    if (table[i] > 0) table[n++] = table[i];
  }
  for (int i = n; i < size; i++) table[i] = 0;
  return n;
}

void CloseRetrying(int fd) {
  while (sys_close(fd) < 0 && errno == EINTR) {
  }
}

void DetachAllSlots(const int* table, int size) {
  for (int i = 0; i < size; i++) {
    if (table[i] > 0) sys_ptrace_detach(table[i]);
  }
}

// A fault inside the lister: release (on abort: kill) the attached
// threads and end the lister.
LISTER_CODE void SignalHandler(int signum, siginfo_t*, void*) {
  if (sig_pids != nullptr) {
    for (int i = 0; i < sig_pid_size; i++) {
      if (sig_pids[i] <= 0) continue;
      if (signum == SIGABRT) {
        sys_sched_yield();
        sys_ptrace(PTRACE_KILL, sig_pids[i], nullptr, nullptr);
      } else {
        sys_ptrace_detach(sig_pids[i]);
      }
    }
    sig_pids = nullptr;
  }
  if (sig_marker >= 0) CloseRetrying(sig_marker);
  sig_marker = -1;
  if (sig_proc >= 0) CloseRetrying(sig_proc);
  sig_proc = -1;
  sys__exit(signum == SIGABRT ? 1 : 2);
}

LISTER_CODE char* AppendText(char* at, const char* text) {
  while (*text != '\0') *at++ = *text++;
  *at = '\0';
  return at;
}

// The attached task shares our memory: a probe word reads back through
// ptrace before and after a change.
LISTER_CODE bool SharesMemory(pid_t pid) {
  volatile long probe = 0x5a17e3;
  long seen = 0;
  if (sys_ptrace(PTRACE_PEEKDATA, pid, const_cast<long*>(&probe), &seen) < 0 ||
      seen != probe) {
    return false;
  }
  probe = probe + 1;
  seen = 0;
  return sys_ptrace(PTRACE_PEEKDATA, pid, const_cast<long*>(&probe), &seen) >= 0 &&
         seen == probe;
}

// Attaches every thread until a pass over the task directory adds none,
// then runs the callback and ends the lister. Returns 1 to be started
// again with a larger table, 0 on failure.
LISTER_CODE int ListerThreadInternal(ListerParams* args, ListerThreadInternalParams* p,
                         pid_t clone_pid, pid_t ppid) {
  PidArrayInit(p->pids, p->max_threads);
  sig_pid_size = p->max_threads;
  sig_pids = p->pids;
  int added = 0;
  alignas(16) char buf[kDirentChunk];
  for (;;) {
    const int nbytes = sys_getdents64(p->proc_fd, reinterpret_cast<kernel_dirent64*>(buf),
                                      kDirentChunk);
    if (nbytes < 0) return 0;
    if (nbytes == 0) {
      if (added > 0) {
        added = 0;
        sys_lseek(p->proc_fd, 0, SEEK_SET);
        continue;
      }
      break;
    }
    for (int offset = 0; offset < nbytes;) {
      const kernel_dirent64* entry = reinterpret_cast<const kernel_dirent64*>(buf + offset);
      offset += entry->d_reclen;
      if (entry->d_ino == 0) continue;
      const char* name = entry->d_name;
      if (*name == '.') name++;
      if (*name < '0' || *name > '9') continue;
      const int pid = local_atoi(name);
      if (pid == 0 || pid == clone_pid) continue;

      char path[80] = "/proc/";
      char* at = AppendText(path + 6, entry->d_name);
      AppendText(at, p->marker_path_suffix);
      kernel_stat sb;
      if (sys_stat(path, &sb) < 0 || sb.st_ino != p->marker_sb.st_ino) continue;

      const int slot = PidArrayFind(p->pids, p->max_threads, pid);
      if (slot < 0) {
        // Full: release everything and start over with a larger table.
        CloseRetrying(p->proc_fd);
        p->proc_fd = -1;
        sig_proc = -1;
        ResumeAllProcessThreads(p->num_threads, p->pids);
        sig_pids = nullptr;
        p->num_threads = 0;
        p->found_parent = 0;
        p->max_threads += 100;
        p->max_threads += p->max_threads / 10;
        return 1;
      }
      if (p->pids[slot] == pid) continue;
      p->pids[slot] = pid;
      p->num_threads++;

      while (args->lister_pid == 0) {
        const kernel_timespec ten_us = {0, 10000};
        sys_nanosleep(&ten_us, nullptr);
      }
      if (sys_ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) < 0) {
        p->pids[slot] = 0;
        p->num_threads--;
        continue;
      }
      int waited;
      while ((waited = sys_waitpid(pid, nullptr, __WALL)) < 0 && errno == EINTR) {
      }
      if (waited < 0 || !SharesMemory(pid)) {
        sys_ptrace_detach(pid);
        p->pids[slot] = 0;
        p->num_threads--;
        continue;
      }
      if (pid == ppid) p->found_parent = 1;
      added++;
    }
  }

  CloseRetrying(p->proc_fd);
  p->proc_fd = -1;
  sig_proc = -1;
  if (PidArrayFinalize(p->pids, p->max_threads) != p->num_threads) {
    DetachAllSlots(p->pids, p->max_threads);
    sys__exit(4);
  }
  CloseRetrying(p->marker_fd);
  p->marker_fd = -1;
  sig_marker = -1;
  if (!p->found_parent) {
    ResumeAllProcessThreads(p->num_threads, p->pids);
    sys__exit(3);
  }
  args->result = args->callback(args->parameter, p->num_threads, p->pids, args->ap);
  args->err = errno;
  if (ResumeAllProcessThreads(p->num_threads, p->pids)) {
    args->err = EINVAL;
    args->result = -1;
  }
  sys__exit(0);
}

// The lister task's entry.
LISTER_CODE int ListerThread(void* arg) {
  ListerParams* args = static_cast<ListerParams*>(arg);
  ListerThreadInternalParams p;
  memset(&p, 0, sizeof(p));
  p.proc_fd = -1;
  p.marker_fd = -1;
  const pid_t clone_pid = sys_gettid();
  const pid_t ppid = sys_getppid();

  char marker_path_suffix[32] = "/fd/";
  char proc_task[48] = "/proc/";
  char marker_path[64] = "/proc/";
  p.marker_path_suffix = marker_path_suffix;

  p.marker_fd = sys_socket(AF_UNIX, SOCK_DGRAM, 0);
  if (p.marker_fd >= 0 && sys_fcntl(p.marker_fd, F_SETFD, FD_CLOEXEC) >= 0) {
    local_itoa(marker_path_suffix + 4, p.marker_fd);
    AppendText(local_itoa(proc_task + 6, ppid), "/task/");
    AppendText(local_itoa(marker_path + 6, ppid), marker_path_suffix);
    if (sys_stat(marker_path, &p.marker_sb) >= 0) {
      struct {
        void* ss_sp;
        int ss_flags;
        size_t ss_size;
      } altstack = {args->altstack_mem, 0, kAltStackSize};
      sys_sigaltstack(&altstack, nullptr);
      sig_marker = p.marker_fd;
      sig_proc = -1;
      for (int signum : sync_signals) {
        kernel_sigaction sa;
        memset(&sa, 0, sizeof(sa));
        sa.handler = reinterpret_cast<void*>(SignalHandler);
        sys_sigfillset(&sa.sa_mask);
        sa.sa_flags = kSaHandlerFlags;
        sys_sigaction(signum, &sa, nullptr);
      }
      for (;;) {
        do {
          p.proc_fd = sys_open(proc_task, O_RDONLY | O_DIRECTORY, 0);
        } while (p.proc_fd < 0 && errno == EINTR);
        sig_proc = p.proc_fd;
        kernel_stat sb;
        if (p.proc_fd < 0 || sys_fstat(p.proc_fd, &sb) < 0) break;
        int wanted = static_cast<int>(sb.st_nlink) + lister_spare_slots;
        if (wanted < 1) wanted = 1;
        if (p.max_threads < wanted) p.max_threads = wanted;

        const size_t table_bytes = static_cast<size_t>(p.max_threads) * sizeof(int);
        size_t mapped_length = 0;
        p.pids = static_cast<int*>(RawMalloc(table_bytes, &mapped_length));
        if (p.pids == nullptr) {
          // No mapping: the table goes on this stack, which must keep room.
          const size_t rounded = (table_bytes + 15) & ~size_t(15);
          char* sp = static_cast<char*>(__builtin_frame_address(0));
          if (args->lister_stack != nullptr &&
              sp - args->lister_stack < static_cast<ptrdiff_t>(rounded + 4096)) {
            break;
          }
          p.pids = static_cast<int*>(__builtin_alloca(rounded));
        }
        const int again = ListerThreadInternal(args, &p, clone_pid, ppid);
        if (mapped_length != 0) munmap(p.pids, mapped_length);
        if (!again) break;
      }
    }
  }

  args->result = -1;
  args->err = errno;
  if (p.marker_fd >= 0) CloseRetrying(p.marker_fd);
  if (p.proc_fd >= 0) CloseRetrying(p.proc_fd);
  sig_marker = -1;
  sig_proc = -1;
  sys__exit(1);
}

// Pre-faults 64 KiB of the calling stack, below the caller's frame, for a
// lister that runs on it.
__attribute__((noinline)) void TouchStack() {
  char touched[kListerStackSize];
  memset(touched, 0, sizeof(touched));
  // A read that fails keeps the writes from being dropped.
  sys_read(-1, touched, sizeof(touched));
}

__attribute__((noinline)) int ListAllProcessThreadsInternalUsingAltStack(
    void* parameter, bool conserve_stack, ListAllProcessThreadsCallBack callback,
    va_list ap, char* altstack_mem) {
  memset(altstack_mem, 0, kAltStackSize);
  ListerParams args;
  args.result = -1;
  args.err = 0;
  args.altstack_mem = altstack_mem;
  args.lister_stack = nullptr;
  args.callback = callback;
  args.parameter = parameter;
  args.lister_pid = 0;
  va_copy(args.ap, ap);

  kernel_sigset_t blocked;
  kernel_sigset_t old_mask;
  sys_sigfillset(&blocked);
  for (int signum : sync_signals) sys_sigdelset(&blocked, signum);
  if (sys_sigprocmask(SIG_BLOCK, &blocked, &old_mask) < 0) {
    args.err = errno;
    args.result = -1;
  } else {
    size_t stack_length = 0;
    char* stack_top = nullptr;
    if (conserve_stack) {
      args.lister_stack = static_cast<char*>(RawMalloc(kListerStackSize, &stack_length));
      if (args.lister_stack != nullptr) stack_top = args.lister_stack + stack_length;
    }
    if (stack_top == nullptr) {
      TouchStack();
      stack_top = static_cast<char*>(__builtin_frame_address(0)) - 4096;
    }
    const bool own_stack = args.lister_stack != nullptr;

    const pid_t clone_pid =
        sys_clone(ListerThread, stack_top, kCloneFlags, &args, nullptr, nullptr, nullptr);
    const int clone_errno = errno;
    sys_prctl(PR_SET_PTRACER, static_cast<unsigned long>(clone_pid), 0, 0, 0);
    args.lister_pid = clone_pid;
    if (own_stack) sys_sigprocmask(SIG_SETMASK, &old_mask, nullptr);

    if (clone_pid < 0) {
      args.result = -1;
      args.err = clone_errno;
    } else {
      SysCalls sys;
      int status = 0;
      pid_t waited;
      while ((waited = sys.waitpid(clone_pid, &status, __WALL)) < 0 && sys.err == EINTR) {
      }
      if (own_stack) RawFree(args.lister_stack, stack_length);
      if (waited < 0) {
        args.err = sys.err;
        args.result = -1;
      } else if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
          case 0:
            break;
          case 2:
            args.err = EFAULT;
            args.result = -1;
            break;
          case 3:
            args.err = EPERM;
            args.result = -1;
            break;
          default:
            args.err = ECHILD;
            args.result = -1;
            break;
        }
      } else {
        args.err = EFAULT;
        args.result = -1;
      }
    }
    if (!own_stack) sys_sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  }
  va_end(args.ap);
  sys_prctl(PR_SET_PTRACER, 0, 0, 0, 0);
  errno = args.err;
  return args.result;
}

__attribute__((noinline)) int ListAllProcessThreadsInternalUsingOnStackStack(
    void* parameter, bool conserve_stack, ListAllProcessThreadsCallBack callback,
    va_list ap) {
  char altstack_mem[kAltStackSize];
  return ListAllProcessThreadsInternalUsingAltStack(parameter, conserve_stack, callback, ap,
                                                    altstack_mem);
}

int ListAllProcessThreadsInternal(void* parameter, bool conserve_stack,
                                  ListAllProcessThreadsCallBack callback, va_list ap) {
  const size_t page = static_cast<size_t>(getpagesize());
  const size_t length = (kAltStackSize + page - 1) / page * page;
  void* mem = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) {
    return ListAllProcessThreadsInternalUsingOnStackStack(parameter, conserve_stack, callback,
                                                          ap);
  }
  const int result = ListAllProcessThreadsInternalUsingAltStack(
      parameter, conserve_stack, callback, ap, static_cast<char*>(mem));
  const int saved_errno = errno;
  munmap(mem, length);
  errno = saved_errno;
  return result;
}

}  // namespace

void SetListerSpareSlotsForTesting(int spare) { lister_spare_slots = spare; }

extern "C" {

int ListAllProcessThreads(void* parameter, ListAllProcessThreadsCallBack callback, ...) {
  va_list ap;
  va_start(ap, callback);
  const int result = ListAllProcessThreadsInternal(parameter, false, callback, ap);
  va_end(ap);
  return result;
}

int ListAllProcessThreadsConserveStack(void* parameter,
                                       ListAllProcessThreadsCallBack callback, ...) {
  va_list ap;
  va_start(ap, callback);
  const int result = ListAllProcessThreadsInternal(parameter, true, callback, ap);
  va_end(ap);
  return result;
}

int ResumeAllProcessThreads(int num_threads, int* thread_pids) {
  int detached_at_least_one = 0;
  while (num_threads-- > 0) {
    if (sys_ptrace_detach(thread_pids[num_threads]) >= 0) detached_at_least_one = 1;
  }
  return detached_at_least_one;
}

}  // extern "C"
