#include "corevane/api/base/tavrel_syscalls.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include "base/logging.h"
#include "base/once.h"
#include "base/stringprintf.h"
#include "corevane/api/base/kernel_entry.h"
#include "corevane/api/base/signal_safe.h"

// The aux vector, when the C library exports it: pairs of 64-bit words
// (type, value) ended by type 0.
extern "C" const uint64_t* __tavrel_auxv __attribute__((weak));

namespace corevane {
namespace api {
namespace base {
namespace {

// The aux vector entry that holds the number of optional call 0.
constexpr uint64_t kAuxTavrelSyscallBase = 1024;
constexpr int kMaxBufSize = 512;

TavrelOnceType probe_once = TAVREL_ONCE_INIT;

long AsLong(const void* p) { return reinterpret_cast<long>(p); }

void Clear(TavrelSyscallVersion* out) {
  out->has_version = false;
  out->major = 0;
  out->minor = 0;
}

}  // namespace

const int32_t TavrelSyscalls::required_syscall_version[kNumSyscalls] = {
    0,        // version query
    0x10004,  // switchto_ex 1.4
    0, 0, 0, 0, 0, 0, 0,
    0x10000,  // swg_become_designate 1.0
    0x20000,  // swg_wait 2.0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
int32_t TavrelSyscalls::min_syscall_version[kNumSyscalls];
Atomic32 TavrelSyscalls::syscall_supported[kNumSyscalls];
int64_t TavrelSyscalls::tavrel_syscall_base_offset = 0;

int32_t TavrelSyscalls::EncodeMajorMinor(int major, int minor) {
  if (major == -1 || minor == -1) return -1;
  CHECK(major < (1<<15) && minor < (1<<16));
  return static_cast<int32_t>((major << 16) | minor);
}

bool TavrelSyscalls::SyscallSupported(int index) {
  const Atomic32 state =
      ::base::subtle::Acquire_Load(&syscall_supported[index]);
  if (state != 0) return state == 2;
  InitCore();
  return ::base::subtle::NoBarrier_Load(&syscall_supported[index]) == 2;
}

void TavrelSyscalls::InitCore() { TavrelOnceInit(&probe_once, &InitCoreOnce); }

void TavrelSyscalls::InitCoreOnce() {
  bool probe = ProcessEnvironmentOptions();
  if (probe) {
    for (int i = 0; i < kNumSyscalls; ++i) {
      // The environment may raise a minimum, never lower it below the table.
      if (required_syscall_version[i] == -1 ||
          required_syscall_version[i] > min_syscall_version[i]) {
        min_syscall_version[i] = required_syscall_version[i];
      }
    }
    tavrel_syscall_base_offset = GetSyscallBaseOffset();
    InternalInitTavrelSyscall(TSYSCALL_VERSION);
    probe = ::base::subtle::NoBarrier_Load(&syscall_supported[0]) == 2;
  }
  for (int i = 1; i < kNumSyscalls; ++i) {
    if (probe) {
      InternalInitTavrelSyscall(i);
    } else {
      ::base::subtle::Release_Store(&syscall_supported[i], 1);
    }
  }
}

bool TavrelSyscalls::ProcessEnvironmentOptions() {
  const char* disable =
      internal::thread_safe_getenv("COREVANE_API_TAVREL_SYSCALLS_DISABLE");
  if (disable != nullptr && disable[0] == '1') {
    tavrel_syscall_base_offset = -1;
    return false;
  }
  const char* require = internal::thread_safe_getenv(
      "COREVANE_API_TAVREL_SYSCALLS_REQUIRE_VERSION");
  if (require == nullptr) return true;

  // Triples index,major,minor separated by ':'; the buffer gets a final
  // ':' so that every token ends at a separator.
  const int len = static_cast<int>(strnlen(require, kMaxBufSize));
  CHECK(len <= kMaxBufSize - 2);
  char buf[kMaxBufSize];
  memcpy(buf, require, len);
  buf[len] = ':';
  buf[len + 1] = '\0';
  int token[3];
  int count = 0;
  char* start = buf;
  char* p = buf;
  for (; p < buf + len + 1; ++p) {
    const char c = *p;
    if (c != ':' && c != ',') {
      CHECK(isdigit(*p) || *p == '-');
      continue;
    }
    *p = '\0';
    char* end;
    const int value = strto32_adapter(start, &end, 10);
    CHECK(end == p);
    CHECK(value >= -1);
    token[count++] = value;
    if (count == 3) {
      CHECK(c == ':');
      CHECK(token[0] >= 0 && token[0] <= TavrelSyscalls::TSYSCALL_MAX);
      min_syscall_version[token[0]] = EncodeMajorMinor(token[1], token[2]);
      count = 0;
    }
    start = p + 1;
  }
  CHECK(p - buf == len + 1);
  return min_syscall_version[TSYSCALL_VERSION] >= 0;
}

int64_t TavrelSyscalls::GetSyscallBaseOffset() {
  if (&__tavrel_auxv != nullptr && __tavrel_auxv != nullptr) {
    for (const uint64_t* entry = __tavrel_auxv; entry[0] != 0; entry += 2) {
      if (entry[0] == kAuxTavrelSyscallBase) {
        return static_cast<int64_t>(entry[1]);
      }
    }
    return -1;
  }
  char path[4096];
  const int length =
      internal::FormatKernelPath(path, sizeof(path), "/proc/self/auxv");
  if (length >= static_cast<int>(sizeof(path))) return -1;
  const int fd = internal::signal_safe_open(path, O_RDONLY);
  if (fd < 0) return -1;
  int64_t result = -1;
  uint64_t record[2];
  while (internal::signal_safe_read(fd, record, sizeof(record), nullptr) ==
         static_cast<ssize_t>(sizeof(record))) {
    if (record[0] == kAuxTavrelSyscallBase) {
      result = static_cast<int64_t>(record[1]);
      break;
    }
  }
  internal::signal_safe_close(fd);
  return result;
}

void TavrelSyscalls::InternalInitTavrelSyscall(int index) {
  const int32_t min = min_syscall_version[index];
  const long v = internal::KernelSyscall(tavrel_syscall_base_offset, index);
  const bool supported = v >= 0 &&
                         MajorVersion(static_cast<int32_t>(v)) == MajorVersion(min) &&
                         MinorVersion(static_cast<int32_t>(v)) >= MinorVersion(min);
  ::base::subtle::Release_Store(&syscall_supported[index], supported ? 2 : 1);
}

bool TavrelSyscalls::HaveVersion(int index, int major, int minor) {
  TavrelSyscallVersion v;
  version_tavrel_syscall(index, &v);
  return v.has_version && v.major == major && v.minor >= minor;
}

int TavrelSyscalls::version_tavrel_syscall(int index,
                                           TavrelSyscallVersion* out) {
  if (!SyscallSupported(TSYSCALL_VERSION)) {
    Clear(out);
    return -38;
  }
  if (index < 0 || index > TSYSCALL_MAX || !SyscallSupported(index)) {
    Clear(out);
    return 0;
  }
  const long v = Call(TSYSCALL_VERSION, index);
  if (v < 0) {
    Clear(out);
    return v == -2 ? 0 : static_cast<int>(v);
  }
  out->has_version = true;
  out->major = MajorVersion(static_cast<int32_t>(v));
  out->minor = MinorVersion(static_cast<int32_t>(v));
  return 0;
}

bool TavrelSyscalls::GetSyscallNumber(int index, int64_t* out) {
  if (!SyscallSupported(index)) return false;
  *out = NativeSyscallNumber(index);
  return true;
}

int64_t TavrelSyscalls::NativeSyscallNumber(int index) {
  return tavrel_syscall_base_offset + index;
}

void TavrelSyscalls::ClearInit() {
  ::base::subtle::Release_Store(&probe_once.state, kOnceIdle);
  tavrel_syscall_base_offset = 0;
  for (int i = 0; i < kNumSyscalls; ++i) {
    ::base::subtle::Release_Store(&syscall_supported[i], 0);
    min_syscall_version[i] = required_syscall_version[i];
  }
}

int TavrelSyscalls::SyscallState(int index) {
  return ::base::subtle::Acquire_Load(&syscall_supported[index]);
}

int32_t TavrelSyscalls::MinSyscallVersion(int index) {
  return min_syscall_version[index];
}

int64_t TavrelSyscalls::BaseOffset() { return tavrel_syscall_base_offset; }

long TavrelSyscalls::Call(int index, long a1, long a2, long a3, long a4,
                          long a5, long a6) {
  return internal::KernelSyscall(NativeSyscallNumber(index), a1, a2, a3, a4,
                                 a5, a6);
}

long TavrelSyscalls::CallLibc(int index, long a1, long a2, long a3, long a4) {
  const long result = Call(index, a1, a2, a3, a4);
  if (result < 0) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return result;
}

int64_t TavrelSyscalls::switchto_ex(int op, int64_t token, long arg,
                                    long timeout, const sigset_t* mask) {
  if (!SyscallSupported(TSYSCALL_SWITCHTO_EX)) return -38;
  return internal::KernelSyscallFPUSafe(
      NativeSyscallNumber(TSYSCALL_SWITCHTO_EX), op, AssertMachineWord(token),
      arg, timeout, AsLong(mask), 8);
}

int TavrelSyscalls::get_gtid(int64_t* out) {
  if (!SyscallSupported(TSYSCALL_GET_GTID)) return -38;
  return static_cast<int>(CallLibc(TSYSCALL_GET_GTID, AsLong(out)));
}

int TavrelSyscalls::lookup_gtid(const int64_t* id, int relation, int mode,
                                int64_t* out) {
  if (!SyscallSupported(TSYSCALL_LOOKUP_GTID)) return -38;
  return static_cast<int>(
      CallLibc(TSYSCALL_LOOKUP_GTID, AsLong(id), relation, mode, AsLong(out)));
}

int TavrelSyscalls::kill_gtid(const int64_t* id, int signal, int mode) {
  if (!SyscallSupported(TSYSCALL_KILL_GTID)) return -38;
  return static_cast<int>(
      CallLibc(TSYSCALL_KILL_GTID, AsLong(id), signal, mode));
}

int TavrelSyscalls::rseq(int op, long a, long b, long c) {
  if (!SyscallSupported(TSYSCALL_RSEQ)) return -38;
  return static_cast<int>(Call(TSYSCALL_RSEQ, op, a, b, c));
}

int TavrelSyscalls::swg_create() {
  if (!SyscallSupported(TSYSCALL_SWG_CREATE)) return -38;
  return static_cast<int>(Call(TSYSCALL_SWG_CREATE));
}

int TavrelSyscalls::swg_add(int group) {
  if (!SyscallSupported(TSYSCALL_SWG_ADD)) return -38;
  return static_cast<int>(Call(TSYSCALL_SWG_ADD, group));
}

int TavrelSyscalls::swg_leave() {
  if (!SyscallSupported(TSYSCALL_SWG_LEAVE)) return -38;
  return static_cast<int>(Call(TSYSCALL_SWG_LEAVE));
}

int64_t TavrelSyscalls::swg_become_designate(int64_t target, int* out) {
  if (!SyscallSupported(TSYSCALL_SWG_BECOME_DESIGNATE)) return -38;
  return Call(TSYSCALL_SWG_BECOME_DESIGNATE, AssertMachineWord(target),
              AsLong(out));
}

int64_t TavrelSyscalls::swg_wait(int group, int* out, sigset_t* mask) {
  if (!SyscallSupported(TSYSCALL_SWG_WAIT)) return -38;
  return Call(TSYSCALL_SWG_WAIT, group, AsLong(out), AsLong(mask), 8);
}

int64_t TavrelSyscalls::swg_poll(int group) {
  if (!SyscallSupported(TSYSCALL_SWG_POLL)) return -38;
  return Call(TSYSCALL_SWG_POLL, group);
}

int TavrelSyscalls::swg_unpoll(int group, uint64_t target) {
  if (!SyscallSupported(TSYSCALL_SWG_UNPOLL)) return -38;
  return static_cast<int>(
      Call(TSYSCALL_SWG_UNPOLL, group, static_cast<long>(target)));
}

int64_t TavrelSyscalls::swg_current_designate() {
  if (!SyscallSupported(TSYSCALL_SWG_CURRENT_DESIGNATE)) return -38;
  return Call(TSYSCALL_SWG_CURRENT_DESIGNATE);
}

int TavrelSyscalls::swg_wait_for_poll(int group, uint64_t target, int arg) {
  if (!SyscallSupported(TSYSCALL_SWG_WAIT_FOR_POLL)) return -38;
  return static_cast<int>(Call(TSYSCALL_SWG_WAIT_FOR_POLL, group,
                               static_cast<long>(target), arg));
}

int TavrelSyscalls::swg_delete(int group) {
  if (!SyscallSupported(TSYSCALL_SWG_DELETE)) return -38;
  return static_cast<int>(Call(TSYSCALL_SWG_DELETE, group));
}

long TavrelSyscalls::layout_mmap(const layout_mmap_args* args) {
  if (!SyscallSupported(TSYSCALL_LAYOUT_MMAP)) {
    errno = ENOSYS;
    return -1;
  }
  return CallLibc(TSYSCALL_LAYOUT_MMAP, AsLong(args));
}

int TavrelSyscalls::uswap(int a, uswap_region* region, uint64_t b, int c) {
  if (!SyscallSupported(TSYSCALL_USWAP)) return -38;
  return static_cast<int>(
      Call(TSYSCALL_USWAP, a, AsLong(region), static_cast<long>(b), c));
}

int TavrelSyscalls::fincore(int fd, uint64_t start, uint64_t length,
                            uint8_t* vec, uint64_t flags) {
  if (!SyscallSupported(TSYSCALL_FINCORE)) return -38;
  return static_cast<int>(Call(TSYSCALL_FINCORE, fd, static_cast<long>(start),
                               static_cast<long>(length), AsLong(vec),
                               static_cast<long>(flags)));
}

int TavrelSyscalls::tear(int* out, int arg) {
  if (!SyscallSupported(TSYSCALL_TEAR)) return -38;
  return static_cast<int>(Call(TSYSCALL_TEAR, AsLong(out), arg));
}

int TavrelSyscalls::untear(int64_t target) {
  if (!SyscallSupported(TSYSCALL_UNTEAR)) return -38;
  return static_cast<int>(Call(TSYSCALL_UNTEAR, AssertMachineWord(target)));
}

}  // namespace base
}  // namespace api
}  // namespace corevane
