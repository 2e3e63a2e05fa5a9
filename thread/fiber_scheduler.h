// The schedulers of the fiber library, nodes of a scheduling domain's
// scheduler tree (base/scheduling/scheduler.h). Each has a number of slots,
// the number of its schedulables that may run at once, and decides which
// runnable schedulable a slot runs next.
//
// - Ordered schedulers run their queue first in, first out, or last in,
//   first out (the most recently woken first). A schedulable that yields
//   while others wait goes to the back in both.
// - Arrival-order schedulers admit a limited number of schedulables at a
//   time, first come first served, and run admitted ones oldest admission
//   first. All slots of a child scheduler share one admission.
//
//   Scheduler* root = thread::NewRootFIFOScheduler(domain);
//   Scheduler* tree = thread::NewChildLIFOScheduler(root, 1);
//   Scheduler* limited = thread::NewChildArrivalOrderScheduler(
//       root, 2, thread::ArrivalOrderSchedulerOptions().set_admission_limit(4));
//
// Schedulers are reference counted (Orphan, Ref, Unref). Destroying one
// that still has queued, running or held schedulables is fatal.
//
// Thread-safety: every state change runs under the scheduler's combining
// lock.
#ifndef THREAD_FIBER_SCHEDULER_H_
#define THREAD_FIBER_SCHEDULER_H_

#include "base/scheduling/scheduler.h"

namespace base {
namespace scheduling {
class Domain;
}  // namespace scheduling
}  // namespace base

namespace thread {

enum Ordering : int {
  kFIFO = 0,
  kLIFO = 1,
};

// Options of an arrival-order scheduler.
class ArrivalOrderSchedulerOptions {
 public:
  // At most this many schedulables admitted at once; -1 is unlimited.
  ArrivalOrderSchedulerOptions& set_admission_limit(int limit) {
    admission_limit_ = limit;
    return *this;
  }
  int admission_limit() const { return admission_limit_; }

 private:
  int admission_limit_ = -1;
};

// The root gets the domain's maximum concurrency as its slot count, a
// child the given count (at most its parent's).
base::scheduling::Scheduler* NewRootFIFOScheduler(base::scheduling::Domain* domain);
base::scheduling::Scheduler* NewChildFIFOScheduler(base::scheduling::Scheduler* parent,
                                                   int slots);
base::scheduling::Scheduler* NewChildLIFOScheduler(base::scheduling::Scheduler* parent,
                                                   int slots);
base::scheduling::Scheduler* NewRootArrivalOrderScheduler(
    base::scheduling::Domain* domain, const ArrivalOrderSchedulerOptions& options);
base::scheduling::Scheduler* NewChildArrivalOrderScheduler(
    base::scheduling::Scheduler* parent, int slots, const ArrivalOrderSchedulerOptions& options);

}  // namespace thread

#endif  // THREAD_FIBER_SCHEDULER_H_
