// The process-wide default executor (thread::Executor::DefaultExecutor()):
// a ThreadPool named "DefaultExecutor", created on first use unless another
// executor was installed first with SetDefaultExecutor, and never
// destroyed. Its size comes from the flag default_executor_threads.
#ifndef THREAD_DEFAULT_EXECUTOR_H_
#define THREAD_DEFAULT_EXECUTOR_H_

#include "base/commandlineflags_declare.h"

DECLARE_int32(default_executor_threads);

namespace thread {

// The default pool's size for a machine of num_cpus CPUs: the flag when it
// is above 0, else min(num_cpus, 32), at least 2.
int DefaultExecutorThreads(int num_cpus);

}  // namespace thread

#endif  // THREAD_DEFAULT_EXECUTOR_H_
