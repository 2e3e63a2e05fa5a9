#include "base/procfs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/strerror.h"
#include "base/vlog_is_on.h"

DEFINE_string(procfs_prefix, "",
              "string to prepend to /proc filenames opened via OpenProcFile");

namespace {

Mutex error_map_lock(base::LINKER_INITIALIZED);
std::map<std::string, int>* error_map;  // guarded by error_map_lock

// Whether a message limited by key may still be written.
bool ShouldLog(const std::string& key) { return NumTimesLogged(key) < 3; }

const char* mem_device = "/dev/mem";        // the test seam's paths
const char* membus_device = "/dev/membus";

}  // namespace

int NumTimesLogged(const std::string& key) {
  MutexLock l(&error_map_lock);
  if (error_map == nullptr) error_map = new std::map<std::string, int>;
  return (*error_map)[key]++;
}

void ConstructFilename(const char* name_format, int pid, char* buf, int buf_size) {
  if (pid == 0) pid = getpid();
  int written;
  const std::string& prefix = FLAGS_procfs_prefix;
  if (prefix.empty() || strncmp(name_format, "/proc", 5) != 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    written = snprintf(buf, buf_size, name_format, pid, pid);
  } else {
    const int n = snprintf(buf, buf_size, "%s", prefix.c_str());
    CHECK(n < buf_size);
    written = n + snprintf(buf + n, buf_size - n, name_format, pid, pid);
#pragma GCC diagnostic pop
  }
  CHECK(written < buf_size);
}

FILE* OpenProcFileInternal(const char* name_format, const char* path,
                           bool log_on_error) {
  FILE* f = fopen(path, "r");
  if (f == nullptr && log_on_error) {
    const int saved_errno = errno;
    if (ShouldLog(name_format)) {
      LOG(ERROR) << name_format << ": " << "Error opening file " << path
                 << " for reading: " << StrError(saved_errno);
    }
  }
  return f;
}

FILE* OpenProcFile(const char* name_format, int pid) {
  char name[4096];
  ConstructFilename(name_format, pid, name, sizeof name);
  return OpenProcFileInternal(name_format, name, true);
}

bool ProcFileReadable(const char* name_format, int pid) {
  char name[4096];
  ConstructFilename(name_format, pid, name, sizeof name);
  return access(name, R_OK) == 0;
}

void CacheProcFile(const char*, int, FILE* stream) { fclose(stream); }

