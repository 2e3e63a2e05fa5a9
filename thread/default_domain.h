// The process-wide default scheduling domain of the fiber library, made on
// first use of DefaultDomain() and never destroyed, with a FIFO root
// scheduler of as many slots as its concurrency. It is a switch-to domain
// (switchto_domain.h) when the kernel offers switch-to and the flag
// fibers_use_pthread_compatibility_mode is off, else a pthread domain
// (pthread_domain.h). Its concurrency comes from the flag
// fibers_default_domain_concurrency, about the number of CPUs when -1.
// Making it may raise the soft limit on the number of threads.
//
// Thread-safety: DefaultDomain() is safe from any thread.
#ifndef THREAD_DEFAULT_DOMAIN_H_
#define THREAD_DEFAULT_DOMAIN_H_

#include <sys/resource.h>

#include "base/scheduling/domain.h"

namespace thread {

base::scheduling::Domain* DefaultDomain();

namespace internal {

// The default domain's concurrency on a machine of num_cpus CPUs: the
// flag, or num_cpus + num_cpus / 10 when it is -1.
int DefaultDomainConcurrency(int num_cpus);

// Whether to raise the soft limit on threads, and to what: up to 131072,
// never above the hard limit.
bool ThreadLimitTarget(rlim_t soft, rlim_t hard, rlim_t* target);

// Raises the RLIMIT_NPROC soft limit to ThreadLimitTarget; failures are
// logged at ERROR.
void IncreaseThreadLimit();

}  // namespace internal
}  // namespace thread

#endif  // THREAD_DEFAULT_DOMAIN_H_
