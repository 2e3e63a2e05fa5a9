#include "thread/memory_releaser.h"

#include <errno.h>
#include <sched.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "base/callback.h"
#include "base/commandlineflags_access.h"
#include "base/logging.h"
#include "base/malloc_extension.h"
#include "base/mutex.h"
#include "base/sysinfo.h"
#include "base/tavrel_initializer.h"
#include "thread/thread.h"
#include "thread/thread_options.h"
#include "util/functional/to_callback.h"

DEFINE_int64(malloc_release_bytes_per_sec, 1048576,
             "If > 0, spawns a thread to ask the malloc implementation to release this many "
             "bytes per sec to the operating system.  Caution: a large value could hurt "
             "performance of your application if it has to page memory in because it has been "
             "released too fast.");

namespace thread {
namespace internal {
namespace {

Mutex prev_allowed_cpus_mu(base::LINKER_INITIALIZED);
cpu_set_t prev_allowed_cpus;  // guarded by prev_allowed_cpus_mu; 1024 bits

double WallSeconds() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void ReleaseLoop() {
  MallocExtension::instance()->MarkThreadIdle();
  double last = WallSeconds();
  for (;;) {
    const double now = WallSeconds();
    const int64 bytes =
        static_cast<int64>(static_cast<double>(FLAGS_malloc_release_bytes_per_sec) * (now - last));
    if (bytes > 0) {
      MallocExtension::instance()->ReleaseToSystem(static_cast<size_t>(bytes));
      ReleasePerCpuMemory();
    }
    last = now;
    sleep(1);
  }
}

}  // namespace

void ReleasePerCpuMemory() {
  size_t active = 0;
  if (!MallocExtension::instance()->GetNumericProperty("fastalloc.per_cpu_caches_active",
                                                       &active) ||
      active == 0) {
    return;
  }
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    static Mutex log_mu(base::LINKER_INITIALIZED);
    static time_t last_log = 0;
    const int error = errno;
    MutexLock l(&log_mu);
    const time_t now = time(nullptr);
    if (last_log == 0 || now - last_log >= 60) {
      last_log = now;
      LOG(ERROR) << "Unexpected sched_getaffinity() failure" << strerror(error);
    }
    return;
  }
  MutexLock l(&prev_allowed_cpus_mu);
  const int cpus = NumCPUs() < CPU_SETSIZE ? NumCPUs() : CPU_SETSIZE;
  for (int cpu = 0; cpu < cpus; ++cpu) {
    if (CPU_ISSET(cpu, &prev_allowed_cpus) && !CPU_ISSET(cpu, &allowed)) {
      MallocExtension::instance()->ReleaseCPUMemory(cpu);
    }
  }
  prev_allowed_cpus = allowed;
}

void StartMemoryReleaser() {
  if (FLAGS_malloc_release_bytes_per_sec <= 0) return;
  // The allocator's own release would run as well.
  CommandLineFlagInfo info;
  if (GetCommandLineFlagInfo("fastalloc_release_rate", &info)) {
    SetCommandLineOptionWithMode("fastalloc_release_rate", "0.0", kSetIfDefault);
  }
  {
    MutexLock l(&prev_allowed_cpus_mu);
    CPU_ZERO(&prev_allowed_cpus);
  }
  (new ClosureThread(thread::Options(), "MemoryReleaser", util::functional::ToPermanentCallback(&ReleaseLoop)))
      ->Start();
}

}  // namespace internal
}  // namespace thread

REGISTER_MODULE_INITIALIZER(malloc_memory_release_thread,
                            { thread::internal::StartMemoryReleaser(); });