bool VScanFileForKeyword(FILE* f, const char* keyword, const char* format,
                         va_list args, bool quiet) {
  CHECK(0 == ftell(f));
  char scan_format[1024];
  const int n = format != nullptr
                    ? snprintf(scan_format, sizeof scan_format, "%s %s\n",
                               keyword, format)
                    : snprintf(scan_format, sizeof scan_format, "%s%%%d[^\n]",
                               keyword, 4095);
  CHECK(n >= 0 && n < static_cast<int>(sizeof scan_format));
  char line[4096];
  while (fgets(line, sizeof line, f) != nullptr) {
    va_list copy;
    va_copy(copy, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int converted = vsscanf(line, scan_format, copy);
#pragma GCC diagnostic pop
    va_end(copy);
    if (converted == 1) return true;
  }
  const int saved_errno = errno;
  if (ferror(f)) {
    if (ShouldLog(keyword)) {
      LOG(ERROR) << keyword << ": " << "Error while reading: "
                 << StrError(saved_errno);
    }
  } else if (!quiet && ShouldLog(keyword)) {
    LOG(ERROR) << keyword << ": " << "not found";
  }
  return false;
}

bool ScanFileForKeyword(FILE* f, const char* keyword, const char* format,
                        ...) {
  if (fseek(f, 0, SEEK_SET) != 0) {
    const int saved_errno = errno;
    if (ShouldLog("ScanFileForKeyword")) {
      errno = saved_errno;
      PLOG(WARNING) << "ScanFileForKeyword" << ": " << "rewind()";
    }
    return false;
  }
  va_list args;
  va_start(args, format);
  const bool found = VScanFileForKeyword(f, keyword, format, args, false);
  va_end(args);
  return found;
}

namespace {

bool ReadProcKeywordInt(const char* name_format, int pid, const char* keyword,
                        const char* format, va_list args, bool quiet) {
  char name[4096];
  ConstructFilename(name_format, pid, name, sizeof name);
  FILE* f = OpenProcFileInternal(name_format, name, !quiet);
  if (f == nullptr) return false;
  const bool found = VScanFileForKeyword(f, keyword, format, args, quiet);
  fclose(f);
  return found;
}

}  // namespace

bool ReadProcKeyword(const char* name_format, int pid, const char* keyword,
                     const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool found = ReadProcKeywordInt(name_format, pid, keyword, format, args, false);
  va_end(args);
  return found;
}

bool ReadProcKeywordQuiet(const char* name_format, int pid, const char* keyword,
                          const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool found = ReadProcKeywordInt(name_format, pid, keyword, format, args, true);
  va_end(args);
  return found;
}

bool ReadProcField(const char* name_format, int pid, int field_num,
                   const char* format, ...) {
  char name[4096];
  ConstructFilename(name_format, pid, name, sizeof name);
  FILE* f = OpenProcFileInternal(name_format, name, true);
  if (f == nullptr) return false;
  const int fd = fileno(f);
  CHECK(0 == lseek(fd, 0, 1));
  std::string text;
  for (;;) {
    char chunk[4096];
    ssize_t n;
    do {
      n = read(fd, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
    // A short chunk that ends a line ends the file.
    if (n < static_cast<ssize_t>(sizeof chunk) && chunk[n - 1] == '\n') break;
  }

  size_t pos = 0;
  int found = 0;
  for (; found < field_num; ++found) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos == text.size()) break;
    while (pos < text.size() && text[pos] != ' ') ++pos;
  }
  bool ok = false;
  if (found < field_num) {
    if (ShouldLog(name_format)) {
      LOG(ERROR) << name_format << ": " << "found only " << found
                 << " field(s) (of " << field_num << " expected) in " << text
                 << " in file " << name;
    }
  } else {
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int converted = vsscanf(text.c_str() + pos, format, args);
#pragma GCC diagnostic pop
    va_end(args);
    ok = converted >= 1;
    if (!ok && ShouldLog(name_format)) {
      LOG(ERROR) << name_format << ": " << "error scanning field " << field_num
                 << " from " << (text.c_str() + pos) << " as " << format
                 << " in file " << name;
    }
  }
  fclose(f);
  return ok;
}

int ReadProcFileToString(const char* name_format, int pid, int max_size,
                         std::string* output) {
  CHECK(output != NULL);
  FILE* f = OpenProcFile(name_format, pid);
  output->clear();
  if (f == nullptr) return -1;
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(max_size) + 1]);
  int total = 0;
  for (;;) {
    const size_t n = fread(buffer.get(), 1, static_cast<size_t>(max_size - total), f);
    if (n == 0) break;
    output->append(buffer.get(), n);
    total += static_cast<int>(n);
  }
  fclose(f);
  return total;
}

bool ReadProcMap(const char* path, std::map<std::string, std::string>* map) {
  FILE* f = OpenProcFile(path, 0);
  if (f == nullptr) return false;
  char line[4096];
  while (fgets(line, sizeof line, f) != nullptr) {
    const char* colon = strchr(line, ':');
    if (colon == nullptr) continue;
    (*map)[std::string(line, static_cast<size_t>(colon - line))] = colon + 1;
  }
  fclose(f);
  return true;
}

int64 VirtualMemorySize(pid_t pid) {
  long long size;
  return ReadProcField("/proc/%d/stat", pid, 22, "%lld", &size) ? size : -1;
}

int64 VirtualProcessSize() { return VirtualMemorySize(0); }

