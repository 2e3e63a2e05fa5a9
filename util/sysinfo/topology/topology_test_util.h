// Helpers of the topology tests: CPU sets from lists and a log collector.
#ifndef UTIL_SYSINFO_TOPOLOGY_TOPOLOGY_TEST_UTIL_H_
#define UTIL_SYSINFO_TOPOLOGY_TOPOLOGY_TEST_UTIL_H_

#include <sched.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/log_sink.h"
#include "util/os/core/cpu_set.h"

inline cpu_set_t Of(std::initializer_list<int> cpus) {
  cpu_set_t set = util_os_core::CpuSetMakeEmpty();
  for (int cpu : cpus) util_os_core::CpuSetInsert(cpu, &set);
  return set;
}

// Collects the log lines of the calling process while it lives.
class Collector : public LogSink {
 public:
  Collector() { AddLogSink(this); }
  ~Collector() override { RemoveLogSink(this); }
  void Send(const Entry& e) override { lines.emplace_back(e.text, e.text_length); }
  bool HasPrefix(const std::string& prefix) const {
    for (const std::string& l : lines) {
      if (l.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
};

#endif  // UTIL_SYSINFO_TOPOLOGY_TOPOLOGY_TEST_UTIL_H_
