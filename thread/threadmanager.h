// ThreadManager: runs the closures of any number of named queues on a small
// fixed number of worker pools whose thread counts follow the manager's
// policy (thread/threadmanager_policy.h). Each ManagedQueue is an executor
// that may bound how many of its closures run at once and how many wait.
// One process-wide overseer thread creates and retires the pools' workers.
//
//   thread::ThreadManager manager("indexer", thread::ManagerOptions());
//   thread::ManagedQueueOptions options;
//   options.max_concurrency = 1;             // one at a time, in order
//   std::unique_ptr<thread::ManagedQueue> q(manager.NewQueue("shard", options));
//   q->Schedule([] { Index(); });
//   q->WaitUntilComplete();
//
// DefaultQueue() is a shared queue of the process-wide default manager.
// Every operation may be called from any thread; a manager's destructor
// waits until all its queues are released and idle.
#ifndef THREAD_THREADMANAGER_H_
#define THREAD_THREADMANAGER_H_

#include <climits>
#include <cstdint>
#include <string>

#include "thread/executor.h"
#include "thread/thread_options.h"

namespace thread {

class ThreadManagerPolicy;

// How a manager builds its workers and sizes its pools.
struct ManagerOptions {
  ManagerOptions();
  Options thread_options;  // 64 KiB stacks (adjusted), name "ThreadManager"
  int32_t num_pools = 0;   // 0: the default count
  ThreadManagerPolicy* policy = nullptr;  // null: the default policy; owned by the manager
};

// Bounds of one queue; INT_MAX means unlimited.
struct ManagedQueueOptions {
  int32_t max_concurrency = INT_MAX;
  int32_t max_queue_length = INT_MAX;
  int32_t watchdog_timeout_s = INT_MAX;  // each closure runs under a watchdog when set
};

// A named queue of a ThreadManager; an executor.
class ManagedQueue : public Executor {
 public:
  class Rep;

  // Releases the queue; its remaining work still runs.
  ~ManagedQueue() override;

  void Add(Closure* closure) override;
  bool TryAdd(Closure* closure) override;
  bool AddIfReadyToRun(Closure* closure) override;
  void AddAfter(int delay_ms, Closure* closure) override;
  // The backlog plus an estimate of the queue's closures in the pools.
  int num_pending_closures() const override;

  // Returns once no closure of the queue runs, waits or is delayed.
  void WaitUntilComplete();

  std::string name() const;
  ManagedQueueOptions queue_options() const;
  // The executor that workers store as current for this queue's closures.
  Executor* current_executor_for_testing() const;

 protected:
  explicit ManagedQueue(Rep* rep) : rep_(rep) {}

  Rep* rep_;  // the Rep's own embedded queue points at the Rep

 private:
  friend class ThreadManager;
};

class ThreadManager {
 public:
  class Rep;

  // No thread starts until the first queue is made.
  ThreadManager(const std::string& name, const ManagerOptions& options);
  // Waits until every queue is released and has no work, then stops and
  // joins the workers.
  ~ThreadManager();
  ThreadManager(const ThreadManager&) = delete;
  ThreadManager& operator=(const ThreadManager&) = delete;

  // A new queue owned by the caller.
  ManagedQueue* NewQueue(const std::string& name, const ManagedQueueOptions& options);

  // The CPU count used for the default pool count and the default policy
  // of managers built afterwards.
  static void SetDefaultNumCPUs(int (*num_cpus)());

  // For the overseer and tests.
  Rep* rep() const { return rep_; }

 private:
  Rep* rep_;
};

// The process-wide manager "default_ThreadManager" and its queue
// "default_queue"; built on first use, never destroyed.
ThreadManager* DefaultManager();
ManagedQueue* DefaultQueue();

}  // namespace thread

#endif  // THREAD_THREADMANAGER_H_
