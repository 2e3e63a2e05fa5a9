// Switch-to scheduling domains: every running or blocked schedulable is
// bound to a domain thread, and when one blocks the domain hands the CPU
// straight to the thread of the next one through the kernel's user-level
// thread switch (corevane/api/base/switchto.h), without the kernel's run
// queues. Threads without work wait idle for reuse, most recently idled
// first; an idle-thread reaper releases them, oldest first, once they have
// aged out. Optionally, threads blocked for long tear themselves
// (corevane/api/base/tear.h) to save kernel resources.
//
//   if (thread::SwitchToDomainAvailable()) {
//     base::scheduling::Domain* d = thread::NewSwitchToDomain("work", 8);
//     ...
//   }
//
// CommonSwitchToDomain holds what does not depend on the kernel interface
// (thread lists, idle caching, reaping, choosing a thread for a
// schedulable); SwitchToDomain adds the kernel calls. Destroying a domain
// ends its idle threads and waits for all of them.
//
// Thread-safety: the thread lists change only under the domain's
// combining lock; the domain operations are safe from any thread.
#ifndef THREAD_SWITCHTO_DOMAIN_H_
#define THREAD_SWITCHTO_DOMAIN_H_

#include <cstdint>
#include <string>

#include "base/atomicops.h"
#include "base/commandlineflags_declare.h"
#include "base/scheduling/domain.h"
#include "base/time/time.h"
#include "corevane/api/base/switchto.h"
#include "thread/combiner_lock.h"
#include "thread/thread.h"
#include "thread/thread_options.h"
#include "thread/timedcall.h"
#include "util/vorl/intrusive_list.h"

DECLARE_int32(switchto_domain_min_idle_threads);
DECLARE_int64(switchto_domain_idle_thread_timeout_ms);
DECLARE_int64(switchto_domain_idle_thread_death_interval_ms);
DECLARE_bool(switchto_domain_offload_blocking);
DECLARE_bool(switchto_domain_use_tear);
DECLARE_int32(switchto_domain_tear_timeout_ms);

namespace thread {

class CommonSwitchToDomain;
class SwitchToDomainThread;

// A thread of a switch-to domain: runs schedulables bound to it.
class CommonSwitchToDomainThread : public Thread,
                                   public vorl::intrusive_link<CommonSwitchToDomainThread> {
 public:
  CommonSwitchToDomainThread(CommonSwitchToDomain* domain, const Options& options,
                             base::scheduling::Schedulable* next);
  // Leaves the active list and drops the thread's domain reference.
  ~CommonSwitchToDomainThread() override;

  void Run() override;
  virtual void WorkLoop() = 0;

  // Fatal when s is bound or a next schedulable is set already.
  void SetNextSchedulable(base::scheduling::Schedulable* schedulable);
  int64_t gtid() const { return gtid_; }

 protected:
  friend class CommonSwitchToDomain;

  CommonSwitchToDomain* const domain_;
  base::scheduling::Schedulable* next_schedulable_;  // set by pickers while it sleeps
  base::Time expiry_;  // guarded by the domain's lock; when idle, eligible for release
  int64_t gtid_ = -1;
};

class CommonSwitchToDomain : public base::scheduling::Domain {
 public:
  // Set on a schedulable once it is bound to a thread.
  static constexpr int kSchedulableManagedFlagBound = 17;

  CommonSwitchToDomain(const std::string& name, int concurrency);
  // Fatal unless WaitForThreads ran.
  ~CommonSwitchToDomain() override;

  base::scheduling::Schedulable* CreateExecutableSchedulable(base::scheduling::Scheduler* scheduler,
                                                             void (*fn)(void*),
                                                             void* arg) override;
  bool DonateHostingThread(base::scheduling::Schedulable* current,
                           base::scheduling::Schedulable* target,
                           base::scheduling::DomainFunctor* functor) override;

