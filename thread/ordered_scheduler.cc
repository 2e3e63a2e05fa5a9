#include <cstdint>

#include "base/raw_logging.h"
#include "base/scheduling/domain.h"
#include "thread/combiner_lock.h"
#include "thread/fiber_schedulable.h"
#include "thread/fiber_scheduler.h"
#include "thread/locked_call.h"
#include "util/vorl/inlined_vector.h"

namespace thread {

using base::scheduling::Schedulable;
using base::scheduling::Scheduler;
using base::scheduling::Slot;

// A FIFO or LIFO run queue over a fixed number of slots.
class OrderedScheduler : public Scheduler {
 public:
  OrderedScheduler(base::scheduling::Domain* domain, Ordering ordering)
      : Scheduler(domain), ordering_(ordering) {
    MakeSlots();
  }
  OrderedScheduler(Scheduler* parent, int slots, Ordering ordering)
      : Scheduler(parent, slots), ordering_(ordering) {
    MakeSlots();
  }

  ~OrderedScheduler() override {
    RAW_CHECK(active_slots_ == 0, "scheduler not idle");
    RAW_CHECK(queued_or_running_ == 0, "scheduler not idle");
    if (static_cast<int>(idle_slots_.size()) != num_slots()) {
      RAW_LOG(FATAL, "Check %s failed: %s", "idle_slots_.size() == num_slots()",
              "missing slots");
    }
    for (const Slot& slot : idle_slots_) DeleteManagingSlot(slot);
  }

  Schedulable* NewManagedSchedulable(Schedulable::Type type) override {
    return internal::NewSchedulableWithWords(this, type);
  }

  Schedulable* Wake(Schedulable* s) override {
    Schedulable* slot = nullptr;
    internal::RunLocked(&lock_, [&] {
      Enqueue(s, ordering_);
      ++queued_or_running_;
      if (active_slots_ < num_slots()) {
        ++active_slots_;
        slot = idle_slots_.back().get();
        idle_slots_.pop_back();
      }
    });
    return slot;
  }

  Schedulable* ScheduleManaged(Slot slot, Schedulable* prev, bool requeue) override {
    Schedulable* next = nullptr;
    internal::RunLocked(&lock_, [&] {
      if (prev != nullptr && requeue) {
        if (head_ == nullptr) {
          next = prev;
          return;
        }
        next = Dequeue();
        Enqueue(prev, kFIFO);
        return;
      }
      if (prev != nullptr && --queued_or_running_ < active_slots_) {
        idle_slots_.push_back(slot);
        --active_slots_;
        return;
      }
      next = Dequeue();
    });
    return next;
  }

  bool StopRunning(Slot slot, Schedulable* current, bool requeue) override {
    bool active = true;
    internal::RunLocked(&lock_, [&] {
      if (requeue) {
        Enqueue(current, kFIFO);
        return;
      }
      if (--queued_or_running_ >= active_slots_) return;
      idle_slots_.push_back(slot);
      --active_slots_;
      active = false;
    });
    return active;
  }

 private:
  static Schedulable*& Next(Schedulable* s) {
    return *reinterpret_cast<Schedulable**>(&internal::SchedulerWords(s)[0]);
  }

  void MakeSlots() {
    for (int i = 0; i < num_slots(); ++i) idle_slots_.push_back(NewManagingSlot());
  }

  void Enqueue(Schedulable* s, Ordering ordering) {
    Next(s) = nullptr;
    if (head_ == nullptr) {
      head_ = tail_ = s;
    } else if (ordering == kLIFO) {
      Next(s) = head_;
      head_ = s;
    } else {
      Next(tail_) = s;
      tail_ = s;
    }
  }

  Schedulable* Dequeue() {
    RAW_CHECK(head_ != nullptr, "unexpected empty queue");
    Schedulable* s = head_;
    head_ = Next(s);
    if (head_ == nullptr) tail_ = nullptr;
    Next(s) = nullptr;
    return s;
  }

  internal::CombinerLock lock_;
  const Ordering ordering_;
  int active_slots_ = 0;       // guarded by lock_; managing slots in use
  int queued_or_running_ = 0;  // guarded by lock_
  Schedulable* head_ = nullptr;  // guarded by lock_; linked through Next
  Schedulable* tail_ = nullptr;  // guarded by lock_
  vorl::InlinedVector<Slot, 4> idle_slots_;  // guarded by lock_
};

Scheduler* NewRootFIFOScheduler(base::scheduling::Domain* domain) {
  return new OrderedScheduler(domain, kFIFO);
}

Scheduler* NewChildFIFOScheduler(Scheduler* parent, int slots) {
  return new OrderedScheduler(parent, slots, kFIFO);
}

Scheduler* NewChildLIFOScheduler(Scheduler* parent, int slots) {
  return new OrderedScheduler(parent, slots, kLIFO);
}

}  // namespace thread
