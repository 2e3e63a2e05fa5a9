#include <cstdint>
#include <deque>
#include <queue>
#include <vector>

#include "base/raw_logging.h"
#include "base/scheduling/domain.h"
#include "thread/combiner_lock.h"
#include "thread/fiber_schedulable.h"
#include "thread/fiber_scheduler.h"
#include "thread/locked_call.h"

namespace thread {
namespace {

using base::scheduling::Schedulable;
using base::scheduling::Scheduler;
using base::scheduling::Slot;

// The scheduler words: the next slot of a child scheduler's chain, and the
// admission number (0 while not admitted).
Schedulable*& NextSchedulerSlot(Schedulable* s) {
  return *reinterpret_cast<Schedulable**>(&internal::SchedulerWords(s)[0]);
}
uint64_t* Generation(Schedulable* s) {
  return reinterpret_cast<uint64_t*>(&internal::SchedulerWords(s)[1]);
}

// The oldest admission at the top.
struct OrderSchedulables {
  bool operator()(Schedulable* a, Schedulable* b) const { return *Generation(a) > *Generation(b); }
};

// Admits a limited number of schedulables, first come first served, and
// runs the admitted ones oldest admission first.
class ArrivalOrderScheduler : public Scheduler {
 public:
  ArrivalOrderScheduler(base::scheduling::Domain* domain,
                        const ArrivalOrderSchedulerOptions& options)
      : Scheduler(domain) {
    Init(options);
  }
  ArrivalOrderScheduler(Scheduler* parent, int slots, const ArrivalOrderSchedulerOptions& options)
      : Scheduler(parent, slots) {
    Init(options);
  }

  ~ArrivalOrderScheduler() override {
    RAW_CHECK(active_slots_ == 0, "scheduler not idle");
    RAW_CHECK(held_.empty(), "remaining held elements");
    for (const Slot& slot : idle_slots_) DeleteManagingSlot(slot);
  }

  Schedulable* NewManagedSchedulable(Schedulable::Type type) override {
    Schedulable* s = internal::NewSchedulableWithWords(this, type);
    *Generation(s) = 0;
    NextSchedulerSlot(s) = nullptr;
    return s;
  }

  Schedulable* Wake(Schedulable* s) override {
    Schedulable* slot = nullptr;
    internal::RunLocked(&lock_, [&] {
      if (*Generation(s) == 0 && !TryAdmit(s)) return;
      run_queue_.push(s);
      ++num_runnable_;
      if (active_slots_ < num_slots()) slot = TakeIdleSlot();
    });
    return slot;
  }

  Schedulable* ScheduleManaged(Slot slot, Schedulable* prev, bool requeue) override {
    Schedulable* next = nullptr;
    internal::RunLocked(&lock_, [&] {
      if (prev != nullptr && requeue) {
        run_queue_.push(prev);
      } else if (prev != nullptr && --num_runnable_ < active_slots_) {
        ReturnSlot(slot);
        return;
      }
      next = run_queue_.top();
      run_queue_.pop();
    });
    return next;
  }

  bool StopRunning(Slot slot, Schedulable* current, bool requeue) override {
    bool active = true;
    internal::RunLocked(&lock_, [&] {
      if (requeue) {
        run_queue_.push(current);
      } else if (--num_runnable_ < active_slots_) {
        ReturnSlot(slot);
        active = false;
      }
    });
    return active;
  }

  void DeleteManagedSchedulable(Schedulable* s) override {
    if (limit_admissions_ && *Generation(s) != 0) {
      std::vector<Schedulable*> slots;
      internal::RunLocked(&lock_, [&] { ReleaseAdmission(s, &slots); });
      for (Schedulable* slot : slots) ScheduleAdditionalSlot(Slot::FromSchedulable(slot));
    }
    Scheduler::DeleteManagedSchedulable(s);
  }

 private:
  void Init(const ArrivalOrderSchedulerOptions& options) {
    limit_admissions_ = options.admission_limit() != -1;
    admissions_left_ = options.admission_limit();
    for (int i = 0; i < num_slots(); ++i) idle_slots_.push_back(NewManagingSlot());
  }

