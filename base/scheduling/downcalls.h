// The scheduling algorithm over the model of scheduler.h. A thread bound
// to an executable entity calls it to give its slot to the next entity, to
// wait or yield, and to make another entity runnable; concrete domains
// call it when one of their entities starts or stops blocking in the
// kernel. Decisions walk the scheduler tree down from a slot to an
// executable entity, up when a scheduler has nothing to run, and on
// request from the root. Work that must not run inside a decision
// (deleting a scheduler, posting a slot) waits for the decision's end.
//
//   Downcalls::Post(other);          // other becomes runnable
//   if (!Downcalls::Wait(deadline)) { ... timed out ... }
//
// DomainThreadDonator lets a thread that wakes an entity and then waits
// run that entity on its own thread instead of waking another:
//
//   DomainThreadDonator::StartRegion();
//   ... wake one entity (ConsiderDonatingTo) ...
//   DomainThreadDonator::FinishRegion();   // runs it here when it can
//
// Thread-safety: decisions run on the deciding thread with rescheduling
// disabled; deferred functions and the donation candidate are per thread.
#ifndef BASE_SCHEDULING_DOWNCALLS_H_
#define BASE_SCHEDULING_DOWNCALLS_H_

#include "corevane/api/base/kernel_timeout.h"

namespace base {
namespace subtle {
struct ThreadIdentity;
}  // namespace subtle

namespace scheduling {

class Schedulable;

class Downcalls {
 public:
  typedef corevane::api::base::KernelTimeout KernelTimeout;

  // The executable entity to run in prev's slot next, or null. prev is an
  // entity that stops running (still runnable when runnable is true), or a
  // slot to decide for.
  static Schedulable* ScheduleNext(Schedulable* prev, bool runnable);
  // Unwinds current and the slots above it up to finish_depth; the entity
  // or slot that stays runnable, or null.
  static Schedulable* HierarchicalStopRunning(Schedulable* current, bool runnable,
                                              int finish_depth);
  // Makes s runnable; the entity to resume on another thread, or null.
  static Schedulable* HierarchicalPostAndSchedule(Schedulable* s);
  // Makes s runnable and resumes whatever that made runnable.
  static void Post(Schedulable* s);

  // The calling thread's entity gives its slot away (staying runnable when
  // runnable is true) until it runs again; false on timeout.
  static bool UserSchedule(bool runnable, KernelTimeout timeout);
  static bool Wait(KernelTimeout timeout) { return UserSchedule(false, timeout); }
  static bool Reschedule() { return UserSchedule(true, KernelTimeout::Never()); }

  // For domains: s starts blocking in the kernel (the entity to run in its
  // slot meanwhile), stops blocking, or its wait timed out (the entity to
  // resume on another thread).
  static Schedulable* DomainObservedBlocking(Schedulable* s);
  static Schedulable* DomainObservedWakeup(Schedulable* s);
  static Schedulable* DomainObservedTimeout(Schedulable* s);

  // Runs fn(arg) now, or at the end of the decision the calling thread is
  // inside; deferred functions run last-queued first.
  static void RunWhenSchedulingAllowed(void (*fn)(void*), void* arg);
  static void EnterScheduleNext(subtle::ThreadIdentity* identity);
  static Schedulable* LeaveScheduleNext(subtle::ThreadIdentity* identity, Schedulable* next);

  // The thread is bound and its rescheduling is enabled.
  static bool CurrentThreadIsCooperative();
};

class DomainThreadDonator {
 public:
  static constexpr long kCanDonate = 1;

  // Fatal inside a region.
  static void StartRegion();
  // Ends the region, donating the thread to the candidate when there is
  // one. Must follow StartRegion on the same thread.
  static void FinishRegion();
  // Makes s the candidate when the region has none and s belongs to the
  // calling thread's domain.
  static bool ConsiderDonatingTo(Schedulable* s);
  static bool HaveCandidate();
  // Posts the candidate the ordinary way.
  static void AbortPendingDonations();
  // Runs target on this thread when the domain can; whether it did.
  static bool AttemptDonation(Schedulable* target);
};

}  // namespace scheduling
}  // namespace base

#endif  // BASE_SCHEDULING_DOWNCALLS_H_
