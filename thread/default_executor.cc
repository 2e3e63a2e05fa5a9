#include <algorithm>
#include <atomic>

#include "base/commandlineflags.h"
#include "base/mutex.h"
#include "base/once.h"
#include "base/sysinfo.h"
#include "thread/default_executor.h"
#include "thread/executor.h"
#include "thread/threadpool.h"

DEFINE_int32(default_executor_threads, 0,
             "If > 0, the number of threads to use for the default executor.  Otherwise, one "
             "thread per physical cpu (max 32), with at least two threads in debug mode to "
             "force multi-threaded behavior.");

namespace thread {
namespace {

Mutex set_lock(base::LINKER_INITIALIZED);
std::atomic<Executor*> default_executor{nullptr};  // written under set_lock
ThreadPool* original_executor = nullptr;    // guarded by set_lock; never destroyed
TavrelOnceType init_once = TAVREL_ONCE_INIT;

void InitModule() {
  MutexLock l(&set_lock);
  if (default_executor.load(std::memory_order_acquire) != nullptr) return;
  const int n = DefaultExecutorThreads(NumCPUs());
  original_executor = new ThreadPool("DefaultExecutor", n);
  original_executor->StartWorkers();
  default_executor.store(original_executor, std::memory_order_release);
}

}  // namespace

int DefaultExecutorThreads(int num_cpus) {
  if (FLAGS_default_executor_threads > 0) return FLAGS_default_executor_threads;
  return std::max(2, std::min(num_cpus, 32));
}

Executor* Executor::DefaultExecutor() {
  TavrelOnceInit(&init_once, &InitModule);
  return default_executor.load(std::memory_order_acquire);
}

void Executor::SetDefaultExecutor(Executor* executor) {
  MutexLock l(&set_lock);
  default_executor.store(executor, std::memory_order_release);
}

}  // namespace thread