  Schedulable* TakeIdleSlot() {
    ++active_slots_;
    Schedulable* slot = idle_slots_.back().get();
    idle_slots_.pop_back();
    return slot;
  }

  void ReturnSlot(Slot slot) {
    --active_slots_;
    idle_slots_.push_back(slot);
  }

  // s was woken without an admission: gives it one, or holds it back.
  bool TryAdmit(Schedulable* s) {
    if (s->type == Schedulable::kChildSlot) {
      Scheduler* child = s->managed_scheduler;
      Schedulable* head = reinterpret_cast<Schedulable*>(child->parent_arg1());
      NextSchedulerSlot(s) = head;
      child->set_parent_arg1(reinterpret_cast<long>(s));
      if (head != nullptr) {
        // The child has an admission, or waits for one, already.
        if (*Generation(head) == 0) return false;
        *Generation(s) = *Generation(head);
        return true;
      }
    }
    if (admissions_left_ == 0) {
      held_.push_back(s);
      return false;
    }
    if (admissions_left_ > 0) --admissions_left_;
    *Generation(s) = next_generation_++;
    return true;
  }

  // Frees to_delete's admission, unless its child scheduler keeps it, and
  // admits the first held schedulable; collects the slots to schedule.
  void ReleaseAdmission(Schedulable* to_delete, std::vector<Schedulable*>* slots) {
    RAW_CHECK(*Generation(to_delete) != 0, "unadmitted schedulable deleted");
    if (to_delete->type == Schedulable::kChildSlot) {
      Scheduler* child = to_delete->managed_scheduler;
      Schedulable* head = reinterpret_cast<Schedulable*>(child->parent_arg1());
      if (head == to_delete) {
        head = NextSchedulerSlot(to_delete);
        child->set_parent_arg1(reinterpret_cast<long>(head));
      } else {
        Schedulable* s = head;
        while (s != nullptr && NextSchedulerSlot(s) != to_delete) s = NextSchedulerSlot(s);
        if (s != nullptr) NextSchedulerSlot(s) = NextSchedulerSlot(to_delete);
      }
      NextSchedulerSlot(to_delete) = nullptr;
      if (head != nullptr) return;
    }
    if (held_.empty()) {
      ++admissions_left_;
      return;
    }
    Schedulable* first = held_.front();
    held_.pop_front();
    const uint64_t generation = next_generation_++;
    if (first->type != Schedulable::kChildSlot) {
      AdmitHeld(first, generation, slots);
      return;
    }
    for (Schedulable* s = reinterpret_cast<Schedulable*>(first->managed_scheduler->parent_arg1());
         s != nullptr; s = NextSchedulerSlot(s)) {
      AdmitHeld(s, generation, slots);
    }
  }

  void AdmitHeld(Schedulable* s, uint64_t generation, std::vector<Schedulable*>* slots) {
    *Generation(s) = generation;
    run_queue_.push(s);
    ++num_runnable_;
    if (active_slots_ < num_slots() && active_slots_ < num_runnable_) {
      slots->push_back(TakeIdleSlot());
    }
  }

  internal::CombinerLock lock_;
  int active_slots_ = 0;   // guarded by lock_; managing slots in use
  int num_runnable_ = 0;   // guarded by lock_; admitted, queued or running
  bool limit_admissions_ = false;
  int admissions_left_ = -1;        // guarded by lock_; -1 unlimited
  uint64_t next_generation_ = 1;    // guarded by lock_
  std::priority_queue<Schedulable*, std::vector<Schedulable*>, OrderSchedulables>
      run_queue_;                    // guarded by lock_
  std::deque<Schedulable*> held_;    // guarded by lock_; waiting for admission
  std::vector<Slot> idle_slots_;     // guarded by lock_
};

}  // namespace

Scheduler* NewRootArrivalOrderScheduler(base::scheduling::Domain* domain,
                                        const ArrivalOrderSchedulerOptions& options) {
  return new ArrivalOrderScheduler(domain, options);
}

Scheduler* NewChildArrivalOrderScheduler(Scheduler* parent, int slots,
                                         const ArrivalOrderSchedulerOptions& options) {
  return new ArrivalOrderScheduler(parent, slots, options);
}

}  // namespace thread
