#include "base/scheduling/downcalls.h"

#include <utility>
#include <vector>

#include "base/atomicops.h"
#include "base/logging.h"
#include "base/scheduling/domain.h"
#include "base/scheduling/scheduler.h"
#include "base/scheduling/scheduling_check.h"
#include "base/scheduling/scheduling_guard.h"
#include "base/thread_identity.h"

namespace base {
namespace scheduling {

namespace {

const char kFile[] = "base/scheduling/downcalls";
constexpr int kSynchronizeBlockMinCount = Schedulable::kSynchronizeBlockMinCount;

// Bits of a thread's schedule_next_state.
enum : int {
  kInScheduleNext = 1,      // inside a scheduling decision
  kRunningDeferred = 2,     // deferred functions are being run
  kDeferredPending = 4,     // deferred functions are queued
  kPickedSelf = 8,          // a nested decision picked the bound entity
};

struct QueuedFunction {
  void (*fn)(void*);
  void* arg;
};

// The functions this thread deferred, freed at thread exit.
thread_local std::vector<QueuedFunction> rwsa_list;

// The donation candidate: null outside a region, kCanDonate inside one
// with no candidate yet, else the candidate.
class DonationCandidate {
 public:
  Schedulable* get() const { return candidate_; }
  void set(Schedulable* s) { candidate_ = s; }