int64 MemoryUsage(pid_t pid) {
  long long pages;
  if (!ReadProcField("/proc/%d/stat", pid, 23, "%lld", &pages)) return -1;
  return pages * getpagesize();
}

int64 UncachedMemoryUsageForExport() { return MemoryUsage(0); }

int GetProcessThreadCount(pid_t pid) {
  int threads;
  return ReadProcField("/proc/%d/stat", pid, 19, "%d", &threads) ? threads : -1;
}

bool ProcessPageFaults(pid_t pid, int64* minflt, int64* cminflt,
                       int64* majflt, int64* cmajflt) {
  long long values[4];
  if (!ReadProcField("/proc/%d/stat", pid, 9, "%lld %lld %lld %lld", &values[0],
                     &values[1], &values[2], &values[3])) {
    return false;
  }
  *minflt = values[0];
  *cminflt = values[1];
  *majflt = values[2];
  *cmajflt = values[3];
  return true;
}

bool GetMemoryStats(pid_t pid, MemoryStats* stats) {
  static const int64 page_size = getpagesize();
  long long vsize, rss, shared, code, library, data;
  if (!ReadProcField("/proc/%d/statm", pid, 0, "%lld %lld %lld %lld %lld %lld",
                     &vsize, &rss, &shared, &code, &library, &data)) {
    return false;
  }
  stats->vsize = vsize * page_size;
  stats->rss = rss * page_size;
  stats->shared = shared * page_size;
  stats->code = code * page_size;
  stats->data = data * page_size;
  return true;
}

pid_t ProcessParent(pid_t pid) {
  int parent;
  return ReadProcKeyword("/proc/%d/status", pid, "PPid:", " %d", &parent) ? parent : 0;
}

pid_t ThreadGroup(pid_t pid) {
  int group;
  return ReadProcKeyword("/proc/%d/status", pid, "Tgid:", " %d", &group) ? group : 0;
}

std::string ProcessName(pid_t pid) {
  char name[64];
  if (!ReadProcKeyword("/proc/%d/status", pid, "Name:", " %63s", name)) return "";
  return name;
}

pid_t ProcessGroup(pid_t pid) {
  if (!FLAGS_procfs_prefix.empty()) {
    unsigned long group;
    return ReadProcField("/proc/%d/stat", pid, 4, "%lu", &group)
               ? static_cast<pid_t>(group)
               : 0;
  }
  const pid_t group = getpgid(pid);
  if (group == -1) {
    const int saved_errno = errno;
    if (ShouldLog("ProcessGroup()")) {
      LOG(ERROR) << "ProcessGroup()" << ": " << "getpgid(" << pid
                 << ") failed: " << StrError(saved_errno);
    }
    return 0;
  }
  return group;
}

int NumOpenFDs() {
  int count;
  if (ReadProcKeywordQuiet("/proc/%d/status", getpid(), "open_files:", " %d",
                           &count)) {
    return count;
  }
  const int saved_errno = errno;
  if (ShouldLog("NumOpenFDs")) {
    errno = saved_errno;
    PLOG(WARNING) << "NumOpenFDs" << ": "
                  << "can't read /proc/self/status field open_files:";
  }
  return -1;
}

int CommandLine(pid_t pid, char* buf, int size) {
  FILE* f = OpenProcFile("/proc/%d/cmdline", pid);
  if (f == nullptr) return 0;
  const size_t n = fread(buf, 1, static_cast<size_t>(size), f);
  const bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) {
    if (ShouldLog("/proc/%d/cmdline")) {
      LOG(ERROR) << "/proc/%d/cmdline" << ": " << "error reading command line";
    }
    return 0;
  }
  return static_cast<int>(n);
}

std::string ProcessExePath(pid_t pid) {
  char link[4096];
  ConstructFilename("/proc/%d/exe", pid, link, sizeof link);
  char buf[4096 + 1];
  const ssize_t result = readlink(link, buf, sizeof buf);
  if (result < 1) {
    PLOG(ERROR) << "readlink(\"" << link << "\")";
    return "";
  }
  CHECK(result < static_cast<ssize_t>(sizeof(buf)));
  return std::string(buf, static_cast<size_t>(result));
}

