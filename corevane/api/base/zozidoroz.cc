#include "corevane/api/base/zozidoroz.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/malloc_hook.h"
#include "base/raw_logging.h"
#include "base/sysinfo.h"
#include "base/vlog_is_on.h"
#include "corevane/api/base/kernel_entry.h"
#include "corevane/api/base/line_reader.h"
#include "corevane/api/base/signal_safe.h"

DEFINE_bool(corevane_api_zozidoroz_disable, false, "Disable the use of Zozidoroz");
DEFINE_bool(corevane_api_thread_timers_disable, false,
            "Disable the use of per-thread timers");
DEFINE_bool(corevane_api_preempt_protect_disable, false,
            "Disable the use of per-thread short-term preemption protection");

namespace corevane {
namespace api {
namespace base {

using ::base::subtle::Acquire_Load;
using ::base::subtle::NoBarrier_Load;
using ::base::subtle::NoBarrier_Store;
using ::base::subtle::Release_Store;
using internal::FormatKernelPath;
using internal::LineReader;
using internal::signal_safe_close;
using internal::signal_safe_open;
using internal::signal_safe_strtou64;
using internal::signal_safe_write;

namespace {

// The pages are mapped without hooks; they are unmapped the same way.
int munmap(void* start, size_t size) { return MallocHook::UnhookedMUnmap(start, size); }

const char kVersionPrefix[] = "Version: ";
const char kDummyLine[] = "Contents: Offset Size Access Name\n";
const char kRead[] = "r- ";
const char kWrite[] = "-w ";

// Parses a number in base 16 after a "0x" or "0X" prefix, else base 10.
uint64_t ParseAutomaticBase(const char* text, const char** end, int* err) {
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return signal_safe_strtou64(text, end, hex ? 16 : 10, err);
}

// Reads the first line of path (buffer of 20 bytes) into line; logs and
// returns false on failure.
bool ReadShortFile(const char* path, char* line, size_t size) {
  const int fd = signal_safe_open(path, O_RDONLY);
  if (fd < 0) {
    RAW_LOG(ERROR, "Failed to open %s [%d]", path, errno);
    return false;
  }
  char buffer[20];
  LineReader reader(fd, buffer, sizeof(buffer));
  int err = 0;
  const char* text = reader.Next(&err);
  bool ok = true;
  if (text == nullptr) {
    RAW_LOG(ERROR, "Failed to read %s [%d]", path, err);
    ok = false;
  } else {
    const size_t length = strnlen(text, size - 1);
    memcpy(line, text, length);
    line[length] = '\0';
  }
  if (signal_safe_close(fd) != 0) {
    RAW_LOG(ERROR, "Failed to close %s [%d]", path, errno);
    ok = false;
  }
  return ok;
}

}  // namespace

const char* const Zozidoroz::kZozidorozFieldNames[kNumMetrics] = {
    "SLEEP_COUNT\n",
    "CONTEXT_SWITCH_COUNT\n",
    "SLEEP_TIME\n",
    "CPUWAIT_TIME\n",
    "HZ_ACCURATE_RUN_TIME\n",
    "HZ_ACCURATE_MONOTONIC_TIME\n",
    "THREAD_ITIMER\n",
    "THREAD_RTIMER\n",
    "PREEMPT_PROTECT\n",
    "IN_GRACE_PERIOD\n",
    "MIGRATION_COUNT\n",
    "IOWAIT_COUNT\n",
    "IOWAIT_TIME\n",
    "INTRAGROUP_CPUWAIT_TIME\n",
    "IO_SERVICE_TIME\n",
    "IO_SEEK_SECT\n",
    "IO_XFER_SECT\n",
    "KUCHAN_INVALID\n",
    "SCHED_UNUSED\n",
    "SCHED_UNUSED2\n",
    "END_MARKER\n",
};

Zozidoroz::AtomicField Zozidoroz::fields_[kNumMetrics];
Atomic32 Zozidoroz::major_version_ = 0;
Atomic32 Zozidoroz::minor_version_ = 0;
Atomic32 Zozidoroz::initialized_ = 0;
Atomic32 Zozidoroz::init_failed_ = 0;
Atomic32 Zozidoroz::have_thread_timers_ = 0;
Atomic32 Zozidoroz::local_pid_ = 0;
thread_local Zozidoroz* Zozidoroz::local_instance_ = nullptr;

uint64_t Zozidoroz::Field::Read() const {
  RAW_CHECK(Valid(), "field invalid");
  Zozidoroz* zozidoroz = GetThisThreadHandle();
  RAW_CHECK(zozidoroz, "zozidoroz not available");
  return internal::ReadVariableUnsigned(reinterpret_cast<char*>(zozidoroz) + offset,
                                        width);
}

void Zozidoroz::Field::Write(uint64_t v) const {
  RAW_CHECK(Valid(), "field invalid");
  Zozidoroz* zozidoroz = GetThisThreadHandle();
  RAW_CHECK(zozidoroz, "zozidoroz not available");
  internal::WriteVariableUnsigned(reinterpret_cast<char*>(zozidoroz) + offset, width,
                                  v);
}

bool Zozidoroz::Available() {
  char path[4096];
  const size_t count = FormatKernelPath(path, sizeof(path), "/proc/zozidoroz");
  RAW_CHECK(count < sizeof(path), "path truncated");
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IROTH) == 0) {
    NoBarrier_Store(&init_failed_, 1);
    return false;
  }
  return Initialize();
}

bool Zozidoroz::Initialize() {
  if (NoBarrier_Load(&init_failed_)) return false;
  if (FLAGS_corevane_api_zozidoroz_disable) {
    NoBarrier_Store(&init_failed_, 1);
    return false;
  }
  char path[4096];
  const size_t count = FormatKernelPath(path, sizeof(path), "/proc/zozidoroz");
  RAW_CHECK(count < sizeof(path), "path truncated");
  const int fd = signal_safe_open(path, O_RDONLY);
  if (fd < 0) {
    RAW_LOG(ERROR, "Failed to open /proc/zozidoroz [%d]", errno);
    NoBarrier_Store(&init_failed_, 1);
    return false;
  }
  ParseZozidoroz(fd);
  if (signal_safe_close(fd) != 0) {
    RAW_LOG(ERROR, "Failed to close /proc/zozidoroz [%d]", errno);
  }
  if (MapZozidoroz() == nullptr) {
    NoBarrier_Store(&init_failed_, 1);
    return false;
  }
  NoBarrier_Store(&local_pid_, getpid());
  const int major = NoBarrier_Load(&major_version_);
  const int minor = NoBarrier_Load(&minor_version_);
  NoBarrier_Store(&have_thread_timers_,
                  !FLAGS_corevane_api_thread_timers_disable && (major > 0 || minor > 5));
  if (NoBarrier_Load(&init_failed_)) return false;
  Release_Store(&initialized_, 1);
  return true;
}

void Zozidoroz::ParseZozidoroz(int fd) {
  char buffer[80];
  LineReader reader(fd, buffer, sizeof(buffer));
  int err = 0;
  const char* line = reader.Next(&err);
  if (line == nullptr) {
    RAW_LOG(ERROR, "Could not get zozidoroz version [%d]", err);
    NoBarrier_Store(&init_failed_, 1);
    return;
  }
  const size_t prefix = sizeof(kVersionPrefix) - 1;
  const char* end = nullptr;
  int parse_err = 0;
  uint64_t version = 0;
  if (strncmp(line, kVersionPrefix, prefix) == 0) {
    version = signal_safe_strtou64(line + prefix, &end, 10, &parse_err);
  }
  if (end == nullptr || parse_err != 0 || version > 0xFFFFFFFFu) {
    RAW_LOG(ERROR, "Could not parse zozidoroz version [%d]",
            parse_err != 0 ? -parse_err : EINVAL);
    NoBarrier_Store(&init_failed_, 1);
    return;
  }
  const int major = static_cast<int>(version >> 16);
  const int minor = static_cast<int>(version & 0xFFFF);
  if (major != kSupportedMajorVersion) {
    RAW_LOG(ERROR, "Unsupported zozidoroz version %d (want %d)", major,
            kSupportedMajorVersion);
    NoBarrier_Store(&init_failed_, 1);
    return;
  }
  NoBarrier_Store(&major_version_, major);
  NoBarrier_Store(&minor_version_, minor);

  line = reader.Next(&err);
  if (line == nullptr) {
    RAW_LOG(ERROR, "Could not get dummy line [%d]", err);
    NoBarrier_Store(&init_failed_, 1);
    return;
  }
  if (strcmp(line, kDummyLine) != 0) {
    RAW_LOG(ERROR, "Bad dummy line [%s]", line);
    NoBarrier_Store(&init_failed_, 1);
    return;
  }
  while (!NoBarrier_Load(&init_failed_)) {
    line = reader.Next(&err);
    if (line == nullptr) {
      if (err != 0) RAW_LOG(ERROR, "Error reading from Zozidoroz file [%d]", err);
      return;
    }
    ParseFieldLine(line);
  }
}

bool Zozidoroz::ParseFieldLine(const char* line) {
  const char* end = nullptr;
  int err = 0;
  const uint64_t offset = signal_safe_strtou64(line, &end, 10, &err);
  // A field must lie inside the page.
  if (err != 0 || *end == '\0' || offset >= kPageSize) {
    RAW_LOG(ERROR, "Could not parse zozidoroz line (offset): %s [%d]", line,
            err != 0 ? -err : ERANGE);
    NoBarrier_Store(&init_failed_, 1);
    return false;
  }
  const uint64_t width = signal_safe_strtou64(end + 1, &end, 10, &err);
  // Only the widths one machine access can read; the field must end inside
  // the page.
  const bool width_ok = width == 1 || width == 2 || width == 4 || width == 8;
  if (err != 0 || *end == '\0' || !width_ok || offset + width > kPageSize) {
    RAW_LOG(ERROR, "Could not parse zozidoroz line (width): %s [%d]", line,
            err != 0 ? -err : ERANGE);
    NoBarrier_Store(&init_failed_, 1);
    return false;
  }
  const char* access = end + 1;
  if (strncmp(access, kRead, 3) != 0 && strncmp(access, kWrite, 3) != 0) {
    RAW_LOG(ERROR, "Could not parse zozidoroz line (perms): %s", line);
    NoBarrier_Store(&init_failed_, 1);
    return false;
  }
  const char* name = access + 3;
  for (int m = 0; m < kNumMetrics; ++m) {
    if (strcmp(name, kZozidorozFieldNames[m]) == 0) {
      NoBarrier_Store(&fields_[m].offset, static_cast<Atomic32>(offset));
      NoBarrier_Store(&fields_[m].width, static_cast<Atomic32>(width));
      return true;
    }
  }
  const size_t length = strcspn(name, "\n");
  RAW_LOG(INFO, "Ignored unknown field: %.*s", static_cast<int>(length), name);
  return true;
}

Zozidoroz* Zozidoroz::MapZozidoroz() {
  char path[4096];
  const size_t count = FormatKernelPath(path, sizeof(path), "/dev/zozidoroz");
  RAW_CHECK(count < sizeof(path), "path truncated");
  const int fd = signal_safe_open(path, O_RDWR);
  if (fd < 0) {
    RAW_LOG(ERROR, "Failed to open /dev/zozidoroz [%d]", errno);
    return nullptr;
  }
  void* page = MallocHook::UnhookedMMap(nullptr, kPageSize, PROT_READ | PROT_WRITE,
                                        MAP_SHARED, fd, 0);
  const int map_errno = errno;
  if (signal_safe_close(fd) != 0) {
    RAW_LOG(ERROR, "Failed to close /dev/zozidoroz [%d]", errno);
  }
  if (page == MAP_FAILED) {
    if (map_errno != EEXIST) {
      RAW_LOG(ERROR, "Failed to mmap /dev/zozidoroz [%d]", map_errno);
      return nullptr;
    }
    page = FindMappedPage();
    if (page == nullptr) return nullptr;
  }
  if (VLOG_IS_ON(1)) {
    RAW_LOG(INFO, "Successfully mapped /dev/zozidoroz for thread: %d", GetTID());
  }
  return static_cast<Zozidoroz*>(page);
}

// The kernel maps a thread's page once; a second mapping fails with EEXIST
// and the page's address is published per thread.
Zozidoroz* Zozidoroz::FindMappedPage() {
  char path[4096];
  const size_t count =
      FormatKernelPath(path, sizeof(path), "/proc/self/task/%d/zozidoroz", GetTID());
  RAW_CHECK(count < sizeof(path), "path truncated");
  char line[20];
  if (!ReadShortFile(path, line, sizeof(line))) return nullptr;
  const char* end = nullptr;
  int err = 0;
  const uint64_t address = ParseAutomaticBase(line, &end, &err);
  if (err != 0) {
    RAW_LOG(ERROR, "Failed to parse %s", path);
    return nullptr;
  }
  if (address == 0) {
    RAW_LOG(ERROR, "Didn't find zozidoroz address in %s", path);
    return nullptr;
  }
  return reinterpret_cast<Zozidoroz*>(address);
}

void Zozidoroz::Uninitialize(bool all) {
  if (local_instance_ != nullptr) {
    PCHECK(0 == munmap(reinterpret_cast<void *>(local_instance_), 4096));
    local_instance_ = nullptr;
  }
  if (!all) return;
  NoBarrier_Store(&major_version_, 0);
  NoBarrier_Store(&minor_version_, 0);
  for (AtomicField& f : fields_) {
    NoBarrier_Store(&f.offset, 0);
    NoBarrier_Store(&f.width, 0);
  }
  Release_Store(&initialized_, 0);
  NoBarrier_Store(&init_failed_, 0);
  NoBarrier_Store(&have_thread_timers_, 0);
  NoBarrier_Store(&local_pid_, 0);
}

bool Zozidoroz::Usable() { return InitIfNecessary(); }

void Zozidoroz::GetVersion(int* major, int* minor) {
  InitIfNecessary();
  GetVersionInitialized(major, minor);
}

void Zozidoroz::GetVersionInitialized(int* major, int* minor) {
  CHECK(major != __null);
  CHECK(minor != __null);
  if (!Initialized()) {
    *major = -1;
    *minor = -1;
    return;
  }
  *major = NoBarrier_Load(&major_version_);
  *minor = NoBarrier_Load(&minor_version_);
}

bool Zozidoroz::HaveVersion(int major, int minor) {
  int have_major, have_minor;
  GetVersion(&have_major, &have_minor);
  return have_major >= 0 && have_major == major && have_minor >= minor;
}

Zozidoroz::Field Zozidoroz::GetField(Metric metric) {
  if (metric < 0 || metric >= kNumMetrics || !Usable()) return Field{0, 0};
  return Field{static_cast<uint32_t>(NoBarrier_Load(&fields_[metric].offset)),
               static_cast<uint32_t>(NoBarrier_Load(&fields_[metric].width))};
}

Zozidoroz* Zozidoroz::GetThisThreadHandle() {
  if (!ThreadHasValidHandle()) return CreateHandle();
  RAW_CHECK(Initialized(), "uninitialized kuchan shouldn't have handle");
  return local_instance_;
}

bool Zozidoroz::ThreadHasValidHandle() {
  if (local_instance_ == nullptr) return false;
  RAW_CHECK(::base::subtle::NoBarrier_Load(&local_pid_) == getpid(),
            "pid has changed - fork without exec?");
  return true;
}

Zozidoroz* Zozidoroz::CreateHandle() {
  if (!InitIfNecessary()) return nullptr;
  Zozidoroz* page = MapZozidoroz();
  if (page == nullptr) {
    RAW_LOG(ERROR, "Failed to map Zozidoroz page for thread %d", GetTID());
    return nullptr;
  }
  local_instance_ = page;
  return page;
}

bool Zozidoroz::HaveThreadTimers() {
  return Usable() && NoBarrier_Load(&have_thread_timers_) != 0;
}

// THREAD_RTIMER for the monotonic timer, THREAD_ITIMER for any other type.
Zozidoroz::Field Zozidoroz::TimerField(int type) {
  return GetField(type == MONOTONIC_TIMER ? THREAD_RTIMER : THREAD_ITIMER);
}

bool Zozidoroz::GetTimerClockAtLastUpdateNs(int type, uint64_t* out) {
  if (!HaveThreadTimers()) return false;
  Field clock;
  if (type == RUN_TIME_TIMER) {
    clock = GetField(HZ_ACCURATE_RUN_TIME);
  } else if (type == MONOTONIC_TIMER) {
    clock = GetField(HZ_ACCURATE_MONOTONIC_TIME);
  } else {
    return false;
  }
  if (!clock.Valid()) return false;
  *out = clock.Read();
  return true;
}

bool Zozidoroz::SetAbsoluteExpiry(int type, uint64_t t) {
  if (!HaveThreadTimers()) return false;
  const Field timer = TimerField(type);
  if (!timer.Valid()) return false;
  timer.Write(t & ~uint64_t{1});
  return true;
}

bool Zozidoroz::SetRelativeExpiry(int type, uint64_t t) {
  if (!HaveThreadTimers()) return false;
  const Field timer = TimerField(type);
  if (!timer.Valid()) return false;
  timer.Write(t | 1);
  return true;
}

bool Zozidoroz::GetAbsoluteExpiry(int type, uint64_t* out) {
  if (!HaveThreadTimers()) return false;
  const Field timer = TimerField(type);
  if (!timer.Valid()) return false;
  *out = timer.Read();
  return true;
}

bool Zozidoroz::GetRelativeExpiry(int type, uint64_t* out) {
  uint64_t e;
  if (!GetAbsoluteExpiry(type, &e)) return false;
  if (e == 0 || (e & 1) != 0) {
    *out = e & ~uint64_t{1};
    return true;
  }
  uint64_t clock;
  if (!GetTimerClockAtLastUpdateNs(type, &clock)) return false;
  *out = (e > clock ? e : clock) - clock;
  return true;
}

bool Zozidoroz::GetThreadTimerSigNo(int* out) {
  if (!HaveThreadTimers()) return false;
  char path[4096];
  const size_t count = FormatKernelPath(
      path, sizeof(path), "/proc/self/task/%d/zozidoroz_timer_signo", GetTID());
  RAW_CHECK(count < sizeof(path), "path truncated");
  const int fd = signal_safe_open(path, O_RDONLY);
  if (fd < 0) {
    RAW_LOG(ERROR, "Zozidoroz: Error opening: %s [%d]", path, errno);
    return false;
  }
  char buffer[20];
  LineReader reader(fd, buffer, sizeof(buffer));
  int err = 0;
  const char* line = reader.Next(&err);
  bool ok = false;
  if (line == nullptr) {
    RAW_LOG(ERROR, "Failed to read %s [%d]", path, err);
  } else {
    const char* end = nullptr;
    const uint64_t sig = signal_safe_strtou64(line, &end, 10, &err);
    if (err != 0 || sig > 0x7FFFFFFF || (*end != '\n' && *end != '\0')) {
      RAW_LOG(ERROR, "Zozidoroz: Error parsing ThreadTimerSigNo: %s [%d]", path,
              err != 0 ? -err : EINVAL);
    } else {
      *out = static_cast<int>(sig);
      ok = true;
    }
  }
  if (signal_safe_close(fd) != 0) {
    RAW_LOG(ERROR, "Failed to close %s [%d]", path, errno);
    ok = false;
  }
  return ok;
}

bool Zozidoroz::SetThreadTimerSigNo(int sig) {
  if (!HaveThreadTimers()) return false;
  char path[4096];
  size_t count = FormatKernelPath(path, sizeof(path),
                                  "/proc/self/task/%d/zozidoroz_timer_signo", GetTID());
  RAW_CHECK(count < sizeof(path), "path truncated");
  char buf[32];
  count = snprintf(buf, sizeof(buf), "%d", sig);
  RAW_CHECK(count < sizeof(buf), "signal truncated");
  const int fd = signal_safe_open(path, O_WRONLY);
  if (fd < 0) {
    RAW_LOG(ERROR, "Zozidoroz: error opening: %s [%d]", path, errno);
    return false;
  }
  size_t written = 0;
  signal_safe_write(fd, buf, count, &written);
  bool ok = written == count;
  if (!ok) {
    RAW_LOG(ERROR, "Zozidoroz: error writing to ThreadTimerSigno: %s [%d]", path, errno);
  }
  if (signal_safe_close(fd) != 0) {
    RAW_LOG(ERROR, "Failed to close %s [%d]", path, errno);
    ok = false;
  }
  return ok;
}

}  // namespace base
}  // namespace api
}  // namespace corevane
