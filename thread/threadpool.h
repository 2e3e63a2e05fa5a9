// ThreadPool: the system's general-purpose executor, a fixed set of worker
// threads that take closures from one shared first-in-first-out queue.
// Built, configured, started once with StartWorkers, fed, destroyed;
// destruction runs everything still queued (and every pending delayed add)
// before the workers end. Each worker may carry a watchdog that fires when
// one closure runs longer than the pool's watchdog timeout.
//
//   ThreadPool pool("indexer", 4);
//   pool.SetQueueCapacity(1000);
//   pool.StartWorkers();
//   pool.Schedule([] { Index(); });
//   pool.AddAfter(500, NewCallback(&Retry));
//
// AbstractThreadPool is the interface that adds pool configuration to the
// executor interface. Adds may come from any thread; configuration belongs
// to one thread before StartWorkers; misuse is fatal.
#ifndef THREAD_THREADPOOL_H_
#define THREAD_THREADPOOL_H_

#include <cstdint>
#include <string>

#include "base/callback.h"
#include "base/notification.h"
#include "thread/executor.h"
#include "thread/thread.h"
#include "thread/thread_options.h"

class ProducerConsumerQueue;
class ThreadWorkerQueue;
class WatchDog;

namespace thread {
class AddAfterHelper;
class CpuSubContainer;
}  // namespace thread

class AbstractThreadPool : public thread::Executor {
 public:
  virtual void StartWorkers() = 0;
  virtual void SetWatchdogTimeout(int64_t seconds);
  virtual void SetWatchdogCallback(Callback1<WatchDog*>* callback);
  virtual int64_t watchdog_timeout() const;
  virtual const thread::Options* thread_options() const;
  virtual int queue_count() const = 0;
  virtual int queue_capacity() const = 0;
  virtual std::string thread_name_prefix() const = 0;
  virtual void SetStackSize(unsigned long size);
  virtual void SetFIFOScheduling();
  virtual void SetNiceLevel(int level);
  virtual void SetThreadNamePrefix(const std::string& prefix);
  virtual void SetWatchdogCallback(Closure* callback);

  int num_pending_closures() const override { return queue_count(); }
};

// A worker of a ThreadPool.
class ThreadPoolWorker : public Thread {
 public:
  ThreadPoolWorker(const thread::Options& options, const std::string& name_prefix,
                   AbstractThreadPool* pool, thread::CpuSubContainer* subcontainer,
                   const int64_t* watchdog_timeout,
                   Callback1<WatchDog*>* const* watchdog_callback);

  void set_queue(ThreadWorkerQueue* queue) { queue_ = queue; }
  void Run() override;

 private:
  ThreadWorkerQueue* queue_ = nullptr;  // not owned
  AbstractThreadPool* const pool_;
  const int64_t* const watchdog_timeout_;
  Callback1<WatchDog*>* const* const watchdog_callback_;
};

class ThreadPool : public AbstractThreadPool {
 public:
  static constexpr int kUnlimited = 2147483647;

  // None of the constructors starts threads. num_threads 0 means 1.
  ThreadPool(const thread::Options& options, const std::string& name_prefix, int num_threads);
  explicit ThreadPool(int num_threads);  // 64 KiB stacks, no prefix
  ThreadPool(const std::string& name_prefix, int num_threads);  // 64 KiB stacks
  // The older form: normal_threads and normal_delay_msec are ignored (with a
  // warning when they say something else).
  ThreadPool(int queue_capacity, int num_threads, int normal_threads, int normal_delay_msec);
  // Runs every queued and delayed closure, then joins the workers.
  ~ThreadPool() override;

  // Before StartWorkers only.
  void SetQueueCapacity(int capacity);
  void SetStackSize(unsigned long size) override;
  void SetFIFOScheduling() override;
  void SetNiceLevel(int level) override;
  void SetThreadNamePrefix(const std::string& prefix) override;
  void SetWatchdogTimeout(int64_t seconds) override;
  void SetWatchdogCallback(Callback1<WatchDog*>* callback) override;
  void SetWatchdogCallback(Closure* callback) override;

  void StartWorkers() override;

  void Add(Closure* closure) override;
  bool TryAdd(Closure* closure) override;
  bool AddIfReadyToRun(Closure* closure) override;
  // Ignores the queue's capacity when the delay has passed.
  void AddAfter(int delay_ms, Closure* closure) override;
  // The delayed-add helper's target.
  void ForcePut(Closure* closure);

  int queue_count() const override;
  int queue_capacity() const override;
  std::string thread_name_prefix() const override { return name_prefix_; }
  int64_t watchdog_timeout() const override { return watchdog_timeout_; }
  const thread::Options* thread_options() const override { return &thread_options_; }
  int num_threads() const { return num_threads_; }
  Thread* thread(int index) const;

 private:
  void SharedConstructorCode(int num_threads, int queue_capacity);
  void CheckAdd(Closure* closure, const char* note) const;

  ProducerConsumerQueue* queue_ = nullptr;  // owned
  ThreadPoolWorker** workers_ = nullptr;     // owned, with the workers
  int num_threads_ = 0;
  bool started_ = false;
  Notification stopping_;
  thread::Options thread_options_;
  std::string name_prefix_;
  int64_t watchdog_timeout_ = 0;
  Callback1<WatchDog*>* watchdog_callback_ = nullptr;  // owned
  thread::CpuSubContainer* subcontainer_ = nullptr;     // owned; null when off
  thread::AddAfterHelper* add_after_helper_ = nullptr;  // owned
};

#endif  // THREAD_THREADPOOL_H_
