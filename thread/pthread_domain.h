// The pthread scheduling domain: every running or blocked schedulable gets
// an ordinary POSIX thread and a semaphore, and control passes between
// schedulables by posting one semaphore and waiting on another. The
// domain's schedulers (fiber_scheduler.h) bound how many run at once.
//
//   base::scheduling::Domain* d = thread::NewPthreadDomain("work", 4);
//   base::scheduling::Scheduler* root = thread::NewRootFIFOScheduler(d);
//   Schedulable* s = d->CreateExecutableSchedulable(root, &Body, arg);
//   base::scheduling::Downcalls::Post(s);
//
// Destroying a domain waits until its threads have ended.
//
// Thread-safety: the domain operations are safe from any thread; a
// schedulable's semaphore is waited on only by its own thread.
#ifndef THREAD_PTHREAD_DOMAIN_H_
#define THREAD_PTHREAD_DOMAIN_H_

#include <string>

#include "base/atomicops.h"
#include "base/scheduling/domain.h"
#include "thread/thread_options.h"

namespace thread {

class PthreadDomainThread;

// A domain over one POSIX thread per running or blocked schedulable.
class PthreadDomain : public base::scheduling::Domain {
 public:
  // Set on a schedulable once it is bound to a thread.
  static constexpr int kSchedulableManagedFlagBound = 17;

  PthreadDomain(const std::string& name, int concurrency);
  // Waits until every domain thread has ended.
  ~PthreadDomain() override;

  base::scheduling::Schedulable* CreateExecutableSchedulable(base::scheduling::Scheduler* scheduler,
                                                             void (*fn)(void*),
                                                             void* arg) override;
  // Posts a bound schedulable's semaphore; starts a thread for another.
  void ResumeAdditionalSchedulable(base::scheduling::Schedulable* s) override;
  bool BlockCurrent(base::scheduling::Schedulable* s, KernelTimeout timeout) override;
  bool SwapCurrent(base::scheduling::Schedulable* current, base::scheduling::Schedulable* next,
                   KernelTimeout timeout) override;
  bool DonateHostingThread(base::scheduling::Schedulable* current,
                           base::scheduling::Schedulable* target,
                           base::scheduling::DomainFunctor* functor) override;

  static bool IsBoundToThread(base::scheduling::Schedulable* s);
  // Live domain threads.
  int num_threads() const { return base::subtle::Acquire_Load(&num_threads_); }

 private:
  friend class PthreadDomainThread;

  void AllocateThreadToSchedulable(base::scheduling::Schedulable* schedulable);
  // After a timed-out wait: hands the slot on, or waits for it again.
  void CoordinateBlockingTimeout(base::scheduling::Schedulable* s);

  Atomic32 num_threads_;  // atomic increments; full barrier on exit
  Options thread_options_;
};

// A new pthread domain of the given maximum concurrency.
PthreadDomain* NewPthreadDomain(const std::string& name, int concurrency);

}  // namespace thread

#endif  // THREAD_PTHREAD_DOMAIN_H_
