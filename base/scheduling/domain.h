// The entry points of cooperative scheduling domains that every thread
// calls, bound to a domain or not: potentially blocking regions bracket a
// kernel wait (a spin-lock sleep, a mutex back-off sleep) so that a domain
// can run another of its entities meanwhile. For a thread that runs no
// schedulable entity they do nothing.
#ifndef BASE_SCHEDULING_DOMAIN_H_
#define BASE_SCHEDULING_DOMAIN_H_

namespace base {
namespace scheduling {

class Schedulable;

class Domain {
 public:
  // The calling thread's bound schedulable entity, or null (also for a
  // thread without an identity record; none is created).
  static Schedulable* CurrentThreadSchedulable();

  // Enter and leave a potentially blocking region; regions nest, and only
  // the outermost pair counts.
  static void StartPotentiallyBlockingRegion();
  static void FinishPotentiallyBlockingRegion();
};

}  // namespace scheduling
}  // namespace base

#endif  // BASE_SCHEDULING_DOMAIN_H_
