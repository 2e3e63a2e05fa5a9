// The flags of the fiber library, shared by the fibers, their domains and
// their executor mode.
#ifndef THREAD_FIBER_FLAGS_H_
#define THREAD_FIBER_FLAGS_H_

#include "base/commandlineflags_declare.h"

DECLARE_bool(fibers_use_cooperative_scheduling);
DECLARE_int32(fibers_default_thread_stack_size);
DECLARE_int32(fibers_default_domain_concurrency);
DECLARE_bool(fibers_use_pthread_compatibility_mode);
DECLARE_bool(fibers_increase_thread_rlimit);

#endif  // THREAD_FIBER_FLAGS_H_
