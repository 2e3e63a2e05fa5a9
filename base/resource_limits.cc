#include "base/resource_limits.h"

#include <errno.h>
#include <string.h>
#include <sys/resource.h>

#include "base/commandlineflags.h"
#include "base/integral_types.h"
#include "base/logging.h"
#include "base/tavrel_initializer.h"

DEFINE_int32(virtual_memory_limit_mb, 0,
             "Maximum size of the process's virtual memory (address space) in MB; "
             "unlimited when not positive. With swap, or with an allocator that returns "
             "physical memory to the system without shrinking the virtual footprint, "
             "this is unlikely to be a useful way to limit real memory usage.");
DECLARE_bool(silent_init);

void InitResourceLimits() {
  if (FLAGS_virtual_memory_limit_mb < 1) return;
  const int64 memory_limit = int64{FLAGS_virtual_memory_limit_mb} * 1048576;
  CHECK_GT(memory_limit, 0);
  struct rlimit r;
  r.rlim_cur = r.rlim_max = static_cast<rlim_t>(memory_limit);
  CHECK(setrlimit(RLIMIT_AS, &r) == 0) << ": cannot set virtual memory limit to "
                                       << memory_limit << " bytes: " << strerror(errno);
  if (!FLAGS_silent_init) {
    LOG(INFO) << "Virtual memory limit is " << memory_limit << " bytes";
  }
}

REGISTER_MODULE_INITIALIZER(resource, InitResourceLimits());
