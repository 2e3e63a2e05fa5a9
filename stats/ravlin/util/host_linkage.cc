#include "stats/ravlin/util/host_linkage.h"

#include <unistd.h>

#include <cstring>

// Weak and exported, so that a host's own definition wins for every caller.
#define HOST_HOOK extern "C" __attribute__((weak, visibility("default")))

HOST_HOOK bool JavaLauncherLinkage() { return false; }

HOST_HOOK bool PythonLauncherLinkage() { return false; }

HOST_HOOK bool RavlinGoLinkage() { return false; }

HOST_HOOK bool RavlinPythonLinkage() {
  if (PythonLauncherLinkage()) return true;
  return stats_ravlin::util::internal::LinkTargetNamesPython("/proc/self/exe");
}

namespace stats_ravlin {
namespace util {
namespace internal {

bool LinkTargetNamesPython(const char* link_path) {
  constexpr size_t kMaxPath = 4096;
  char path[kMaxPath + 1];
  const ssize_t n = readlink(link_path, path, kMaxPath);
  if (n < 0) return false;
  path[n] = '\0';
  return strstr(path, "python") != nullptr;
}

}  // namespace internal
}  // namespace util
}  // namespace stats_ravlin
