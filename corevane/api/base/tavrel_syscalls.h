// TavrelSyscalls: the corevane kernel's optional system calls. Their
// numbers are not fixed: the kernel publishes a base number in the aux
// vector (entry 1024), and optional call i is system call base + i. The
// first use of any call probes all of them once per process: it finds the
// base, reads the environment (COREVANE_API_TAVREL_SYSCALLS_DISABLE,
// COREVANE_API_TAVREL_SYSCALLS_REQUIRE_VERSION), asks the kernel for each
// call's version and keeps, per call, whether it may be used.
//
//   if (TavrelSyscalls::SyscallSupported(TavrelSyscalls::TSYSCALL_GET_GTID)) ...
//   int64_t gtid;
//   if (TavrelSyscalls::get_gtid(&gtid) != 0) ... fall back ...
//
// Each wrapper returns -38 (minus ENOSYS) without entering the kernel when
// its call is unusable (layout_mmap: -1 with errno ENOSYS). The raw
// wrappers return the kernel's result unchanged; get_gtid, lookup_gtid,
// kill_gtid and layout_mmap follow the C library's convention (-1 and
// errno). Every call enters the kernel through the kernel entry
// (kernel_entry.h).
//
// Thread-safe: the probe runs under a once-control and publishes each
// call's state with a release store.
#ifndef COREVANE_API_BASE_TAVREL_SYSCALLS_H_
#define COREVANE_API_BASE_TAVREL_SYSCALLS_H_

#include <signal.h>

#include <cstdint>

#include "base/atomicops.h"

namespace corevane {
namespace api {
namespace base {

// Records the kernel defines; only their addresses pass through here.
struct layout_mmap_args;
struct uswap_region;

// The answer of a version query.
struct TavrelSyscallVersion {
  bool has_version;
  int major;
  int minor;
};

class TavrelSyscalls {
 public:
  // Index of an optional call.
  enum TavrelSyscallNum {
    TSYSCALL_VERSION = 0,
    TSYSCALL_SWITCHTO_EX = 1,
    TSYSCALL_GET_GTID = 2,
    TSYSCALL_LOOKUP_GTID = 3,
    TSYSCALL_KILL_GTID = 4,
    TSYSCALL_RSEQ = 5,
    TSYSCALL_SWG_CREATE = 6,
    TSYSCALL_SWG_ADD = 7,
    TSYSCALL_SWG_LEAVE = 8,
    TSYSCALL_SWG_BECOME_DESIGNATE = 9,
    TSYSCALL_SWG_WAIT = 10,
    TSYSCALL_SWG_POLL = 11,
    TSYSCALL_SWG_UNPOLL = 12,
    TSYSCALL_SWG_CURRENT_DESIGNATE = 13,
    TSYSCALL_SWG_WAIT_FOR_POLL = 14,
    TSYSCALL_SWG_DELETE = 15,
    TSYSCALL_16 = 16,  // probed like the others; no wrapper
    TSYSCALL_LAYOUT_MMAP = 17,
    TSYSCALL_USWAP = 18,
    TSYSCALL_FINCORE = 19,
    TSYSCALL_TEAR = 20,
    TSYSCALL_UNTEAR = 21,
    TSYSCALL_MAX = 21,
  };
  static constexpr int kNumSyscalls = TSYSCALL_MAX + 1;

  // The fence operation of the rseq call.
  static constexpr int kRSEQFence = 4;

  // Versions are encoded as major << 16 | minor; -1 is no version.
  static int32_t EncodeMajorMinor(int major, int minor);
  static int MajorVersion(int32_t v) { return v < 0 ? -1 : v >> 16; }
  static int MinorVersion(int32_t v) { return v < 0 ? -1 : v & 0xFFFF; }

  // Whether call index may be used; probes on first use.
  static bool SyscallSupported(int index);
  // Runs the probe once; concurrent first callers wait for it.
  static void InitCore();
  // Whether the kernel reports call index at exactly major and at least
  // minor. Asks the kernel every time.
  static bool HaveVersion(int index, int major, int minor);
  // The kernel's version of call index. -38 when version queries are
  // unusable; 0 with *out cleared for an unusable or unknown index.
  static int version_tavrel_syscall(int index, TavrelSyscallVersion* out);
  static bool Supported() { return HaveVersion(TSYSCALL_VERSION, 0, 0); }
  // The kernel number of call index, when it may be used.
  static bool GetSyscallNumber(int index, int64_t* out);
  static int64_t NativeSyscallNumber(int index);
  static int SyscallUnsupported() { return -38; }
  // Marks a 64-bit argument.
  static int64_t AssertMachineWord(int64_t x) { return x; }
  // Returns to the load-time state: the next use probes again.
  static void ClearInit();

  // What the probe decided, for diagnostics and tests: the state of call
  // index (0 not probed, 1 unsupported, 2 supported), its minimum version
  // and the base number (-1 without one, 0 before the probe).
  static int SyscallState(int index);
  static int32_t MinSyscallVersion(int index);
  static int64_t BaseOffset();

  // The wrappers, in the kernel's argument order. switchto_ex's timeout is
  // a timespec pointer or, with the absolute-deadline flag, the deadline
  // itself (see switchto.h); the signal-mask size 8 is added here.
  static int64_t switchto_ex(int op, int64_t token, long arg, long timeout,
                             const sigset_t* mask);
  static int get_gtid(int64_t* out);
  static int lookup_gtid(const int64_t* id, int relation, int mode,
                         int64_t* out);
  static int kill_gtid(const int64_t* id, int signal, int mode);
  static int rseq(int op, long a, long b, long c);
  static int swg_create();
  static int swg_add(int group);
  static int swg_leave();
  static int64_t swg_become_designate(int64_t target, int* out);
  static int64_t swg_wait(int group, int* out, sigset_t* mask);
  static int64_t swg_poll(int group);
  static int swg_unpoll(int group, uint64_t target);
  static int64_t swg_current_designate();
  static int swg_wait_for_poll(int group, uint64_t target, int arg);
  static int swg_delete(int group);
  static long layout_mmap(const layout_mmap_args* args);
  static int uswap(int a, uswap_region* region, uint64_t b, int c);
  static int fincore(int fd, uint64_t start, uint64_t length, uint8_t* vec,
                     uint64_t flags);
  static int tear(int* out, int arg);
  static int untear(int64_t target);

 private:
  static void InitCoreOnce();
  static bool ProcessEnvironmentOptions();
  static int64_t GetSyscallBaseOffset();
  static void InternalInitTavrelSyscall(int index);
  // Raw call base + index.
  static long Call(int index, long a1 = 0, long a2 = 0, long a3 = 0,
                   long a4 = 0, long a5 = 0, long a6 = 0);
  // Call() in the C library's convention.
  static long CallLibc(int index, long a1 = 0, long a2 = 0, long a3 = 0,
                       long a4 = 0);

  static const int32_t required_syscall_version[kNumSyscalls];
  static int32_t min_syscall_version[kNumSyscalls];  // written by the probe
  static Atomic32 syscall_supported[kNumSyscalls];   // release / acquire
  static int64_t tavrel_syscall_base_offset;          // published by the states
};

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_TAVREL_SYSCALLS_H_
