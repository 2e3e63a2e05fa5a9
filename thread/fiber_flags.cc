#include "thread/fiber_flags.h"

#include "base/commandlineflags.h"

DEFINE_bool(fibers_use_cooperative_scheduling, true,
            "When false, a traditional Executor is used to provide Fibers");
DEFINE_int32(fibers_default_thread_stack_size, 65536,
             "Set the size of the default stack for a Fibers");
DEFINE_int32(fibers_default_domain_concurrency, -1,
             "Default domain concurrency, ~NumCPUs() when unspecified");
DEFINE_bool(fibers_use_pthread_compatibility_mode, false,
            "Enable to disable the use of SwitchTo.  Should only be used for debugging.");
DEFINE_bool(fibers_increase_thread_rlimit, true,
            "Automatically attempt to increase thread rlimit where permitted.");