 private:
  Schedulable* candidate_;
};
thread_local DonationCandidate donation_candidate;

Schedulable* const kCanDonateMark =
    reinterpret_cast<Schedulable*>(DomainThreadDonator::kCanDonate);

// Runnable counts.
bool IncRunnable(Schedulable* s) {
  return base::subtle::Barrier_AtomicIncrement(&s->runnable_count, 1) == 0;
}
bool DecRunnable(Schedulable* s) {
  return base::subtle::Barrier_AtomicIncrement(&s->runnable_count, -1) >= 0;
}
bool IsRunnable(Schedulable* s) { return base::subtle::NoBarrier_Load(&s->runnable_count) >= 0; }

Domain* DomainOf(Schedulable* s) { return s->manager->domain(); }

// Whether the decision for slot must first unwind to depth start.
bool DeeperThan(int start, Schedulable* schedulable) {
  SCHEDULING_CHECK(schedulable->type == Schedulable::kChildSlot, kFile, 337,
                   "non-scheduler entity");
  return start < schedulable->managed_scheduler->depth();
}

}  // namespace

void Downcalls::EnterScheduleNext(subtle::ThreadIdentity* identity) {
  identity->scheduler_state.schedule_next_state |= kInScheduleNext;
}

Schedulable* Downcalls::LeaveScheduleNext(subtle::ThreadIdentity* identity, Schedulable* next) {
  int* state = &identity->scheduler_state.schedule_next_state;
  if (*state == kInScheduleNext) {
    *state = 0;
    return next;
  }
  if ((*state & kRunningDeferred) != 0) {
    if (next != nullptr && next == identity->scheduler_state.get_bound_schedulable()) {
      *state |= kPickedSelf;
      return nullptr;
    }
    return next;
  }
  if ((*state & kDeferredPending) != 0) {
    *state |= kRunningDeferred;
    while (!rwsa_list.empty()) {
      const QueuedFunction f = rwsa_list.back();
      rwsa_list.pop_back();
      f.fn(f.arg);
    }
    if ((*state & kPickedSelf) != 0) {
      if (next != nullptr) DomainOf(next)->ResumeAdditionalSchedulable(next);
      next = identity->scheduler_state.get_bound_schedulable();
    }
    *state &= ~(kRunningDeferred | kDeferredPending | kPickedSelf);
  }
  *state &= ~kInScheduleNext;
  SCHEDULING_CHECK(*state == 0, kFile, 292, "expected schedule_next_state == 0");
  return next;
}

void Downcalls::RunWhenSchedulingAllowed(void (*fn)(void*), void* arg) {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(false);
  if (identity != nullptr &&
      (identity->scheduler_state.schedule_next_state & kInScheduleNext) != 0) {
    identity->scheduler_state.schedule_next_state |= kDeferredPending;
    rwsa_list.push_back({fn, arg});
    return;
  }
  SchedulingGuard::ScopedDisable disable;
  fn(arg);
}

Schedulable* Downcalls::ScheduleNext(Schedulable* prev, bool runnable) {
  SCHEDULING_CHECK(prev != __null, kFile, 349, "no prev");
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(true);
  EnterScheduleNext(identity);
  Schedulable* managing_slot;
  if (prev->type == Schedulable::kChildSlot) {
    SCHEDULING_CHECK(!runnable, kFile, 359, "re-scheduling scheduler entity with runnable==true");
    managing_slot = prev;
    prev = nullptr;
  } else {
    managing_slot = prev->managing_slot.get();
  }
  if (managing_slot != nullptr) {
    const int start =
        managing_slot->managed_scheduler->domain()->NextSchedulingStartingDepth();
    if (start != 2147483647 && DeeperThan(start, managing_slot)) {
      Schedulable* r =
          HierarchicalStopRunning(prev != nullptr ? prev : managing_slot, runnable, start);
      if (r == nullptr) return LeaveScheduleNext(identity, nullptr);
      if (r->managing_slot == Slot::NullSlot()) {
        managing_slot = r;
        prev = nullptr;
        runnable = false;
      } else {
        managing_slot = r->managing_slot.get();
        prev = r;
        runnable = true;
      }
    } else if (prev != nullptr) {
      prev->managing_slot = Slot::NullSlot();
    }
  }
  SCHEDULING_CHECK(managing_slot, kFile, 396, "missing managing_slot");
  SCHEDULING_CHECK(managing_slot->type == Schedulable::kChildSlot, kFile, 398,
                   "non-scheduler entity");

  Schedulable* slot = managing_slot;
  Scheduler* scheduler = slot->managed_scheduler;
  Schedulable* next;
  for (;;) {
    Schedulable* parent = slot->managing_slot.get();
    if (prev != nullptr && !runnable) runnable = DecRunnable(prev);
    next = scheduler->ScheduleManaged(Slot::FromSchedulable(slot), prev, runnable);
    if (next != nullptr) {
      next->managing_slot = Slot::FromSchedulable(slot);
      if (next->type == Schedulable::kExecutable) break;
      slot = next;
      prev = nullptr;
      runnable = false;
      scheduler = next->managed_scheduler;
    } else if (slot->manager != nullptr) {
      scheduler = slot->manager;
      prev = slot;
      slot = parent;
      runnable = false;
    } else if (DecRunnable(slot)) {
      // The root slot was posted again while this decision found nothing.
      prev = nullptr;
      runnable = false;
    } else {
      break;
    }
  }
  return LeaveScheduleNext(identity, next);
}

Schedulable* Downcalls::HierarchicalStopRunning(Schedulable* current, bool runnable,
                                                int finish_depth) {
  SCHEDULING_CHECK(current->managing_slot != Slot::NullSlot(), kFile, 79,
                   "passed unscheduled current");
  SCHEDULING_CHECK(current->manager->depth() >= finish_depth, kFile, 81,
                   "current < finish_depth");
  Schedulable* prev = current;
  Schedulable* slot = current->managing_slot.get();
  current->managing_slot = Slot::NullSlot();
  if (!runnable) runnable = DecRunnable(current);
  Scheduler* scheduler = current->manager;
  do {
    Schedulable* managing_slot = slot;
    SCHEDULING_CHECK(managing_slot, kFile, 96, "unscheduled prev");
    Schedulable* parent = slot->managing_slot.get();
    slot->managing_slot = Slot::NullSlot();
    DecRunnable(slot);
    runnable = scheduler->StopRunning(Slot::FromSchedulable(slot), prev, runnable);
    if (runnable) IncRunnable(slot);
    prev = slot;
    slot = parent;
    scheduler = prev->manager;
  } while (slot != nullptr && (!runnable || finish_depth < scheduler->depth()));
  if (!runnable) return nullptr;
  prev->managing_slot = Slot::FromSchedulable(slot);
  return prev;
}

Schedulable* Downcalls::HierarchicalPostAndSchedule(Schedulable* s) {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(true);
  EnterScheduleNext(identity);
  for (;;) {
    if (!IncRunnable(s)) {
      // Already runnable, or blocked in a potentially blocking region.
      s = nullptr;
      break;
    }
    if (s->manager == nullptr) break;  // a root slot just became runnable
    s = s->manager->Wake(s);
    if (s == nullptr) break;
  }
  if (s != nullptr) return ScheduleNext(s, false);
  return LeaveScheduleNext(identity, nullptr);
}

void Downcalls::Post(Schedulable* s) {
  SchedulingGuard::ScopedDisable disable;
  Schedulable* next = HierarchicalPostAndSchedule(s);
  if (next != nullptr) DomainOf(next)->ResumeAdditionalSchedulable(next);
}

bool Downcalls::UserSchedule(bool runnable, KernelTimeout timeout) {
  DomainThreadDonator::AbortPendingDonations();
  SchedulingGuard::ScopedDisable disable;
  Schedulable* prev = Domain::CurrentThreadSchedulable();
  Schedulable* next = ScheduleNext(prev, runnable);
  const bool resumed = DomainOf(prev)->SwapOrBlockCurrent(prev, next, timeout);
  SCHEDULING_CHECK(IsRunnable(prev), kFile, 490, "current not runnable");
  SCHEDULING_CHECK(prev->managing_slot != Slot::NullSlot(), kFile, 491, "current unscheduled");
  return resumed;
}

Schedulable* Downcalls::DomainObservedBlocking(Schedulable* s) {
  SchedulingGuard::ScopedDisable disable;
  Schedulable* blocked = s;
  SCHEDULING_CHECK(IsRunnable(blocked), kFile, 560, "schedulable not previously runnable");
  base::subtle::Release_Store(&blocked->runnable_count, -2147483647);
  return ScheduleNext(blocked, false);
}

Schedulable* Downcalls::DomainObservedWakeup(Schedulable* s) {
  SchedulingGuard::ScopedDisable disable;
  Schedulable* woken = s;
  SCHEDULING_CHECK(base::subtle::NoBarrier_Load(&woken->runnable_count) <
                       kSynchronizeBlockMinCount,
                   kFile, 576, "unmatched DomainObservedWakeup()");
  base::subtle::Release_Store(&woken->runnable_count, -1);
  return HierarchicalPostAndSchedule(woken);
}

Schedulable* Downcalls::DomainObservedTimeout(Schedulable* s) {
  SchedulingGuard::ScopedDisable disable;
  return HierarchicalPostAndSchedule(s);
}

bool Downcalls::CurrentThreadIsCooperative() {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(false);
  return identity != nullptr && identity->scheduler_state.get_bound_schedulable() != nullptr &&
         identity->scheduler_state.rescheduling_disable_count == 0;
}

void DomainThreadDonator::StartRegion() {
  CHECK(donation_candidate.get() == NULL);
  donation_candidate.set(kCanDonateMark);
}

void DomainThreadDonator::FinishRegion() {
  Schedulable* taken = donation_candidate.get();
  donation_candidate.set(nullptr);
  if (taken != nullptr && taken != kCanDonateMark) AttemptDonation(taken);
}

bool DomainThreadDonator::ConsiderDonatingTo(Schedulable* s) {
  if (donation_candidate.get() != kCanDonateMark) return false;
  Domain* domain = Domain::CurrentDomain();
  if (domain == nullptr || domain != DomainOf(s)) return false;
  donation_candidate.set(s);
  return true;
}

bool DomainThreadDonator::HaveCandidate() {
  Schedulable* candidate = donation_candidate.get();
  return candidate != nullptr && candidate != kCanDonateMark;
}

void DomainThreadDonator::AbortPendingDonations() {
  if (!HaveCandidate()) return;
  Schedulable* candidate = donation_candidate.get();
  donation_candidate.set(kCanDonateMark);
  Downcalls::Post(candidate);
}

bool DomainThreadDonator::AttemptDonation(Schedulable* target) {
  Domain* domain = DomainOf(target);
  bool disabled = SchedulingGuard::DisableRescheduling();
  SCHEDULING_CHECK(disabled, kFile, 669, "unable to disable rescheduling");
  Schedulable* current = Domain::CurrentThreadSchedulable();
  Schedulable* a = Downcalls::HierarchicalPostAndSchedule(target);
  Schedulable* b = Downcalls::DomainObservedBlocking(current);
  Schedulable* list[3];
  int n = 0;
  if (a != nullptr) list[n++] = a;
  if (b != nullptr) list[n++] = b;
  if (n == 2 && list[1] == target) std::swap(list[0], list[1]);
  bool donated = false;
  if (n > 0 && list[0] == target) {
    DomainFunctor functor;
    if (domain->DonateHostingThread(current, target, &functor)) {
      donated = true;
      if (n == 2) DomainOf(list[1])->ResumeAdditionalSchedulable(list[1]);
      Domain::SetCurrentThreadSchedulable(target);
      SchedulingGuard::EnableRescheduling(true);
      functor();
      disabled = SchedulingGuard::DisableRescheduling();
      SCHEDULING_CHECK(disabled, kFile, 711, "unable to disable rescheduling");
      Domain::SetCurrentThreadSchedulable(current);
      Schedulable* c = Downcalls::DomainObservedBlocking(target);
      DeleteSchedulable(target);
      n = 0;
      if (c != nullptr) list[n++] = c;
    }
  }
  Schedulable* d = Downcalls::DomainObservedWakeup(current);
  if (d != nullptr) list[n++] = d;
  for (int i = 0; i + 1 < n; ++i) DomainOf(list[i])->ResumeAdditionalSchedulable(list[i]);
  DomainOf(current)->SwapOrBlockCurrent(current, n > 0 ? list[n - 1] : nullptr,
                                        Downcalls::KernelTimeout::Never());
  SchedulingGuard::EnableRescheduling(true);
  return donated;
}

}  // namespace scheduling
}  // namespace base