bool ProcessList(std::vector<pid_t>* pids) {
  char name[4096];
  ConstructFilename("/proc", -1, name, sizeof name);
  DIR* dir = opendir(name);
  CHECK(dir);
  for (;;) {
    errno = 0;
    // readdir on a stream of our own is thread-safe; it replaces the
    // deprecated readdir_r.
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      if (errno == EINTR) continue;
      if (errno != 0) {
        const int saved_errno = errno;
        if (ShouldLog("ProcessList")) {
          errno = saved_errno;
          PLOG(WARNING) << "ProcessList" << ": " << "readdir_r failed.";
        }
      }
      break;
    }
    char* end;
    const long pid = strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0') pids->push_back(static_cast<pid_t>(pid));
  }
  closedir(dir);
  return true;
}

namespace {

const time_t kMeasurementPeriod = 300;
const time_t kMemUsageMeasurementPeriod = 300;

// A value read again once period seconds have passed since its reading.
class AgedValue {
 public:
  explicit AgedValue(time_t period) : period_(period) {}

  int64 Get(int64 (*read)()) {
    const time_t now = time(nullptr);
    MutexLock l(&mu_);
    if (!read_once_ || now - read_at_ >= period_) {
      value_ = read();
      read_at_ = now;
      read_once_ = true;
    }
    return value_;
  }

 private:
  const time_t period_;
  Mutex mu_;
  bool read_once_ = false;  // guarded by mu_
  time_t read_at_ = 0;      // guarded by mu_
  int64 value_ = 0;         // guarded by mu_
};

}  // namespace

int64 VirtualProcessSizeForExport() {
  static AgedValue* cache = new AgedValue(kMeasurementPeriod);
  return cache->Get(&VirtualProcessSize);
}

int64 MemoryUsageForExport() {
  static AgedValue* cache = new AgedValue(kMemUsageMeasurementPeriod);
  return cache->Get(&UncachedMemoryUsageForExport);
}

bool GetMemoryStatsForExport(MemoryStats* stats, int max_age_seconds) {
  static Mutex mu(base::LINKER_INITIALIZED);
  static MemoryStats kept;   // guarded by mu
  static time_t read_at;     // guarded by mu
  static bool read_once;     // guarded by mu
  const time_t now = time(nullptr);
  MutexLock l(&mu);
  if (!read_once || now - read_at >= max_age_seconds) {
    MemoryStats fresh;
    if (!GetMemoryStats(getpid(), &fresh)) return false;
    kept = fresh;
    read_at = now;
    read_once = true;
  }
  *stats = kept;
  return true;
}

namespace {

Mutex physical_mem_lock(base::LINKER_INITIALIZED);
bool physical_mem_computed = false;  // guarded by physical_mem_lock
int64 physical_mem = 0;              // guarded by physical_mem_lock

int64 PhysicalMemInternal() {
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) {
    if (ShouldLog("PhysicalMem")) {
      LOG(ERROR) << "PhysicalMem" << ": " << "Physical page size could not be obtained";
    }
    return 0;
  }
  long long totalK;
  CHECK(ReadProcKeyword("/proc/meminfo", 0, "MemTotal:", "%lld", &totalK));
  const int64 pages = totalK * 1024 / page;
  if (pages > 0) return pages * page;
  if (ShouldLog("PhysicalMem")) {
    LOG(ERROR) << "PhysicalMem" << ": " << "Physical number of pages could not be obtained";
  }
  return 0;
}

Mutex jiffie_lock(base::LINKER_INITIALIZED);
double jiffie_to_sec = -1.0;  // guarded by jiffie_lock

}  // namespace

