#include "thread/pthread_domain.h"

#include <errno.h>
#include <sched.h>
#include <semaphore.h>

#include "base/raw_logging.h"
#include "base/scheduling/downcalls.h"
#include "base/scheduling/scheduler.h"
#include "thread/fiber_flags.h"
#include "thread/fiber_schedulable.h"
#include "thread/thread.h"

namespace thread {

using base::scheduling::Downcalls;
using base::scheduling::Schedulable;
using base::scheduling::Scheduler;

// A thread of a pthread domain: runs its schedulable and, while the
// scheduler hands it unbound successors, those too.
class PthreadDomainThread : public Thread {
 public:
  PthreadDomainThread(PthreadDomain* domain, Schedulable* s)
      : Thread(domain->thread_options_, domain->name() + "-PDomainT"),
        domain_(domain),
        current_schedulable_(s) {
    RAW_CHECK(sem_init(&sem_, 0, 0) == 0, "sem_init failed");
  }
  ~PthreadDomainThread() override { sem_destroy(&sem_); }

  void Run() override {
    Bind(current_schedulable_);
    for (;;) {
      RAW_CHECK(current_schedulable_ != nullptr, "no schedulable");
      Schedulable* s = current_schedulable_;
      base::scheduling::Domain::SetCurrentThreadSchedulable(s);
      functor_();
      base::scheduling::Domain::SetCurrentThreadSchedulable(nullptr);
      Schedulable* next = Downcalls::DomainObservedBlocking(s);
      base::scheduling::DeleteSchedulable(s);
      current_schedulable_ = nullptr;
      if (next == nullptr) break;
      if (PthreadDomain::IsBoundToThread(next)) {
        domain_->ResumeAdditionalSchedulable(next);
        break;
      }
      Bind(next);
      current_schedulable_ = next;
    }
    base::subtle::Barrier_AtomicIncrement(&domain_->num_threads_, -1);
    delete this;
  }

 private:
  void Bind(Schedulable* schedulable) {
    RAW_CHECK(schedulable->set_flag(PthreadDomain::kSchedulableManagedFlagBound),
              "schedulable already bound");
    functor_.function = internal::ExecutableFunction(schedulable);
    functor_.arg = internal::ExecutableArg(schedulable);
    internal::SetBinding(schedulable, &sem_);
  }

  PthreadDomain* const domain_;
  Schedulable* current_schedulable_;  // this thread's own
  base::scheduling::DomainFunctor functor_;
  sem_t sem_;  // posted by resumers, waited on by this thread
};

PthreadDomain::PthreadDomain(const std::string& name, int concurrency)
    : Domain(name, concurrency), num_threads_(0) {
  thread_options_.set_stack_size(FLAGS_fibers_default_thread_stack_size).set_guard_size(32768);
}

PthreadDomain::~PthreadDomain() {
  while (base::subtle::Acquire_Load(&num_threads_) != 0) sched_yield();
}

Schedulable* PthreadDomain::CreateExecutableSchedulable(Scheduler* scheduler, void (*fn)(void*),
                                                        void* arg) {
  RAW_CHECK(scheduler->domain() == this, "scheduler from remote domain");
  Schedulable* s = scheduler->NewManagedSchedulable(Schedulable::kExecutable);
  internal::SetExecutable(s, fn, arg);
  return s;
}

bool PthreadDomain::IsBoundToThread(Schedulable* s) {
  return s->is_flag_set(kSchedulableManagedFlagBound);
}

void PthreadDomain::ResumeAdditionalSchedulable(Schedulable* s) {
  if (IsBoundToThread(s)) {
    sem_post(internal::Binding<sem_t>(s));
    return;
  }
  AllocateThreadToSchedulable(s);
}

void PthreadDomain::AllocateThreadToSchedulable(Schedulable* schedulable) {
  RAW_CHECK(!IsBoundToThread(schedulable), "schedulable already bound");
  auto* t = new PthreadDomainThread(this, schedulable);
  base::subtle::NoBarrier_AtomicIncrement(&num_threads_, 1);
  t->Start();
}

bool PthreadDomain::BlockCurrent(Schedulable* s, KernelTimeout timeout) {
  sem_t* sem = internal::Binding<sem_t>(s);
  int r;
  if (timeout.has_timeout()) {
    const timespec deadline = timeout.MakeAbsTimespec();
    do {
      r = sem_timedwait(sem, &deadline);
    } while (r != 0 && errno == EINTR);
  } else {
    do {
      r = sem_wait(sem);
    } while (r != 0 && errno == EINTR);
  }
  if (r == 0) return true;
  RAW_CHECK(errno == ETIMEDOUT, "unexpected wait exit");
  CoordinateBlockingTimeout(s);
  return false;
}

void PthreadDomain::CoordinateBlockingTimeout(Schedulable* s) {
  Schedulable* next = Downcalls::DomainObservedTimeout(s);
  SwapOrBlockCurrent(s, next, KernelTimeout::Never());
}

bool PthreadDomain::SwapCurrent(Schedulable* current, Schedulable* next, KernelTimeout timeout) {
  RAW_CHECK(current != nullptr, "!current");
  RAW_CHECK(next != nullptr, "!next");
  ResumeAdditionalSchedulable(next);
  return BlockCurrent(current, timeout);
}

bool PthreadDomain::DonateHostingThread(Schedulable* current, Schedulable* target,
                                        base::scheduling::DomainFunctor* functor) {
  if (!target->set_flag(kSchedulableManagedFlagBound)) return false;
  functor->function = internal::ExecutableFunction(target);
  functor->arg = internal::ExecutableArg(target);
  internal::SetBinding(target, internal::Binding<sem_t>(current));
  return true;
}

PthreadDomain* NewPthreadDomain(const std::string& name, int concurrency) {
  return new PthreadDomain(name, concurrency);
}

}  // namespace thread
