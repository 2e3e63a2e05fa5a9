#include "base/scheduling/domain.h"

#include "base/scheduling/downcalls.h"
#include "base/scheduling/scheduler.h"
#include "base/scheduling/scheduling_check.h"
#include "base/scheduling/scheduling_guard.h"
#include "base/spinlock.h"
#include "base/thread_identity.h"

namespace base {
namespace scheduling {

Domain::Domain(const std::string& name, int max_concurrency)
    : name_(name),
      max_concurrency_(max_concurrency),
      schedule_from_root_requests_(0),
      root_scheduler_(nullptr) {}

Domain::~Domain() {}

void Domain::set_root_scheduler(Scheduler* scheduler) {
  SCHEDULING_CHECK(!root_scheduler_, "base/scheduling/domain", 20,
                   "domain already has a root scheduler");
  root_scheduler_ = scheduler;
}

bool Domain::SwapOrBlockCurrent(Schedulable* current, Schedulable* next, KernelTimeout timeout) {
  if (next == nullptr) return BlockCurrent(current, timeout);
  if (next == current) return true;
  return SwapCurrent(current, next, timeout);
}

void Domain::ScheduleNextFromRoot() {
  base::subtle::Barrier_AtomicIncrement(&schedule_from_root_requests_, 1);
}

int Domain::NextSchedulingStartingDepth() {
  for (;;) {
    const Atomic32 c = base::subtle::NoBarrier_Load(&schedule_from_root_requests_);
    if (c == 0) return 2147483647;
    if (base::subtle::Acquire_CompareAndSwap(&schedule_from_root_requests_, c, c - 1) == c) {
      return 0;
    }
  }
}

void Domain::DomainStartPotentiallyBlockingRegion(Schedulable* s) {
  Schedulable* next = Downcalls::DomainObservedBlocking(s);
  if (next != nullptr) ResumeAdditionalSchedulable(next);
}

void Domain::DomainFinishPotentiallyBlockingRegion(Schedulable* s) {
  Schedulable* next = Downcalls::DomainObservedWakeup(s);
  if (next == s) return;
  if (next != nullptr) {
    SwapCurrent(s, next, KernelTimeout::Never());
  } else {
    BlockCurrent(s, KernelTimeout::Never());
  }
}

Schedulable* Domain::CurrentThreadSchedulable() {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(false);
  if (identity == nullptr) return nullptr;
  return identity->scheduler_state.get_bound_schedulable();
}

Domain* Domain::CurrentDomain() {
  Schedulable* s = CurrentThreadSchedulable();
  if (s == nullptr || s->manager == nullptr) return nullptr;
  return s->manager->domain();
}

void Domain::SetCurrentThreadSchedulable(Schedulable* s) {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(true);
  SpinLockHolder holder(identity->scheduler_state.association_lock());
  identity->scheduler_state.bound_schedulable = s;
}

void Domain::StartPotentiallyBlockingRegion() {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(false);
  if (identity == nullptr) return;
  Schedulable* bound = identity->scheduler_state.get_bound_schedulable();
  if (bound == nullptr) return;
  if (identity->scheduler_state.blocking_region_depth++ != 0) return;
  SchedulingGuard::DisableRescheduling();
  bound->manager->domain()->DomainStartPotentiallyBlockingRegion(bound);
}

void Domain::FinishPotentiallyBlockingRegion() {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(false);
  if (identity == nullptr) return;
  Schedulable* bound = identity->scheduler_state.get_bound_schedulable();
  if (bound == nullptr) return;
  if (--identity->scheduler_state.blocking_region_depth != 0) return;
  bound->manager->domain()->DomainFinishPotentiallyBlockingRegion(bound);
  SchedulingGuard::EnableRescheduling(true);
}

}  // namespace scheduling
}  // namespace base

extern "C" {

void __tavrel_potentially_blocking_region_begin() {
  base::scheduling::Domain::StartPotentiallyBlockingRegion();
}

void __tavrel_potentially_blocking_region_end() {
  base::scheduling::Domain::FinishPotentiallyBlockingRegion();
}

bool __tavrel_disable_rescheduling() {
  return base::scheduling::SchedulingGuard::DisableRescheduling();
}

void __tavrel_enable_rescheduling(bool disabled) {
  base::scheduling::SchedulingGuard::EnableRescheduling(disabled);
}

}  // extern "C"
