// ProducerConsumerQueue: a blocking first-in-first-out queue of untyped
// pointers with an optional capacity, shared by any number of producer and
// consumer threads. Each waiting consumer sleeps on its own condition
// variable; a put wakes exactly one of them, the one that started waiting
// most recently, and only when the items outnumber the consumers already
// woken. Hot threads stay busy while idle ones stay asleep.
//
//   ProducerConsumerQueue q(ProducerConsumerQueue::kUnbounded);
//   q.Put(item);                 // producer
//   void* item = q.Get();        // consumer; blocks until there is one
//
// Items are opaque and never freed by the queue; null is an ordinary item.
// All operations are thread-safe.
#ifndef THREAD_PRODUCER_CONSUMER_QUEUE_H_
#define THREAD_PRODUCER_CONSUMER_QUEUE_H_

#include <cstdint>
#include <deque>

#include "base/atomicops.h"
#include "base/condvar.h"
#include "base/mutex.h"

// The queue interface of thread pools.
class ThreadWorkerQueue {
 public:
  virtual ~ThreadWorkerQueue() {}
  // Waits while the queue is full, then adds the item.
  virtual void Put(void* item) = 0;
  // Adds the item even beyond the capacity.
  virtual void ForcePut(void* item) = 0;
  // Adds the item when there is room; false otherwise.
  virtual bool TryPut(void* item) = 0;
  // Adds the item only when a consumer is already waiting for it.
  virtual bool PutIfReadyToRun(void* item) = 0;
  // Waits for an item and removes the oldest.
  virtual void* Get() = 0;
  virtual int count() const = 0;
  virtual int capacity() const = 0;
};

class ProducerConsumerQueue : public ThreadWorkerQueue {
 public:
  static constexpr int kUnbounded = 2147483647;

  // capacity > 0, else fatal; kUnbounded means no bound.
  explicit ProducerConsumerQueue(int capacity);
  ~ProducerConsumerQueue() override;
  ProducerConsumerQueue(const ProducerConsumerQueue&) = delete;
  ProducerConsumerQueue& operator=(const ProducerConsumerQueue&) = delete;

  void Put(void* item) override;
  void ForcePut(void* item) override;
  bool TryPut(void* item) override;
  bool PutIfReadyToRun(void* item) override;
  void* Get() override;
  // Waits once, at most timeout_ms, for an item; true with the oldest item.
  bool GetWithTimeout(void** item, int64_t timeout_ms);
  // Removes the oldest item if there is one; never waits.
  bool TryGet(void** item);

  // Read without the lock.
  int count() const override { return base::subtle::NoBarrier_Load(&count_); }
  int capacity() const override { return capacity_; }

 private:
  // A waiting consumer, on its own stack.
  struct ThreadQueue {
    CondVar cv;
    bool woken = false;
    ThreadQueue* next = this;
    ThreadQueue* prev = this;
  };

  bool bounded() const { return capacity_ != kUnbounded; }
  void InternalPut(void* item);
  void* RemoveElement();
  void InsertWaiter(ThreadQueue* q);
  static void Unlink(ThreadQueue* q);

  Mutex mu_;
  ThreadQueue waiters_;        // list head; guarded by mu_
  CondVar not_full_;           // producers waiting for room
  Atomic32 count_ = 0;         // guarded by mu_ for writes; plain atomic stores
  const int32_t capacity_;
  int32_t getters_ = 0;        // guarded by mu_
  int32_t wakeups_pending_ = 0;  // guarded by mu_
  std::deque<void*> items_;    // guarded by mu_
};

#endif  // THREAD_PRODUCER_CONSUMER_QUEUE_H_
