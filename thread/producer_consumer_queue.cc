#include "thread/producer_consumer_queue.h"

#include "base/logging.h"
#include "base/time/duration.h"

ProducerConsumerQueue::ProducerConsumerQueue(int n) : capacity_(n) { CHECK(n > 0); }

ProducerConsumerQueue::~ProducerConsumerQueue() {}

void ProducerConsumerQueue::InsertWaiter(ThreadQueue* q) {
  // At the front: the most recent waiter is woken first.
  q->next = waiters_.next;
  q->prev = &waiters_;
  waiters_.next->prev = q;
  waiters_.next = q;
}

void ProducerConsumerQueue::Unlink(ThreadQueue* q) {
  q->prev->next = q->next;
  q->next->prev = q->prev;
  q->next = q->prev = q;
}

void ProducerConsumerQueue::InternalPut(void* item) {
  mu_.AssertHeld();
  items_.push_back(item);
  const int32_t count = base::subtle::NoBarrier_Load(&count_) + 1;
  base::subtle::NoBarrier_Store(&count_, count);
  if (waiters_.next == &waiters_) return;
  if (count <= wakeups_pending_) return;
  ThreadQueue* q = waiters_.next;
  Unlink(q);
  q->woken = true;
  q->cv.Signal();
  ++wakeups_pending_;
}

void* ProducerConsumerQueue::RemoveElement() {
  void* item = items_.front();
  items_.pop_front();
  base::subtle::NoBarrier_Store(&count_, base::subtle::NoBarrier_Load(&count_) - 1);
  if (bounded()) not_full_.Signal();
  return item;
}

void ProducerConsumerQueue::Put(void* item) {
  MutexLock l(&mu_);
  while (bounded() && count_ >= capacity_) not_full_.Wait(&mu_);
  InternalPut(item);
}

void ProducerConsumerQueue::ForcePut(void* item) {
  MutexLock l(&mu_);
  InternalPut(item);
}

bool ProducerConsumerQueue::TryPut(void* item) {
  MutexLock l(&mu_);
  if (count_ >= capacity_) return false;
  InternalPut(item);
  return true;
}

bool ProducerConsumerQueue::PutIfReadyToRun(void* item) {
  MutexLock l(&mu_);
  if (count_ >= getters_ || count_ >= capacity_) return false;
  InternalPut(item);
  return true;
}

void* ProducerConsumerQueue::Get() {
  MutexLock l(&mu_);
  ++getters_;
  while (count_ == 0) {
    ThreadQueue q;
    InsertWaiter(&q);
    while (!q.woken) q.cv.Wait(&mu_);
    --wakeups_pending_;
  }
  --getters_;
  return RemoveElement();
}

bool ProducerConsumerQueue::GetWithTimeout(void** item, int64_t timeout_ms) {
  MutexLock l(&mu_);
  ++getters_;
  if (count_ == 0) {
    ThreadQueue q;
    InsertWaiter(&q);
    q.cv.WaitWithTimeout(&mu_, base::Milliseconds(timeout_ms));
    if (q.woken) {
      --wakeups_pending_;
    } else {
      Unlink(&q);
    }
  }
  --getters_;
  if (count_ > 0) {
    *item = RemoveElement();
    return true;
  }
  return false;
}

bool ProducerConsumerQueue::TryGet(void** item) {
  MutexLock l(&mu_);
  if (count_ == 0) return false;
  *item = RemoveElement();
  return true;
}
