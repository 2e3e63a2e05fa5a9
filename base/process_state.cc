#include "base/process_state.h"

#include <assert.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "base/atomicops.h"
#include "base/failure_flags.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"

namespace base {
namespace {

Atomic32 process_is_dying = 0;

// CLOCK_MONOTONIC nanoseconds when the uptime timer started; 0 before.
AtomicWord uptime_start_ns = 0;

int64_t MonotonicNanos() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

}  // namespace

void SignalThatProcessIsDying() { subtle::Release_Store(&process_is_dying, 1); }

bool ProcessIsDying() { return subtle::Acquire_Load(&process_is_dying) != 0; }

void StartUpWallTimer() {
  const AtomicWord now = MonotonicNanos();
  const bool first = subtle::Acquire_CompareAndSwap(&uptime_start_ns, 0, now) == 0;
  assert(first && "StartUpWallTimer called twice");
  (void)first;
}

int64_t GetUptimeInMs() {
  const AtomicWord start = subtle::Acquire_Load(&uptime_start_ns);
  assert(start != 0 && "GetUptimeInMs before StartUpWallTimer");
  return (MonotonicNanos() - start) / 1000000;
}

namespace process_state {

const NotificationMessage notification_messages[7] = {
    {"InitTavrelDone"}, {"AppInitDone"}, {"TestCaseStart"}, {"TestStart"},
    {"TestEnd"},        {"TestCaseEnd"}, {"ShutdownBegin"},
};
const NotificationMessage* const kInitTavrelDone = &notification_messages[0];

bool ReportChange(const NotificationMessage* message, const char* detail) {
  if (message == nullptr) return false;
  VLOG(1) << "Process state change notification: " << message->name << " "
          << (detail != nullptr ? detail : "");
  return true;
}

}  // namespace process_state
}  // namespace base

namespace {

AtomicWord no_core_on_error = 0;

// Written once by SaveCoreLimit on the start-up thread, read afterwards.
struct rlimit saved_core_limit;

}  // namespace

void SetNoCoreOnError() { base::subtle::Release_Store(&no_core_on_error, 1); }

bool GetNoCoreOnError() {
  return base::subtle::Acquire_Load(&no_core_on_error) != 0;
}

int SaveCoreLimit() {
  int result = getrlimit(RLIMIT_CORE, &saved_core_limit);
  if (!FLAGS_allow_kernel_coredumps) {
    struct rlimit kernel_limit = saved_core_limit;
    kernel_limit.rlim_cur = 0;
    result = setrlimit(RLIMIT_CORE, &kernel_limit);
  }
  return result;
}

int RestoreSavedCoreLimit() {
  if (FLAGS_allow_kernel_coredumps) return 0;
  return static_cast<int>(
      syscall(SYS_setrlimit, RLIMIT_CORE, &saved_core_limit));
}

const struct rlimit* GetSavedCoreLimit() { return &saved_core_limit; }
