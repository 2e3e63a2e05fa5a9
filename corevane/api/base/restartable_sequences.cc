#include "corevane/api/base/restartable_sequences.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include "base/atomicops.h"
#include "base/raw_logging.h"
#include "base/sysinfo.h"
#include "corevane/api/base/affinity.h"
#include "corevane/api/base/kernel_entry.h"
#include "corevane/api/base/signal_safe.h"
#include "corevane/api/base/tavrel_syscalls.h"

namespace corevane {
namespace api {
namespace base {
namespace internal {
namespace {

// A fatal raw check reported with this file's name and the given line;
// text is the condition as it reads in the report.
#define RSEQ_CHECK(condition, text, line, message)                          \
  do {                                                                      \
    if (PREDICT_FALSE(!(condition))) {                                      \
      base_raw_logging::RawLog(base_logging::FATAL,                         \
                               "corevane/api/base/restartable_sequences",   \
                               line, "Check %s failed: %s", text, message); \
    }                                                                       \
  } while (0)

// Restores the affinity a fence saved.
void RestoreAffinityAfterFence(const cpu_set_t* old) {
  if (KernelSchedSetaffinity(0, sizeof(cpu_set_t), old) == 0) return;
  // The cpuset changed meanwhile and refuses the old affinity: take every
  // CPU of the machine instead.
  RSEQ_CHECK(EINVAL == errno, "EINVAL == errno", 203,
             "only failure we should see is cpuset changes");
  cpu_set_t set;
  CPU_ZERO(&set);
  const int n = NumCPUs();
  for (int cpu = 0; cpu < n && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &set);
  RSEQ_CHECK(0 == KernelSchedSetaffinity(0, sizeof(cpu_set_t), &set),
             "0 == sched_setaffinity(0, sizeof(cpu_set_t), &set)", 214,
             "all cpus mask should succeed");
}

}  // namespace
}  // namespace internal

int64_t RestartableSequences::have_extension_ = 0;
int64_t RestartableSequences::have_fast_fence_ = 0;

bool RestartableSequences::ExtensionExists() {
  const int64_t have = ::base::subtle::Acquire_Load(
      reinterpret_cast<const volatile AtomicWord*>(&have_extension_));
  if (have > 0) return true;
  if (have < 0) return false;
  return InitExtensionExists();
}

bool RestartableSequences::InitExtensionExists() {
  int64_t answer = -1;
  const char* disable = internal::thread_safe_getenv(kRseqDisableEnvVar);
  if (disable == nullptr || strcmp(disable, "1") != 0) {
    if (TavrelSyscalls::HaveVersion(TavrelSyscalls::TSYSCALL_RSEQ, 0, 5)) {
      ::base::subtle::NoBarrier_Store(
          reinterpret_cast<volatile AtomicWord*>(&have_fast_fence_), 1);
      answer = 1;
    } else if (TavrelSyscalls::HaveVersion(TavrelSyscalls::TSYSCALL_RSEQ, 0,
                                           3)) {
      answer = 1;
    }
  }
  ::base::subtle::Release_Store(
      reinterpret_cast<volatile AtomicWord*>(&have_extension_), answer);
  return answer > 0;
}

bool RestartableSequences::SetProcessCriticalRegion(void* start, void* end,
                                                    void* restart) {
  RSEQ_CHECK(ExtensionExists(), "ExtensionExists()", 63,
             "Called into RSEQ when not present!");
  return TavrelSyscalls::rseq(1, reinterpret_cast<long>(start),
                              reinterpret_cast<long>(end),
                              reinterpret_cast<long>(restart)) == 0;
}

bool RestartableSequences::SetThreadCpuIdAddress(volatile void* word) {
  RSEQ_CHECK(ExtensionExists(), "ExtensionExists()", 71,
             "Called into RSEQ when not present!");
  return TavrelSyscalls::rseq(0, reinterpret_cast<long>(word), 0, 0) == 0;
}

void RestartableSequences::Fence() {
  if (::base::subtle::NoBarrier_Load(
          reinterpret_cast<const volatile AtomicWord*>(&have_fast_fence_)) ==
      0) {
    SlowFence(nullptr);
    return;
  }
  RSEQ_CHECK(0 == TavrelSyscalls::rseq(TavrelSyscalls::kRSEQFence, 0, 0, 0),
             "0 == TavrelSyscalls::rseq(TavrelSyscalls::kRSEQFence, NULL, 0, "
             "NULL)",
             97, "Fence should never fail.");
}

void RestartableSequences::FenceSpecific(const cpu_set_t* cpus) {
  if (::base::subtle::NoBarrier_Load(
          reinterpret_cast<const volatile AtomicWord*>(&have_fast_fence_)) ==
      0) {
    SlowFence(cpus);
    return;
  }
  RSEQ_CHECK(0 == TavrelSyscalls::rseq(TavrelSyscalls::kRSEQFence,
                                       reinterpret_cast<long>(cpus),
                                       sizeof(*cpus), 0),
             "0 == TavrelSyscalls::rseq(TavrelSyscalls::kRSEQFence, "
             "reinterpret_cast<intptr_t>(cpus), sizeof(*cpus), NULL)",
             87, "Fence should never fail.");
}

void RestartableSequences::SlowFence(const cpu_set_t* cpus) {
  ::base::subtle::MemoryBarrier();
  cpu_set_t old;
  RSEQ_CHECK(0 == internal::KernelSchedGetaffinity(0, sizeof(cpu_set_t), &old),
             "0 == sched_getaffinity(0, sizeof(cpu_set_t), &old)", 130,
             "getaffinity should never fail");
  const int n = NumCPUs();
  for (int cpu = 0; cpu < n; ++cpu) {
    if (!internal::NeedCpu(cpu, cpus)) continue;
    // A CPU outside the thread's cpuset is refused and skipped.
    while (internal::SetAffinityOneCpu(cpu) && sched_getcpu() != cpu) {
    }
  }
  // Reading the cpuset file orders this fence after cpuset changes.
  char path[256];
  internal::FormatKernelPath(path, sizeof(path), "/proc/self/cpuset");
  const int fd = internal::signal_safe_open(path, O_RDONLY);
  RSEQ_CHECK(fd >= 0, "fd >= 0", 193, "couldn't open cpuset");
  char c;
  RSEQ_CHECK(1 == internal::signal_safe_read(fd, &c, 1, nullptr),
             "1 == signal_safe_read(fd, &c, 1, NULL)", 197,
             "couldn't read cpuset");
  RSEQ_CHECK(0 == internal::signal_safe_close(fd),
             "0 == signal_safe_close(fd)", 199, "couldn't close cpuset");
  internal::RestoreAffinityAfterFence(&old);
}

}  // namespace base
}  // namespace api
}  // namespace corevane
