// Executors for the task tests: one that queues closures until the test
// runs them, and one with worker threads of its own.
#ifndef UTIL_TASK_TASK_TEST_UTIL_H_
#define UTIL_TASK_TASK_TEST_UTIL_H_

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/callback.h"
#include "thread/executor.h"

namespace util {

// Keeps closures until RunAll; thread-safe.
class QueueExecutor : public thread::Executor {
 public:
  void Add(Closure* closure) override {
    std::lock_guard<std::mutex> l(mu_);
    queue_.push_back(closure);
  }
  bool TryAdd(Closure* closure) override {
    Add(closure);
    return true;
  }
  bool AddIfReadyToRun(Closure* closure) override {
    Add(closure);
    return true;
  }
  void AddAfter(int, Closure* closure) override { Add(closure); }
  int num_pending_closures() const override {
    std::lock_guard<std::mutex> l(mu_);
    return static_cast<int>(queue_.size());
  }
  // Runs queued closures, also those they queue, until none is left.
  int RunAll() {
    int ran = 0;
    for (;;) {
      Closure* c;
      {
        std::lock_guard<std::mutex> l(mu_);
        if (queue_.empty()) return ran;
        c = queue_.front();
        queue_.pop_front();
      }
      c->Run();
      ++ran;
    }
  }

 private:
  mutable std::mutex mu_;
  std::deque<Closure*> queue_;
};

// Runs closures on its own worker threads; the destructor drains the queue.
class ThreadedExecutor : public thread::Executor {
 public:
  explicit ThreadedExecutor(int threads) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~ThreadedExecutor() override {
    {
      std::lock_guard<std::mutex> l(mu_);
      stopping_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  void Add(Closure* closure) override {
    {
      std::lock_guard<std::mutex> l(mu_);
      queue_.push_back(closure);
    }
    cv_.notify_one();
  }
  bool TryAdd(Closure* closure) override {
    Add(closure);
    return true;
  }
  bool AddIfReadyToRun(Closure* closure) override {
    Add(closure);
    return true;
  }
  void AddAfter(int, Closure* closure) override { Add(closure); }
  int num_pending_closures() const override {
    std::lock_guard<std::mutex> l(mu_);
    return static_cast<int>(queue_.size());
  }

 private:
  void Work() {
    for (;;) {
      Closure* c;
      {
        std::unique_lock<std::mutex> l(mu_);
        cv_.wait(l, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        c = queue_.front();
        queue_.pop_front();
      }
      c->Run();
    }
  }

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Closure*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace util

#endif  // UTIL_TASK_TASK_TEST_UTIL_H_
