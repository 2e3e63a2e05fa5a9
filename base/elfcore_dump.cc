#include "base/elfcore_dump.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "base/core_pipeline.h"
#include "base/coredump.h"
#include "base/elfcore.h"
#include "base/linuxthreads.h"
#include "base/raw_syscalls.h"

namespace {

const int kGetRegSet = 0x4204;
const size_t kUserSize = 928;

// One field of a CoreDumpParameters record, or its default when the record
// ends before the field does.
#define PARAM(params, field, absent)                                              \
  ((params)->size >= offsetof(CoreDumpParameters, field) + sizeof((params)->field) \
       ? (params)->field                                                          \
       : (absent))

void CloseRetrying(int fd) {
  while (sys_close(fd) < 0 && errno == EINTR) {
  }
}

// Reads one register set of a stopped thread; false on failure.
bool GetRegSet(pid_t pid, int type, void* out, size_t size) {
  char buffer[4096];
  memset(buffer, 0xff, sizeof(buffer));
  struct iovec io = {buffer, size};
  if (sys_ptrace(kGetRegSet, pid, reinterpret_cast<void*>(static_cast<uintptr_t>(type)), &io) < 0) {
    return false;
  }
  memcpy(out, buffer, size);
  return true;
}

// The decimal field after the given number of spaces from text; the
// position after it is stored in *next.
const char* SkipSpaces(const char* text, int spaces) {
  while (spaces > 0 && *text != '\0') {
    if (*text++ == ' ') spaces--;
  }
  return text;
}

unsigned long ReadDecimal(const char** text) {
  unsigned long value = 0;
  while (**text >= '0' && **text <= '9') value = value * 10 + static_cast<unsigned long>(*(*text)++ - '0');
  return value;
}

// The process records: its information and the status template, from the
// process's own /proc files (the lister is a task of its own, so /proc/self
// would describe the lister).
void FillProcessRecords(pid_t process, int tid, prpsinfo* info, prstatus* status) {
  char path[64] = "/proc/";
  char* at = local_itoa(path + 6, process);

  memset(info, 0, sizeof(*info));
  memset(status, 0, sizeof(*status));
  info->pr_sname = 'R';
  info->pr_nice = static_cast<char>(sys_getpriority(0 /* process */, 0));
  info->pr_uid = sys_geteuid();
  info->pr_gid = sys_getegid();
  info->pr_pid = tid;
  status->pr_pid = tid;
  status->pr_fpvalid = 1;

  char buffer[4096];
  memcpy(at, "/stat", 6);
  int fd = c_open(path, O_RDONLY, 0);
  if (fd >= 0) {
    int error = 0;
    const ssize_t n = c_read(fd, buffer, sizeof(buffer) - 1, &error);
    CloseRetrying(fd);
    if (n > 0) {
      buffer[n] = '\0';
      // After the command name (which may hold blanks) come the state, the
      // parent, the group and the session.
      const char* p = strrchr(buffer, ')');
      if (p != nullptr) {
        p = SkipSpaces(p, 2);
        info->pr_ppid = status->pr_ppid = static_cast<int32_t>(ReadDecimal(&p));
        p = SkipSpaces(p, 1);
        info->pr_pgrp = status->pr_pgrp = static_cast<int32_t>(ReadDecimal(&p));
        p = SkipSpaces(p, 1);
        info->pr_sid = status->pr_sid = static_cast<int32_t>(ReadDecimal(&p));
        p = SkipSpaces(p, 8);  // to the 14th field, utime
        decltype(status->pr_utime)* times[4] = {&status->pr_utime, &status->pr_stime,
                                                &status->pr_cutime, &status->pr_cstime};
        for (auto* t : times) {
          const unsigned long ms = ReadDecimal(&p);
          t->tv_sec = static_cast<long>(ms / 1000);
          t->tv_usec = static_cast<long>((ms % 1000) * 1000);
          p = SkipSpaces(p, 1);
        }
        p = SkipSpaces(p, 13);  // to the 31st field, pending signals
        status->pr_sigpend = ReadDecimal(&p);
        p = SkipSpaces(p, 1);
        status->pr_sighold = ReadDecimal(&p);
      }
    }
  }

  memcpy(at, "/exe", 5);
  memset(buffer, 0, sizeof(buffer));
  if (sys_readlink(path, buffer, sizeof(buffer) - 1) > 0) {
    const char* name = strrchr(buffer, '/');
    name = name != nullptr ? name + 1 : buffer;
    const size_t n = strlen(name) < sizeof(info->pr_fname) ? strlen(name) : sizeof(info->pr_fname);
    memcpy(info->pr_fname, name, n);
  }

  memcpy(at, "/cmdline", 9);
  fd = c_open(path, O_RDONLY, 0);
  if (fd >= 0) {
    int error = 0;
    const ssize_t n = c_read(fd, info->pr_psargs, sizeof(info->pr_psargs), &error);
    CloseRetrying(fd);
    for (ssize_t i = 0; i < n; i++) {
      if (info->pr_psargs[i] == '\0') info->pr_psargs[i] = ' ';
    }
  }
}

// Produces a descriptor from which the caller reads the core, written by a
// forked child from its copy of the process.
int DescriptorMode(const CoreDumpFrame* frame, const CoreDumpParameters* params,
                   const CoredumperCompressor* compressors,
                   const CoredumperCompressor** selected, const char* path, int openmax,
                   size_t pagesize, const prpsinfo* info, const core_user* user,
                   prstatus* status, int num_threads, const pid_t* pids, const i386_regs* regs,
                   const fpregs* fp) {
  int pair[2];
  if (sys_socketpair(AF_UNIX, SOCK_STREAM, 0, pair) < 0) return -1;
  kernel_sigset_t all;
  kernel_sigset_t old;
  sys_sigfillset(&all);
  sys_sigprocmask(SIG_BLOCK, &all, &old);
  const pid_t child = sys_fork();
  if (child == 0) {
    const CoredumperCompressor* chosen = compressors;
    int fds[2];
    if (CreatePipeline(fds, openmax, path, &chosen) < 0) sys__exit(1);
    if (fds[0] < 0 && sys_pipe(fds) < 0) sys__exit(1);
    char control[24];
    memset(control, 0, sizeof(control));
    struct cmsghdr* cmsg = reinterpret_cast<struct cmsghdr*>(control);
    cmsg->cmsg_level = SOL_SOCKET;
    cmsg->cmsg_type = SCM_RIGHTS;
    cmsg->cmsg_len = 20;
    memcpy(CMSG_DATA(cmsg), &fds[0], sizeof(int));
    struct iovec io = {&chosen, sizeof(chosen)};
    struct msghdr msg;
    memset(&msg, 0, sizeof(msg));
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    while (sys_sendmsg(pair[1], &msg, 0) < 0) {
      if (errno != EINTR) sys__exit(1);
    }
    while (sys_shutdown(pair[1], SHUT_RDWR) < 0 && errno == EINTR) {
    }
    for (int fd = 0; fd < openmax; fd++) {
      if (fd != fds[1]) sys_close(fd);
    }
    int out = fds[1];
    const CoredumperNote* notes = PARAM(params, notes, nullptr);
    const int note_count = PARAM(params, note_count, 0);
    CreateElfCore(&out, SimpleWriter, SimpleDone, info, user, status, num_threads, pids, regs,
                  fp, nullptr, pagesize, 0, frame->tid, notes, note_count);
    CloseRetrying(out);
    sys__exit(0);
  }
  sys_sigprocmask(SIG_SETMASK, &old, nullptr);
  CloseRetrying(pair[1]);
  int result = -1;
  if (child > 0) {
    const CoredumperCompressor* chosen = nullptr;
    char control[24];
    memset(control, 0, sizeof(control));
    struct iovec io = {&chosen, sizeof(chosen)};
    struct msghdr msg;
    memset(&msg, 0, sizeof(msg));
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    ssize_t n;
    while ((n = sys_recvmsg(pair[0], &msg, 0)) < 0 && errno == EINTR) {
    }
    if (n > 0) {
      const struct cmsghdr* cmsg = reinterpret_cast<const struct cmsghdr*>(control);
      if (msg.msg_controllen >= sizeof(struct cmsghdr) && cmsg->cmsg_level == SOL_SOCKET &&
          cmsg->cmsg_type == SCM_RIGHTS) {
        memcpy(&result, CMSG_DATA(cmsg), sizeof(int));
      }
      if (n == sizeof(chosen) && chosen != nullptr && selected != nullptr) *selected = chosen;
    }
  } else {
    result = -1;
  }
  const int saved_errno = errno;
  sys_shutdown(pair[0], SHUT_RDWR);
  CloseRetrying(pair[0]);
  if (result < 0 && child > 0) errno = EIO;
  if (child < 0) errno = saved_errno;
  return result;
}

// Writes the core to fd, or to file_name plus the compressor's suffix.
int WriteMode(const CoreDumpFrame* frame, const CoreDumpParameters* params,
              const CoredumperCompressor* compressors, const CoredumperCompressor** selected,
              const char* file_name, int fd, const char* path, int openmax, size_t pagesize,
              const prpsinfo* info, const core_user* user, prstatus* status, int num_threads,
              const pid_t* pids, const i386_regs* regs, const fpregs* fp) {
  int compressor_fds[2] = {-1, -1};
  const CoredumperCompressor* chosen = compressors;
  const bool compress = compressors != nullptr && compressors->compressor != nullptr &&
                        compressors->compressor[0] != '\0';
  if (compress && CreatePipeline(compressor_fds, openmax, path, &chosen) < 0) {
    if (selected != nullptr) *selected = chosen;
    return -1;
  }
  if (selected != nullptr) *selected = chosen;
  const uint64_t max_length = PARAM(params, max_length, 0);
  if (max_length == 0) {
    if (compressor_fds[0] >= 0) CloseRetrying(compressor_fds[0]);
    if (compressor_fds[1] >= 0) CloseRetrying(compressor_fds[1]);
    return 0;
  }
  const char* suffix = "";
  if (chosen != nullptr && chosen->compressor != nullptr && chosen->compressor[0] != '\0' &&
      chosen->suffix != nullptr) {
    suffix = chosen->suffix;
  }
  int out = fd;
  if (out < 0) {
    char name[4096];
    const size_t name_length = strlen(file_name);
    const size_t suffix_length = strlen(suffix);
    if (name_length + suffix_length + 1 > sizeof(name)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    memcpy(name, file_name, name_length);
    memcpy(name + name_length, suffix, suffix_length + 1);
    out = c_open(name, O_WRONLY | O_CREAT | O_TRUNC, PARAM(params, file_mode, 0600));
    if (out < 0) {
      const int saved_errno = errno;
      if (compressor_fds[0] >= 0) CloseRetrying(compressor_fds[0]);
      if (compressor_fds[1] >= 0) CloseRetrying(compressor_fds[1]);
      errno = saved_errno;
      return -1;
    }
  }
  WriterParams writer;
  writer.max_length = max_length;
  writer.sync.max_dirty = PARAM(params, max_dirty_bytes, 0);
  writer.sync.dirty_left = writer.sync.max_dirty;
  writer.compressed_fd = compressor_fds[0];
  writer.write_fd = compressor_fds[1];
  writer.out_fd = out;
  const bool piped = compressor_fds[0] >= 0;
  if (piped) {
    sys_fcntl(compressor_fds[0], F_SETFL, O_NONBLOCK);
    sys_fcntl(compressor_fds[1], F_SETFL, O_NONBLOCK);
  }
  const size_t priority_limit =
      (PARAM(params, flags, 0) & 2) != 0 ? static_cast<size_t>(max_length) : 0;
  int result = CreateElfCore(&writer, piped ? PipeWriter : LimitWriter, PipeDone, info, user,
                             status, num_threads, pids, regs, fp, nullptr, pagesize,
                             priority_limit, frame->tid, PARAM(params, notes, nullptr),
                             PARAM(params, note_count, 0));
  int saved_errno = errno;
  if (piped) {
    CloseRetrying(compressor_fds[1]);
    compressor_fds[1] = -1;
    if (FlushPipe(&writer) < 0) {
      result = -1;
      saved_errno = errno;
    }
  }
  if (out != fd) CloseRetrying(out);
  if (compressor_fds[0] >= 0) CloseRetrying(compressor_fds[0]);
  errno = saved_errno;
  return result;
}

}  // namespace

int InternalGetCoreDump(void* frame_arg, int num_threads, int* pids, va_list ap) {
  CoreDumpFrame* frame = static_cast<CoreDumpFrame*>(frame_arg);
  const CoreDumpParameters* params = va_arg(ap, const CoreDumpParameters*);
  const char* file_name = va_arg(ap, const char*);
  const int fd = va_arg(ap, int);
  const char* path = va_arg(ap, const char*);

  size_t regs_length = 0;
  size_t fp_length = 0;
  i386_regs* regs = static_cast<i386_regs*>(
      RawMalloc(sizeof(i386_regs) * static_cast<size_t>(num_threads), &regs_length));
  fpregs* fp = static_cast<fpregs*>(
      RawMalloc(sizeof(fpregs) * static_cast<size_t>(num_threads), &fp_length));
  core_user user;
  memset(&user, 0, sizeof(user));
  int result = -1;
  int saved_errno = ENOMEM;
  bool ok = regs != nullptr && fp != nullptr;
  if (ok) {
    memset(regs, 0, sizeof(i386_regs) * static_cast<size_t>(num_threads));
    memset(fp, 0, sizeof(fpregs) * static_cast<size_t>(num_threads));
  }
  for (int i = 0; ok && i < num_threads; i++) {
    if (!GetRegSet(pids[i], NT_PRSTATUS, &regs[i], sizeof(i386_regs))) {
      ok = false;
      saved_errno = errno;
      break;
    }
    if (pids[i] == frame->tid) {
      errno = frame->errno_value;
      frame->regs[21] = regs[i].fs_base;
      frame->regs[22] = regs[i].gs_base;
      memcpy(&regs[i], frame->regs, sizeof(i386_regs));
    }
    if (!GetRegSet(pids[i], NT_PRFPREG, &fp[i], sizeof(fpregs))) {
      ok = false;
      saved_errno = errno;
    }
  }
  if (ok) {
    char* raw = reinterpret_cast<char*>(&user);
    for (size_t offset = 0; offset + 8 <= kUserSize - 8; offset += 8) {
      long word = 0;
      if (sys_ptrace(PTRACE_PEEKUSER, pids[0], reinterpret_cast<void*>(offset), &word) == 0) {
        memcpy(raw + offset, &word, 8);
      }
    }
    memcpy(raw, &regs[0], sizeof(i386_regs));

    prpsinfo info;
    prstatus status;
    FillProcessRecords(sys_getppid(), frame->tid, &info, &status);
    const int openmax = static_cast<int>(sys_sysconf(4));
    const size_t pagesize = static_cast<size_t>(sys_sysconf(30));

    const CoredumperCompressor* compressors = PARAM(params, compressors, nullptr);
    const CoredumperCompressor** selected = PARAM(params, selected_compressor, nullptr);
    if (selected != nullptr) {
      const CoredumperCompressor* c = compressors;
      while (c != nullptr && c->compressor != nullptr) c++;
      *selected = c;
    }
    const int errno_before = errno;
    if (file_name == nullptr && fd < 0) {
      result = DescriptorMode(frame, params, compressors, selected, path, openmax, pagesize,
                              &info, &user, &status, num_threads, pids, regs, fp);
    } else {
      result = WriteMode(frame, params, compressors, selected, file_name, fd, path, openmax,
                         pagesize, &info, &user, &status, num_threads, pids, regs, fp);
    }
    saved_errno = result < 0 ? errno : errno_before;
  }
  ResumeAllProcessThreads(num_threads, pids);
  RawFree(regs, regs_length);
  RawFree(fp, fp_length);
  errno = saved_errno;
  return result;
}
