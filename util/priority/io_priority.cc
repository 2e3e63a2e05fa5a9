#include "util/priority/io_priority.h"

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/sysinfo.h"
#include "base/vlog_is_on.h"

DEFINE_bool(use_io_priority, true, "Use I/O priority when able.");

namespace util {

namespace {

constexpr int kIOPrioWhoProcess = 1;
constexpr int kIOPrioClassShift = 13;
constexpr int kMaxLevel = 7;

// Held while support is probed and while a successful set is logged.
Mutex logging_mutex(base::LINKER_INITIALIZED);
bool logged_disabled = false;     // guarded by logging_mutex
bool logged_enabled = false;      // guarded by logging_mutex
bool logged_unsupported = false;  // guarded by logging_mutex
int logged_sets = 0;              // guarded by logging_mutex

long IOPrioGet(int pid) { return syscall(SYS_ioprio_get, kIOPrioWhoProcess, pid); }

}  // namespace

bool IOPriorityEnabled() {
  MutexLock lock(&logging_mutex);
  const int pid = getpid();
  if (!FLAGS_use_io_priority) {
    if (!logged_disabled) {
      logged_disabled = true;
      LOG(INFO) << "I/O priority support disabled by FLAG for process " << "id " << pid;
    }
    return false;
  }
  errno = 0;
  IOPrioGet(pid);
  const bool enabled = errno == 0;
  if (enabled && !logged_enabled) {
    logged_enabled = true;
    LOG(INFO) << "I/O priority enabled for process id " << pid;
  } else if (!enabled && !logged_unsupported) {
    logged_unsupported = true;
    LOG(INFO) << "I/O priority kernel support is not present for " << "process id " << pid;
  }
  return enabled;
}

bool SetIOPriority(int pid, IOPriorityClass io_class, int level) {
  if (level < 0 || level > kMaxLevel) {
    LOG(ERROR) << "Requested I/O priority " << level << " is out of range [0-" << kMaxLevel
               << "]";
    return false;
  }
  if (io_class < IOPRIO_CLASS_NONE || io_class > IOPRIO_CLASS_IDLE) {
    LOG(ERROR) << "Requested I/O priority class " << static_cast<int>(io_class)
               << " cannot be used for setting io-priority";
    return false;
  }
  if (!IOPriorityEnabled()) {
    VLOG(1) << "Failed to set process I/O priority to class " << static_cast<int>(io_class)
            << " priority " << level << ": I/O priority is not enabled.";
    return false;
  }
  const int word = (static_cast<int>(io_class) << kIOPrioClassShift) | level;
  if (syscall(SYS_ioprio_set, kIOPrioWhoProcess, pid, word) == 0) {
    MutexLock lock(&logging_mutex);
    if (logged_sets < 32) {
      ++logged_sets;
      LOG(INFO) << "Process " << pid << " I/O priority set: class "
                << static_cast<int>(io_class) << " level " << level;
    }
    return true;
  }
  PLOG(WARNING) << "Failed to set process I/O priority to class " << static_cast<int>(io_class)
                << " priority " << level;
  return false;
}

bool SetThreadIOPriority(IOPriorityClass io_class, int level) {
  return SetIOPriority(GetTID(), io_class, level);
}

bool SetProcessIOPriority(IOPriorityClass io_class, int level) {
  return SetIOPriority(getpid(), io_class, level);
}

bool GetIOPriority(int pid, IOPriorityClass* io_class, int* level) {
  if (!IOPriorityEnabled()) return false;
  if (io_class != nullptr || level != nullptr) {
    const long priority_bits = IOPrioGet(pid);
    CHECK(priority_bits != -1);
    if (io_class != nullptr) {
      *io_class = static_cast<IOPriorityClass>(priority_bits >> kIOPrioClassShift);
    }
    if (level != nullptr) *level = static_cast<int>(priority_bits & 0x1fff);
  }
  return true;
}

}  // namespace util