  // Kernel-level steps.
  virtual void StartNewThread(base::scheduling::Schedulable* s) = 0;
  virtual bool RawBlock(CommonSwitchToDomainThread* thread, KernelTimeout timeout) = 0;
  virtual void RawResume(CommonSwitchToDomainThread* thread) = 0;
  virtual bool RawSwap(CommonSwitchToDomainThread* prev, CommonSwitchToDomainThread* next,
                       KernelTimeout timeout) = 0;

  static bool IsBoundToThread(base::scheduling::Schedulable* s);
  // The thread of a bound schedulable.
  static CommonSwitchToDomainThread* DomainThreadFromSchedulable(
      base::scheduling::Schedulable* schedulable);

  // One run of the idle-thread reaper: releases at most one aged-out idle
  // thread; returns the pause until the next run.
  base::Duration ReleaseIdleThread();
  int num_idle_threads();
  int num_active_threads();

 protected:
  friend class CommonSwitchToDomainThread;
  friend class SwitchToDomainThread;

  struct ThreadList {
    int num_active = 0;
    int num_idle = 0;
    vorl::intrusive_list<CommonSwitchToDomainThread> idle;    // front: most recently idled
    vorl::intrusive_list<CommonSwitchToDomainThread> active;
  };

  bool TryAddIdleThread(CommonSwitchToDomainThread* t);
  CommonSwitchToDomainThread* TryGetIdleThread();
  void AddNewActiveThread(CommonSwitchToDomainThread* t);
  void RemoveActiveThread(CommonSwitchToDomainThread* t);

  // The thread to wake for s, or null when none must be woken (the caller
  // runs s itself, or a new thread was started for it).
  CommonSwitchToDomainThread* PickThreadForSchedulable(base::scheduling::Schedulable* s);
  CommonSwitchToDomainThread* RunSchedulableOnThread(base::scheduling::Schedulable* s);

  // Ends the idle threads and waits for every domain thread.
  void WaitForThreads();
  void TmpInternalRef();
  void TmpInternalUnref();

 private:
  static void ReaperRun(void* domain);

  internal::CombinerLock lock_;
  ThreadList thread_list_;  // guarded by lock_
  bool shutdown_ = false;   // guarded by lock_
  TimedCall release_timer_;
  Atomic32 internal_refs_;  // atomic; 1 + live domain threads
};

// The kernel's switch-to facility under a CommonSwitchToDomain.
class SwitchToDomain : public CommonSwitchToDomain {
 public:
  SwitchToDomain(const std::string& name, int concurrency);
  ~SwitchToDomain() override;

  void ResumeAdditionalSchedulable(base::scheduling::Schedulable* s) override;
  bool BlockCurrent(base::scheduling::Schedulable* current, KernelTimeout timeout) override;
  bool SwapCurrent(base::scheduling::Schedulable* current, base::scheduling::Schedulable* next,
                   KernelTimeout timeout) override;
  void DomainStartPotentiallyBlockingRegion(base::scheduling::Schedulable* current) override;

  void StartNewThread(base::scheduling::Schedulable* s) override;
  bool RawBlock(CommonSwitchToDomainThread* thread, KernelTimeout timeout) override;
  void RawResume(CommonSwitchToDomainThread* thread) override;
  bool RawSwap(CommonSwitchToDomainThread* prev, CommonSwitchToDomainThread* next,
               KernelTimeout timeout) override;

 private:
  void CoordinateBlockingTimeout(base::scheduling::Schedulable* s);
  bool ValidateUnblockingInvariants(base::scheduling::Schedulable* current);

  Options thread_options_;
};

// Whether the kernel offers switch-to.
bool SwitchToDomainAvailable();
// Fatal unless SwitchToDomainAvailable().
SwitchToDomain* NewSwitchToDomain(const std::string& name, int concurrency);

}  // namespace thread

#endif  // THREAD_SWITCHTO_DOMAIN_H_