int64 PhysicalMem() {
  MutexLock l(&physical_mem_lock);
  if (!physical_mem_computed) {
    physical_mem = PhysicalMemInternal();
    physical_mem_computed = true;
  }
  return physical_mem;
}

int64 FreeMem() {
  FILE* f = OpenProcFile("/proc/meminfo", 0);
  if (f == nullptr) return -1;
  long long free_k, buffers_k, cached_k;
  const bool ok = ScanFileForKeyword(f, "MemFree:", "%lld", &free_k) &&
                  ScanFileForKeyword(f, "Buffers:", "%lld", &buffers_k) &&
                  ScanFileForKeyword(f, "Cached:", "%lld", &cached_k);
  CacheProcFile("/proc/meminfo", 0, f);
  if (!ok) return -1;
  return (free_k + buffers_k + cached_k) * 1024;
}

time_t BootTime() {
  long boot;
  return ReadProcKeyword("/proc/stat", -1, "btime", "%ld", &boot) ? boot : 0;
}

namespace procfs_internal {

double LoadAverageFromFixedPoint(unsigned long value) {
  const unsigned long hundredths = (value & 0xFFFF) * 100 / 65536;
  return static_cast<double>(value >> 16) + static_cast<double>(hundredths) / 100.0;
}

void SetDevicePathsForTesting(const char* mem, const char* membus) {
  mem_device = mem != nullptr ? mem : "/dev/mem";
  membus_device = membus != nullptr ? membus : "/dev/membus";
}

}  // namespace procfs_internal

namespace procfs_internal {

void ResetCachesForTesting() {
  {
    MutexLock l(&physical_mem_lock);
    physical_mem_computed = false;
  }
  MutexLock l(&jiffie_lock);
  jiffie_to_sec = -1.0;
}

}  // namespace procfs_internal

double SystemLoadAverageForTimeRange(SystemLoadAverageTimeRange range) {
  struct sysinfo info;
  if (sysinfo(&info) != 0) {
    const int saved_errno = errno;
    const char* key = "SystemLoadAverageForTimeRange():sysinfo()";
    if (ShouldLog(key)) LOG(ERROR) << key << ": " << StrError(saved_errno);
    return 0;
  }
  return procfs_internal::LoadAverageFromFixedPoint(info.loads[range]);
}

double SystemLoadAverage() {
  return SystemLoadAverageForTimeRange(LOAD_AVERAGE_1_MINUTE);
}

double JiffiesToSec() {
  MutexLock l(&jiffie_lock);
  if (jiffie_to_sec < 0) {
    long hz = sysconf(_SC_CLK_TCK);
    if (hz < 1) {
      const int saved_errno = errno;
      LOG(ERROR) << "sysconf(_SC_CLK_TCK): " << StrError(saved_errno);
      hz = 100;
    } else if (hz != 100) {
      LOG(WARNING) << "Found clock_hz == " << hz << ", expected " << 100;
    }
    jiffie_to_sec = 1.0 / static_cast<double>(hz);
  }
  return jiffie_to_sec;
}

double GetIdleTimeRaw() {
  long long idle;
  if (!ReadProcKeyword("/proc/stat", -1, "cpu", "%*d %*d %*d %lld", &idle)) return -1;
  return static_cast<double>(idle) * JiffiesToSec();
}

namespace {

// Machine idle seconds when the library was loaded. Defined after the
// procfs_prefix flag, whose value the reading needs.
const double idle_time_base = GetIdleTimeRaw();

}  // namespace

double GetIdleTime() {
  const double now = GetIdleTimeRaw();
  if (now < 0 || idle_time_base < 0) return -1;
  return now - idle_time_base;
}

int64 MaxVMArea() {
  const uint64 page = static_cast<uint64>(sysconf(_SC_PAGESIZE));
  uint64 area = 0;
  for (uint64 step = uint64{1} << 62; step >= page; step /= 2) {
    void* p = mmap(nullptr, area + step, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      munmap(p, area + step);
      area += step;
    }
  }
  LOG(INFO) << "Max VM Area = " << area;
  return static_cast<int64>(area);
}

