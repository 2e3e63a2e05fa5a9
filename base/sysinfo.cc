#include "base/sysinfo.h"

#include <assert.h>
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "base/c_locale.h"
#include "base/current_time.h"
#include "base/cycleclock.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/nss_info.h"
#include "base/procfs.h"
#include "base/strerror.h"
#include "base/time/duration.h"

namespace {

thread_local int cached_tid = 0;

// The thread that forks is the child's only thread, with a new id.
void ForgetCachedTID() { cached_tid = 0; }

const int atfork_registered = pthread_atfork(nullptr, nullptr, ForgetCachedTID);

Mutex my_user_name_lock(base::LINKER_INITIALIZED);
// The effective user id and its name, replaced when the id changes.
std::pair<uid_t, std::string>* my_user_name;  // guarded by my_user_name_lock

}  // namespace

std::string UserName(uid_t uid) {
  if (uid == 0) return "root";
  NSSUserById user;
  if (!user.Lookup(static_cast<uint32>(uid))) return "";
  return user.data()->pw_name;
}

std::string MyUserName() {
  const uid_t uid = geteuid();
  MutexLock l(&my_user_name_lock);
  if (my_user_name == nullptr || my_user_name->first != uid) {
    delete my_user_name;
    my_user_name = new std::pair<uid_t, std::string>(uid, UserName(uid));
  }
  return my_user_name->second;
}

bool HasPosixThreads() {
  char version[32];
  if (confstr(_CS_GNU_LIBPTHREAD_VERSION, version, sizeof version) == 0) return false;
  return strncmp(version, "NPTL", 4) == 0;
}

int Nice() {
  errno = 0;
  const int priority = getpriority(PRIO_PROCESS, 0);
  if (priority == -1 && errno != 0) {
    const int saved_errno = errno;
    if (NumTimesLogged("Nice()") < 3) {
      LOG(ERROR) << "Nice()" << ": " << StrError(saved_errno);
    }
    return -2147483647;
  }
  return priority;
}

int GetTID() {
  long tid = syscall(SYS_gettid);
  if (tid < 0) return getpid();
  return static_cast<int>(tid);
}

