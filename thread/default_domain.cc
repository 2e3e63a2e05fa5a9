#include "thread/default_domain.h"

#include <sys/resource.h>

#include "base/logging.h"
#include "base/once.h"
#include "base/sysinfo.h"
#include "thread/fiber_flags.h"
#include "thread/fiber_scheduler.h"
#include "thread/pthread_domain.h"
#include "thread/switchto_domain.h"

namespace thread {
namespace {

constexpr rlim_t kManyThreads = 131072;

base::scheduling::Domain* default_domain = nullptr;
base::scheduling::Scheduler* root_scheduler = nullptr;
TavrelOnceType init_domain_once = TAVREL_ONCE_INIT;

void InitDefaultDomain() {
  const int concurrency = internal::DefaultDomainConcurrency(NumCPUs());
  if (FLAGS_fibers_increase_thread_rlimit) internal::IncreaseThreadLimit();
  if (SwitchToDomainAvailable() && !FLAGS_fibers_use_pthread_compatibility_mode) {
    LOG(INFO) << "Fiber init: default domain = switchto, concurrency = " << concurrency << "\n";
    default_domain = NewSwitchToDomain("switchto-default", concurrency);
  } else {
    LOG(INFO) << "Fiber init: default domain = pthread, concurrency = " << concurrency << "\n";
    default_domain = NewPthreadDomain("pthread-default", concurrency);
  }
  root_scheduler = NewRootFIFOScheduler(default_domain);
}

}  // namespace

base::scheduling::Domain* DefaultDomain() {
  TavrelOnceInit(&init_domain_once, &InitDefaultDomain);
  return default_domain;
}

namespace internal {

int DefaultDomainConcurrency(int num_cpus) {
  if (FLAGS_fibers_default_domain_concurrency != -1) return FLAGS_fibers_default_domain_concurrency;
  return num_cpus + num_cpus / 10;
}

bool ThreadLimitTarget(rlim_t soft, rlim_t hard, rlim_t* target) {
  if (soft == hard || soft >= kManyThreads) return false;
  *target = hard < kManyThreads ? hard : kManyThreads;
  return true;
}

void IncreaseThreadLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NPROC, &limit) != 0) {
    PLOG(ERROR) << "Unexpected getrlimit() failure";
    return;
  }
  if (!ThreadLimitTarget(limit.rlim_cur, limit.rlim_max, &limit.rlim_cur)) return;
  if (setrlimit(RLIMIT_NPROC, &limit) != 0) PLOG(ERROR) << "Unexpected setrlimit() failure";
}

}  // namespace internal
}  // namespace thread
