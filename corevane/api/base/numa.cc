#include "corevane/api/base/numa.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>

#include "base/raw_logging.h"
#include "base/sysinfo.h"
#include "corevane/api/base/kernel_entry.h"
#include "corevane/api/base/line_reader.h"
#include "corevane/api/base/signal_safe.h"

namespace corevane {
namespace api {
namespace base {

using internal::LineReader;
using internal::signal_safe_close;
using internal::signal_safe_open;
using internal::signal_safe_strtou64;

Atomic32 NumaUtil::node_map_[NumaUtil::kMaxCpus];
Atomic32 NumaUtil::initialized_ = 0;

void NumaUtil::Init() {
  if (::base::subtle::Acquire_Load(&initialized_) != 0) return;
  InitSlow();
}

void NumaUtil::InitSlow() {
  int table[kMaxCpus];
  for (int& entry : table) entry = -1;
  const int n = NumCPUs();
  const int status = n <= kMaxCpus ? TryMap(table, n) : -1;
  for (int cpu = 0; cpu < n && cpu < kMaxCpus; ++cpu) {
    ::base::subtle::NoBarrier_Store(&node_map_[cpu], table[cpu]);
  }
  ::base::subtle::Release_Store(&initialized_, status);
}

int NumaUtil::NodeOfCpu(int cpu) {
  if (cpu < 0 || cpu >= kMaxCpus || Status() == 0) return -1;
  return ::base::subtle::NoBarrier_Load(&node_map_[cpu]);
}

int NumaUtil::TryMap(int* table, int n) {
  int mapped = 0;
  bool error = false;
  int node = 0;
  for (; node < n && mapped < n && !error; ++node) {
    mapped += ParseNode(node, table, &error, n);
  }
  for (int cpu = 0; cpu < n; ++cpu) {
    if (table[cpu] == -1) error = true;
  }
  if (error) {
    for (int cpu = 0; cpu < n; ++cpu) table[cpu] = -1;
    return -1;
  }
  return node;
}

int NumaUtil::ParseNode(int node, int* table, bool* error, int n) {
  char buffer[kBufLen];
  const int length = internal::FormatKernelPath(
      buffer, sizeof(buffer), "/sys/devices/system/node/node%d/cpulist", node);
  const int fd = length < static_cast<int>(sizeof(buffer))
                     ? signal_safe_open(buffer, O_RDONLY)
                     : -1;
  if (fd < 0) {
    RAW_LOG(ERROR, "Failed to open %s [%d]", buffer, errno);
    *error = true;
    return 0;
  }
  // The path buffer becomes the line buffer; keep the path for messages.
  char path[kBufLen];
  memcpy(path, buffer, sizeof(path));
  LineReader reader(fd, buffer, sizeof(buffer));
  int err = 0;
  const char* line = reader.Next(&err);
  if (signal_safe_close(fd) != 0) {
    RAW_LOG(ERROR, "Failed to close %s [%d]", path, errno);
  }
  if (line == nullptr) {
    RAW_LOG(ERROR, "Failed to read nodelist [%d]", err);
    *error = true;
    return 0;
  }

  // Items separated by ',' and ended by a newline: "5", or "a-b" with a < b.
  int count = 0;
  const char* p = line;
  for (;;) {
    const char* end;
    const uint64_t first = signal_safe_strtou64(p, &end, 10, &err);
    uint64_t last = first;
    if (err == 0 && first < static_cast<uint64_t>(n) && *end == '-') {
      last = signal_safe_strtou64(end + 1, &end, 10, &err);
      if (err == 0 && last <= first) err = -EINVAL;
    }
    if (err != 0 || first >= static_cast<uint64_t>(n) ||
        last >= static_cast<uint64_t>(n)) {
      RAW_LOG(ERROR, "Failed to parse buffer %s [%d]", line, err);
      *error = true;
      return 0;
    }
    for (uint64_t cpu = first; cpu <= last; ++cpu) {
      table[cpu] = node;
      ++count;
    }
    p = end;
    if (*p == ',') {
      ++p;
      continue;
    }
    if (*p == '\n') break;
    RAW_LOG(ERROR, "Failed to parse buffer %s", line);
    *error = true;
    return 0;
  }
  return count;
}

void* NumaUtil::AllocOn(int node, size_t len, bool strict) {
  Init();
  if (node < 0 || node >= kMaxNodes) return nullptr;
  void* memory = mmap(nullptr, len, PROT_READ | PROT_WRITE,
                      MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  uint64_t mask[kNumWords] = {};
  mask[node / 64] = uint64_t{1} << (node % 64);
  const long kBind = 2, kPreferred = 1;
  const long result = internal::KernelSyscall(
      SYS_mbind, reinterpret_cast<long>(memory), static_cast<long>(len),
      strict ? kBind : kPreferred, reinterpret_cast<long>(mask), kMaxNodes, 0);
  if (result != 0) RAW_LOG(FATAL, "mbind failed: %d", static_cast<int>(-result));
  return memory;
}

}  // namespace base
}  // namespace api
}  // namespace corevane
