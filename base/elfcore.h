// The ELF core writer: turns the memory map and the stopped threads of the
// running process into a core file a debugger can load, streamed through a
// caller-supplied writer.
//
//   int fd = ...;
//   CreateElfCore(&fd, SimpleWriter, SimpleDone, &info, nullptr, &status,
//                 n, tids, regs, fpregs, nullptr, getpagesize(), 0, tids[0],
//                 nullptr, 0);
//
// Called while every other thread is stopped (inside the thread lister's
// callback) or in a single-threaded forked child: it allocates nothing from
// the heap, takes no lock and makes its system calls directly. Linux x86-64.
#ifndef BASE_ELFCORE_H_
#define BASE_ELFCORE_H_

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <sys/user.h>

extern "C" {

// A note the caller adds to the core.
struct CoredumperNote {
  const char* name;
  uint32_t type;
  uint32_t description_size;
  const void* description;
};

}  // extern "C"

// The process-information record of a core (136 bytes).
struct prpsinfo {
  char pr_state;
  char pr_sname;
  char pr_zomb;
  char pr_nice;
  unsigned long pr_flag;
  uint32_t pr_uid;
  uint32_t pr_gid;
  int32_t pr_pid;
  int32_t pr_ppid;
  int32_t pr_pgrp;
  int32_t pr_sid;
  char pr_fname[16];
  char pr_psargs[80];
};

// One thread's general registers (216 bytes) and floating-point state
// (512 bytes), as ptrace returns them.
typedef struct user_regs_struct i386_regs;
typedef struct user_fpregs_struct fpregs;
// Extended registers: none on this platform.
struct fpxregs;

// The per-thread status record of a core (336 bytes); the writer fills in
// the thread id and the registers for each thread.
struct prstatus {
  int32_t si_signo;
  int32_t si_code;
  int32_t si_errno;
  int16_t pr_cursig;
  unsigned long pr_sigpend;
  unsigned long pr_sighold;
  int32_t pr_pid;
  int32_t pr_ppid;
  int32_t pr_pgrp;
  int32_t pr_sid;
  struct {
    long tv_sec;
    long tv_usec;
  } pr_utime, pr_stime, pr_cutime, pr_cstime;
  i386_regs pr_reg;
  int32_t pr_fpvalid;
};

// The user area of a core (928 bytes): the kernel's user record, then
// zero bytes.
struct core_user {
  struct user user;
  char reserved[928 - sizeof(struct user)];
};

// Takes up to length bytes; anything but length stops the writing.
typedef ssize_t (*CoreWriterFunction)(void* handle, const void* bytes, size_t length);
// Non-zero when the output stopped at an exhausted size limit.
typedef int (*CoreDoneFunction)(void* handle);

// Syncing of written data: at most max_dirty bytes between fdatasync
// calls (0: never).
struct WriterSyncState {
  size_t max_dirty;
  size_t dirty_left;
};

// The handle of LimitWriter and PipeDone (and of the compressor's writer).
struct WriterParams {
  size_t max_length;  // bytes still allowed into out_fd
  WriterSyncState sync;
  int write_fd;       // compressor input, -1 when not compressing
  int compressed_fd;  // compressor output, -1 when not compressing
  int out_fd;
};

// Writes the core; 0 on success (also when done reports an exhausted
// limit), -1 with errno on failure. user may be null. Thread i has id
// pids[i] and the register blocks regs[i] and fp[i]; main_pid's come
// first. A non-zero prioritize_max_length trims the mappings written to
// that many bytes of core, shared mappings first, largest first.
int CreateElfCore(void* handle, CoreWriterFunction writer, CoreDoneFunction done,
                  const prpsinfo* prpsinfo, const core_user* user, prstatus* prstatus,
                  int num_threads, const pid_t* pids, const i386_regs* regs, const fpregs* fp,
                  const fpxregs* fpx, size_t pagesize, size_t prioritize_max_length,
                  pid_t main_pid, const CoredumperNote* extra_notes, int extra_notes_count);

// Writes all length bytes to fd (repeating on EINTR and short writes,
// syncing per sync when given); the bytes written, or -1 with *error.
ssize_t c_write(int fd, const void* bytes, size_t length, WriterSyncState* sync, int* error);

// handle: an int* descriptor, no syncing, no limit.
ssize_t SimpleWriter(void* handle, const void* bytes, size_t length);
int SimpleDone(void* handle);
// handle: WriterParams; cuts the output at max_length.
ssize_t LimitWriter(void* handle, const void* bytes, size_t length);
int PipeDone(void* handle);

// The auxiliary vector the writer reads (pairs of words ending at type 0);
// null restores the C library's, when it exports one.
void SetElfCoreAuxvForTesting(const uint64_t* auxv);

#endif  // BASE_ELFCORE_H_