bool ReadLongFromFile(const char* path, long* value) {
  int fd = open(path, O_RDONLY);
  if (fd == -1) return false;
  char line[1024];
  memset(line, 0, sizeof line);
  ssize_t n;
  do {
    n = read(fd, line, sizeof line - 1);
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (line[0] == '\0') return false;
  char* end;
  long parsed = strtol(line, &end, 10);
  if (*end != '\n' && *end != '\0') return false;
  *value = parsed;
  return true;
}

int GetMainThreadPid() { return getpid(); }

namespace base {

void SysInfoCycleClockShiftAccessor::SetShift(int shift) {
  __atomic_store_n(&CycleClock::g_cycle_clock_shift, shift, __ATOMIC_RELAXED);
}

namespace sysinfo_internal {
namespace {

// /proc/cpuinfo is written with a '.' decimal point whatever the process's
// locale.
double ParseDouble(const char* text, char** end) {
  return strtod_l(text, end, base::CLocale());
}

struct CpuInfoScan {
  bool saw_mhz = false;
  double cycles_per_second = 1.0;
  bool saw_bogo = false;
  double bogo_clock = 1.0;
  int num_cpus = 0;
  int max_cpu_id = 0;
  bool saw_timebase = false;
  double time_base_frequency = 1.0;

  void Examine(const char* line) {
    const char* colon = strchr(line, ':');
    // Text after the colon, when there is a colon.
    const char* rest = colon != nullptr ? colon + 1 : nullptr;
    char* end;
    if (!saw_mhz && strncasecmp(line, "cpu MHz", 7) == 0) {
      if (rest != nullptr) {
        cycles_per_second = ParseDouble(rest, &end) * 1000000.0;
        saw_mhz = *rest != '\0' && *end == '\0' && cycles_per_second > 0;
      }
    } else if (!saw_mhz && strncmp(line, "clock", 5) == 0) {
      if (rest != nullptr && *rest != '\0') {
        cycles_per_second = ParseDouble(rest, &end) * 1000000.0;
        saw_mhz = strcmp(end, "MHz") == 0 && cycles_per_second > 0;
      }
    } else if (strncasecmp(line, "bogomips", 8) == 0) {
      if (rest != nullptr) {
        bogo_clock = ParseDouble(rest, &end) * 1000000.0;
        saw_bogo = *rest != '\0' && *end == '\0' && bogo_clock > 0;
      }
    } else if (strncasecmp(line, "processor", 9) == 0) {
      ++num_cpus;
      if (rest != nullptr) {
        long id = strtol(rest, &end, 10);
        if (*rest != '\0' && *end == '\0' && id > max_cpu_id) {
          max_cpu_id = static_cast<int>(id);
        }
      }
    } else if (strncmp(line, "timebase", 8) == 0) {
      if (rest != nullptr && *rest != '\0') {
        double hz = ParseDouble(rest, &end);
        if (*end == '\0' && hz > 0) {
          time_base_frequency = hz;
          saw_timebase = true;
        }
      }
    }
  }

  // Feeds the file to Examine line by line through a fixed buffer; a line
  // longer than the buffer is examined in 1023-byte pieces.
  void Scan(int fd) {
    char buffer[1024];
    size_t length = 0;
    for (;;) {
      char* newline = static_cast<char*>(memchr(buffer, '\n', length));
      if (newline == nullptr && length < sizeof buffer - 1) {
        const size_t bytes_to_read = sizeof buffer - 1 - length;
        assert(bytes_to_read > 0);
        ssize_t n;
        do {
          n = read(fd, buffer + length, bytes_to_read);
        } while (n < 0 && errno == EINTR);
        if (n > 0) {
          length += static_cast<size_t>(n);
          continue;
        }
        if (length > 0) {  // a last line without a newline
          buffer[length] = '\0';
          Examine(buffer);
        }
        return;
      }
      const size_t line_length =
          newline != nullptr ? static_cast<size_t>(newline - buffer) : length;
      buffer[line_length] = '\0';
      Examine(buffer);
      const size_t consumed = newline != nullptr ? line_length + 1 : line_length;
      memmove(buffer, buffer + consumed, length - consumed);
      length -= consumed;
    }
  }
};

}  // namespace

SystemInfo ReadSystemInfo(const char* root) {
  const std::string prefix = root;
  CpuInfoScan scan;
  long khz;
  if (ReadLongFromFile(
          (prefix + "/sys/devices/system/cpu/cpu0/tsc_freq_khz").c_str(),
          &khz) ||
      ReadLongFromFile(
          (prefix + "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")
              .c_str(),
          &khz)) {
    scan.cycles_per_second = khz * 1000.0;
    scan.saw_mhz = true;
  }

  const std::string cpuinfo = prefix + "/proc/cpuinfo";
  int fd = open(cpuinfo.c_str(), O_RDONLY);
  if (fd == -1) {
    perror(cpuinfo.c_str());
  } else {
    scan.Scan(fd);
    close(fd);
  }

  SystemInfo info;
  info.cycles_per_second = scan.cycles_per_second;
  if (!scan.saw_mhz) {
    info.cycles_per_second = scan.saw_bogo
                                 ? scan.bogo_clock
                                 : static_cast<double>(
                                       EstimateCyclesPerSecond(1000));
  }
  if (scan.num_cpus == 0) {
    fprintf(stderr, "Failed to read num. CPUs correctly from /proc/cpuinfo\n");
  } else {
    if (scan.max_cpu_id + 1 != scan.num_cpus) {
      fprintf(stderr,
              "CPU ID assignments in /proc/cpuinfo seems messed up. This is "
              "usually caused by a bad BIOS.\n");
    }
    info.num_cpus = scan.num_cpus;
  }
  info.time_base_frequency =
      scan.saw_timebase ? scan.time_base_frequency : info.cycles_per_second;
  while (info.time_base_frequency >= 4294967296.0) {
    info.time_base_frequency /= 2;
    ++info.cycle_clock_shift;
  }
  return info;
}

}  // namespace sysinfo_internal
}  // namespace base

namespace {

pthread_once_t cpuinfo_init = PTHREAD_ONCE_INIT;
double cpuinfo_cycles_per_second = 1.0;
int cpuinfo_num_cpus = 1;
double cpuinfo_time_base_frequency = 1.0;

void InitializeSystemInfo() {
  const base::sysinfo_internal::SystemInfo info =
      base::sysinfo_internal::ReadSystemInfo("");
  cpuinfo_cycles_per_second = info.cycles_per_second;
  cpuinfo_num_cpus = info.num_cpus;
  cpuinfo_time_base_frequency = info.time_base_frequency;
  base::SysInfoCycleClockShiftAccessor::SetShift(info.cycle_clock_shift);
}

}  // namespace

int NumCPUs() {
  pthread_once(&cpuinfo_init, InitializeSystemInfo);
  return cpuinfo_num_cpus;
}

double NominalCPUFrequency() {
  pthread_once(&cpuinfo_init, InitializeSystemInfo);
  return cpuinfo_cycles_per_second;
}

double CycleClockFrequency() {
  pthread_once(&cpuinfo_init, InitializeSystemInfo);
  return cpuinfo_time_base_frequency;
}

int64_t EstimateCyclesPerSecond(int estimate_time_ms) {
  assert(estimate_time_ms > 0);
  const int64_t start = CycleClock::CounterNow();
  base::SleepFor(base::Milliseconds(estimate_time_ms));
  const int64_t end = CycleClock::CounterNow();
  return static_cast<int64_t>(1000.0 / estimate_time_ms *
                              static_cast<double>(end - start));
}

int GetCachedTID() {
  if (cached_tid == 0) cached_tid = GetTID();
  return cached_tid;
}
