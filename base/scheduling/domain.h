// Cooperative scheduling domains: a Domain is a group of threads that run
// schedulable entities (scheduler.h) cooperatively, under a tree of
// schedulers rooted at its root scheduler. Concrete domains (over ordinary
// threads, over kernel thread switching) belong to the thread library and
// implement the pure operations below; the scheduling decisions that call
// them are in downcalls.h.
//
// This header also holds the entry points every thread calls, bound to a
// domain or not: potentially blocking regions bracket a kernel wait (a
// spin-lock sleep, a mutex back-off, file I/O, a join) so that the domain
// can run another of its entities meanwhile. For a thread that runs no
// schedulable entity they do nothing.
//
//   ConditionalPotentiallyBlockingRegion region(true);
//   ... wait in the kernel ...
//
// Thread-safety: the binding of a thread is stored under its association
// lock; the region and guard counters are the calling thread's own.
#ifndef BASE_SCHEDULING_DOMAIN_H_
#define BASE_SCHEDULING_DOMAIN_H_

#include <string>

#include "base/atomicops.h"
#include "corevane/api/base/kernel_timeout.h"

namespace base {
namespace scheduling {

class Scheduler;
class Schedulable;
struct DomainFunctor;

class Domain {
 public:
  typedef corevane::api::base::KernelTimeout KernelTimeout;

  Domain(const std::string& name, int max_concurrency);
  virtual ~Domain();

  // A new executable entity managed by scheduler that runs fn(arg).
  virtual Schedulable* CreateExecutableSchedulable(Scheduler* scheduler, void (*fn)(void*),
                                                   void* arg) = 0;
  // Starts running s on another thread of the domain.
  virtual void ResumeAdditionalSchedulable(Schedulable* s) = 0;
  // The calling thread stops running current and waits: true when current
  // was resumed, false when the timeout passed first.
  virtual bool BlockCurrent(Schedulable* current, KernelTimeout timeout) = 0;
  // The calling thread runs next instead, and current waits (as above).
  virtual bool SwapCurrent(Schedulable* current, Schedulable* next, KernelTimeout timeout) = 0;
  // Called when the thread running s enters and leaves a potentially
  // blocking region; by default s's slot runs another entity meanwhile.
  virtual void DomainStartPotentiallyBlockingRegion(Schedulable* s);
  virtual void DomainFinishPotentiallyBlockingRegion(Schedulable* s);
  // True when the calling thread, running current, can run target itself;
  // functor then runs target on this thread.
  virtual bool DonateHostingThread(Schedulable* current, Schedulable* target,
                                   DomainFunctor* functor) = 0;

  const std::string& name() const { return name_; }
  int max_concurrency() const { return max_concurrency_; }
  Scheduler* root_scheduler() const { return root_scheduler_; }
  // Fatal when the domain has one already.
  void set_root_scheduler(Scheduler* scheduler);

  // BlockCurrent when next is null, true at once when next is current,
  // otherwise SwapCurrent.
  bool SwapOrBlockCurrent(Schedulable* current, Schedulable* next, KernelTimeout timeout);
  // Asks that the next decision in this domain start from the root.
  void ScheduleNextFromRoot();
  // 0 when a request is pending (consuming it), else 2147483647.
  int NextSchedulingStartingDepth();

  // The calling thread's bound entity, or null (also for a thread without
  // an identity record; none is created).
  static Schedulable* CurrentThreadSchedulable();
  // The domain of that entity's manager, or null.
  static Domain* CurrentDomain();
  // Binds the calling thread to s (null unbinds).
  static void SetCurrentThreadSchedulable(Schedulable* s);

  // Enter and leave a potentially blocking region; regions nest, and only
  // the outermost pair reaches the domain.
  static void StartPotentiallyBlockingRegion();
  static void FinishPotentiallyBlockingRegion();

 private:
  Domain(const Domain&) = delete;
  Domain& operator=(const Domain&) = delete;

  const std::string name_;
  const int max_concurrency_;
  Atomic32 schedule_from_root_requests_;  // atomic
  Scheduler* root_scheduler_;
};

// Starts a potentially blocking region in its constructor when enter is
// true, and ends it in its destructor.
class ConditionalPotentiallyBlockingRegion {
 public:
  explicit ConditionalPotentiallyBlockingRegion(bool enter) : entered_(enter) {
    if (entered_) Domain::StartPotentiallyBlockingRegion();
  }
  ~ConditionalPotentiallyBlockingRegion() {
    if (entered_) Domain::FinishPotentiallyBlockingRegion();
  }
  ConditionalPotentiallyBlockingRegion(const ConditionalPotentiallyBlockingRegion&) = delete;
  ConditionalPotentiallyBlockingRegion& operator=(const ConditionalPotentiallyBlockingRegion&) =
      delete;

 private:
  const bool entered_;
};

}  // namespace scheduling
}  // namespace base

// The same operations for C callers.
extern "C" {
void __tavrel_potentially_blocking_region_begin();
void __tavrel_potentially_blocking_region_end();
bool __tavrel_disable_rescheduling();
void __tavrel_enable_rescheduling(bool disabled);
}

#endif  // BASE_SCHEDULING_DOMAIN_H_
