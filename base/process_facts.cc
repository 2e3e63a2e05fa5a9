#include "base/process_facts.h"

#include <errno.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "base/logging.h"
#include "base/once.h"
#include "base/procfs.h"
#include "base/site_settings.h"

namespace {

TavrelOnceType hostname_once = TAVREL_ONCE_INIT;
const char* hostname = nullptr;  // written once under hostname_once

void InitHostname() {
  char buf[1024];
  if (gethostname(buf, sizeof buf) != 0) buf[0] = '\0';
  buf[sizeof buf - 1] = '\0';
  hostname = strdup(base::internal::ShortHostname(buf).c_str());
}

}  // namespace

const char* Hostname() {
  TavrelOnceInit(&hostname_once, &InitHostname);
  return hostname;
}

bool GetCurrentDirectory(std::string* dir) {
  std::vector<char> buf(128);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return false;
    buf.resize(buf.size() * 2);
  }
  dir->assign(buf.data());
  return true;
}

int LimitPhysicalMemory(double fraction, bool vary_by_pid) {
  CHECK(fraction >= 0.01);
  static const double kMultipliers[4] = {1.0, 0.95, 0.90, 0.85};
  const double multiplier = vary_by_pid ? kMultipliers[getpid() % 4] : 1.0;
  double limit = static_cast<double>(
      static_cast<int64>(PhysicalMem() * fraction * multiplier));
  if (limit > 2147483647.0) {
    LOG(WARNING) << "Memory limit requested (" << static_cast<int64>(limit)
                 << ") exceed the maximum possible (due rlimit structure). ";
    limit = 2147483647.0 * multiplier;
    LOG(WARNING) << "Enforcing limit of " << static_cast<int64>(limit)
                 << " instead.";
  }
  struct rlimit r;
  r.rlim_cur = r.rlim_max = static_cast<rlim_t>(limit);
  return setrlimit(RLIMIT_AS, &r);
}

int64 GetPhysicalMemoryLimit() {
  struct rlimit r;
  if (getrlimit(RLIMIT_AS, &r) != 0) return 0;
  return static_cast<int64>(r.rlim_cur);
}

namespace base {
namespace internal {

std::string ShortHostname(const char* name) {
  const char* dot = strchr(name, '.');
  if (dot != nullptr && strcmp(dot, site::kProductionDomainSuffix) == 0) {
    return std::string(name, dot - name);
  }
  return name;
}

}  // namespace internal
}  // namespace base