int64 NonKernelMem64() {
  int fd;
  do {
    fd = open(membus_device, O_RDONLY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return 0;
  const off64_t size = lseek64(fd, 0, SEEK_END);
  close(fd);
  return size < 0 ? 0 : size;
}

uint64 GetWriteBackRange(uint64 addr) {
  char name[4096];
  ConstructFilename("/proc/mtrr", -1, name, sizeof name);
  FILE* f = fopen(name, "r");
  if (f == nullptr) {
    if (ShouldLog("GetWriteBackRange")) {
      LOG(ERROR) << "GetWriteBackRange" << ": " << "Unable to open mtrr";
    }
    return 0;
  }
  uint64 lowest_other = ~uint64{0};
  uint64 start;
  do {
    start = addr;
    char line[1024];
    while (fgets(line, sizeof line, f) != nullptr) {
      // reg00: base=0x000000000 (    0MB), size= 2048MB, count=1: write-back
      char* cut = strrchr(line, ':');
      if (cut == nullptr || cut[1] == '\0') continue;
      *cut = '\0';
      const char* size_eq = strrchr(line, '=');
      if (size_eq == nullptr) continue;
      uint64 size = strtoul(size_eq + 1, nullptr, 0);
      size = size < 4096 ? size << 20 : ~uint64{0};
      const char* base_eq = strchr(line, '=');
      if (base_eq == nullptr || base_eq[1] == '\0') continue;
      errno = 0;
      const uint64 base = strtoul(base_eq + 1, nullptr, 0);
      if (base == ~uint64{0} && errno == ERANGE) continue;
      if (base + size < base) size = ~base;
      const bool write_back = strncmp(cut + 2, "write-back, ", 12) == 0;
      if (!write_back && base >= start && base < lowest_other) lowest_other = base;
      if (base <= addr && addr < base + size) addr = write_back ? base + size : base;
    }
    if (fseek(f, 0, SEEK_SET) != 0) {
      LOG(WARNING) << "GetWriteBackRange: Unable to reset /proc/mtrr, "
                   << "let's hope everything is in order";
    }
  } while (addr > start);
  fclose(f);
  if (lowest_other < addr) addr = lowest_other;
  return addr - 1;
}

namespace {

// Writes the complement of byte i and reads it back; puts the byte back
// when the memory kept the write.
bool ProbeByte(volatile unsigned char* memory, int64 i) {
  const unsigned char saved = memory[i];
  const unsigned char flipped = static_cast<unsigned char>(~saved);
  memory[i] = flipped;
  usleep(1);
  const bool kept = memory[i] == flipped;
  if (kept) memory[i] = saved;
  return kept;
}

}  // namespace

int64 UnmappedMem() {
  const uint64 phys = static_cast<uint64>(PhysicalMem());
  if (phys == 0) return 0;
  int fd;
  do {
    fd = open(mem_device, O_RDWR);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return 0;

  const uint64 kHundredMiB = uint64{100} << 20;
  const long page = sysconf(_SC_PAGESIZE);
  void* probe = mmap(nullptr, static_cast<size_t>(page), PROT_READ, MAP_SHARED, fd,
                     static_cast<off_t>(phys));
  if (probe == MAP_FAILED) {
    if (ShouldLog("UnmappedMem")) {
      LOG(ERROR) << "UnmappedMem" << ": "
                 << "Can't mmap /dev/mem to figure out lowest available virtual address";
    }
    close(fd);
    return 0;
  }
  munmap(probe, static_cast<size_t>(page));
  int stack_marker;
  uint64 len = reinterpret_cast<uint64>(&stack_marker) - reinterpret_cast<uint64>(probe) -
               kHundredMiB;
  void* mapped = MAP_FAILED;
  while (len > 0) {
    mapped = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                  static_cast<off_t>(phys));
    if (mapped != MAP_FAILED) break;
    len = len < kHundredMiB ? 0 : len - kHundredMiB;
  }
  close(fd);
  if (mapped == MAP_FAILED) {
    if (ShouldLog("UnmappedMem")) {
      LOG(ERROR) << "UnmappedMem" << ": "
                 << "Can't mmap /dev/mem to figure out unmapped memory";
    }
    return 0;
  }

  unsigned long long count;
  if (!ReadProcField("/proc/sys/kernel/num_e820_nonpae_physpages", -1, 0, "%llu",
                     &count)) {
    if (ShouldLog("UnmappedMem()")) {
      LOG(ERROR) << "UnmappedMem()" << ": " << "error reading number of pages from /proc";
    }
    count = 0;
  }
  if (count != 0) {
    munmap(mapped, len);
    const uint64 total = count * static_cast<uint64>(page);
    if (phys > total) {
      LOG(WARNING) << "UnmappedMem(): The kernel knows about more memory than the BIOS. ";
      return 0;
    }
    return static_cast<int64>(std::min(len, total - phys));
  }

  LOG(WARNING) << "UnmappedMem(): Unable to get number of physical pages "
               << "from the kernel. Trying to figure it out myself.";
  uint64 end = GetWriteBackRange(phys);
  if (end == phys - 1) {
    LOG(INFO) << "UnmappedMem(): No unmapped mem, bailing";
    munmap(mapped, len);
    return 0;
  }
  // The probe starts at byte end - phys, which must lie inside the mapping.
  if (end == 0) {
    LOG(WARNING) << "UnnmappedMem():  Unable to determine safe memory. "
                 << "Trying to probe all memory. "
                 << "This could be hazardous to your system.";
    end = phys + len - 1;
  }
  if (end - phys >= len) end = phys + len - 1;

  volatile unsigned char* memory = static_cast<volatile unsigned char*>(mapped);
  int64 i = static_cast<int64>(end - phys);
  if (ProbeByte(memory, i)) {
    munmap(mapped, len);
    return i + 1;
  }
  i /= 2;
  int64 step = i;
  while (step > 1 || step < -1) {
    const bool kept = ProbeByte(memory, i);
    step = kept ? (step < 0 ? -step : step) : (step > 0 ? -step : step);
    step /= 2;
    i += step;
  }
  i -= i % page;
  munmap(mapped, len);
  return i;
}

bool GetSwapDisks(std::set<dev_t>* devices) {
  FILE* f = OpenProcFile("/proc/swaps", -1);
  if (f == nullptr) {
    const int saved_errno = errno;
    if (ShouldLog("GetSwapDisks: OpenProcFile")) {
      errno = saved_errno;
      PLOG(WARNING) << "GetSwapDisks: OpenProcFile" << ": " << "Couldn't open /proc/swaps";
    }
    return false;
  }
  bool ok = true;
  bool first = true;
  char line[4176];
  while (fgets(line, sizeof line, f) != nullptr) {
    if (first) {
      first = false;
      if (strstr(line, "Filename") != nullptr) continue;
    }
    char path[sizeof line];
    int consumed = 0;
    if (sscanf(line, "%s%n", path, &consumed) != 1) {
      const int saved_errno = errno;
      if (ShouldLog("GetSwapDisks")) {
        errno = saved_errno;
        PLOG(WARNING) << "GetSwapDisks" << ": " << "Bad line in /proc/swaps: " << line;
      }
      ok = false;
      continue;
    }
    if (strstr(line + consumed, "private") != nullptr) {
      VLOG(2) << "Skipping per container swap " << path;
      continue;
    }
    VLOG(2) << "Adding swap path " << path;
    struct stat st;
    if (stat(path, &st) != 0) continue;
    const dev_t dev = S_ISBLK(st.st_mode) ? st.st_rdev : st.st_dev;
    VLOG(2) << "Adding dev " << std::hex << dev;
    devices->insert(dev);
  }
  fclose(f);
  return ok;
}
