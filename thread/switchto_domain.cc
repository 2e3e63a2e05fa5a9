#include "thread/switchto_domain.h"

#include <errno.h>
#include <sched.h>

#include "base/commandlineflags.h"
#include "base/once.h"
#include "base/raw_logging.h"
#include "base/scheduling/downcalls.h"
#include "base/scheduling/scheduler.h"
#include "base/time/duration.h"
#include "corevane/api/base/tavrel_threadid.h"
#include "corevane/api/base/tear.h"
#include "thread/fiber_flags.h"
#include "thread/fiber_schedulable.h"
#include "thread/locked_call.h"

DEFINE_int32(switchto_domain_min_idle_threads, 10,
             "smallest number of idle threads we'll have waiting. We won't let any thread die "
             "of old age if we have this few available.");
DEFINE_int64(switchto_domain_idle_thread_timeout_ms, 5000,
             "Time an idle thread should be left cached waiting for newly spawned work.");
DEFINE_int64(switchto_domain_idle_thread_death_interval_ms, 100,
             "Pause of the idle-thread reaper after it released an aged-out thread.");
DEFINE_bool(switchto_domain_offload_blocking, true,
            "Immediately issue a SwitchTo when encountering blocking execution.  Only has effect "
            "when SwitchToDomains are used.");
DEFINE_bool(switchto_domain_use_tear, false,
            "Use tear/untear support to support more threads, at the cost of higher overhead on "
            "switchto");
DEFINE_int32(switchto_domain_tear_timeout_ms, 100,
             "How long to allow a fiber to remain blocked before tearing it");

namespace thread {

using base::scheduling::Downcalls;
using base::scheduling::Schedulable;
using base::scheduling::Scheduler;
using corevane::api::base::KernelTimeout;
using corevane::api::base::SwitchTo;
using corevane::api::base::Tear;

namespace {

constexpr base::Duration kIdleReleasePeriod = base::Seconds(1);

// Set while a domain thread deletes a finished schedulable: that thread
// takes new work itself.
thread_local CommonSwitchToDomainThread* eligible_local = nullptr;

TavrelOnceType tear_init_once = TAVREL_ONCE_INIT;

void TearInit() {
  if (!Tear::Available()) {
    RAW_LOG(WARNING, "Tear usage requested, but not supported by the kernel");
    FLAGS_switchto_domain_use_tear = false;
  }
}

}  // namespace

// A domain thread switching through the kernel.
class SwitchToDomainThread : public CommonSwitchToDomainThread {
 public:
  SwitchToDomainThread(SwitchToDomain* domain, const Options& options, Schedulable* next)
      : CommonSwitchToDomainThread(domain, options, next), tear_state_(0) {}

  void WorkLoop() override;
  const SwitchTo::DestinationTarget& destination_target() const { return destination_target_; }

  // Tearing: 0 at rest, -1 while torn, positive while wake-ups are in flight.
  void RawUntear();
  bool RawTear(bool resumed, bool caller_had_timeout);

 private:
  // What the thread does after f finished and next is to run in its slot;
  // false when the thread ends.
  bool WaitForNextWork(Schedulable* f, Schedulable* next);

  SwitchTo::DestinationTarget destination_target_;
  Atomic32 tear_state_;  // barrier increments and decrements
};

CommonSwitchToDomainThread::CommonSwitchToDomainThread(CommonSwitchToDomain* domain,
                                                       const Options& options,
                                                       Schedulable* next)
    : Thread(options, domain->name() + "-STDomainT"), domain_(domain), next_schedulable_(next) {
  domain_->TmpInternalRef();
}

CommonSwitchToDomainThread::~CommonSwitchToDomainThread() {
  domain_->RemoveActiveThread(this);
  domain_->TmpInternalUnref();
}

void CommonSwitchToDomainThread::Run() {
  gtid_ = corevane::api::base::TavrelThreadID::CurrentGTID().GetToken();
  domain_->AddNewActiveThread(this);
  WorkLoop();
  delete this;
}

void CommonSwitchToDomainThread::SetNextSchedulable(Schedulable* schedulable) {
  RAW_CHECK(!domain_->IsBoundToThread(schedulable), "already bound");
  RAW_CHECK(next_schedulable_ == nullptr, "next_schedulable_ != nullptr");
  next_schedulable_ = schedulable;
}

void SwitchToDomainThread::WorkLoop() {
  destination_target_ = SwitchTo::GetDestinationTarget();
  for (;;) {
    Schedulable* next = next_schedulable_;
    next_schedulable_ = nullptr;
    RAW_CHECK(next->set_flag(CommonSwitchToDomain::kSchedulableManagedFlagBound),
              "schedulable already bound");
    void (*fn)(void*) = internal::ExecutableFunction(next);
    void* arg = internal::ExecutableArg(next);
    internal::SetBinding(next, static_cast<CommonSwitchToDomainThread*>(this));
    base::scheduling::Domain::SetCurrentThreadSchedulable(next);
    fn(arg);
    base::scheduling::Domain::SetCurrentThreadSchedulable(nullptr);
    Schedulable* after = Downcalls::DomainObservedBlocking(next);
    if (!WaitForNextWork(next, after)) return;
  }
}

bool SwitchToDomainThread::WaitForNextWork(Schedulable* f, Schedulable* next) {
  if (next != nullptr && !CommonSwitchToDomain::IsBoundToThread(next)) {
    base::scheduling::DeleteSchedulable(f);
    SetNextSchedulable(next);
    return true;
  }
  eligible_local = this;
  base::scheduling::DeleteSchedulable(f);
  if (eligible_local == nullptr) {
    // Deleting posted new work, which the picker handed to this thread.
    if (next != nullptr) domain_->ResumeAdditionalSchedulable(next);
    return true;
  }
  eligible_local = nullptr;
  if (!domain_->TryAddIdleThread(this)) {
    if (next != nullptr) domain_->ResumeAdditionalSchedulable(next);
    return false;
  }
  if (next != nullptr) {
    domain_->RawSwap(this, CommonSwitchToDomain::DomainThreadFromSchedulable(next),
                     base::scheduling::Domain::KernelTimeout::Never());
  } else {
    domain_->RawBlock(this, base::scheduling::Domain::KernelTimeout::Never());
  }
  return next_schedulable_ != nullptr;
}

CommonSwitchToDomain::CommonSwitchToDomain(const std::string& name, int concurrency)
    : Domain(name, concurrency), internal_refs_(1) {
  release_timer_.Set(base::ToWallTime(base::Now() + base::Seconds(5)), &ReaperRun, this);
}

CommonSwitchToDomain::~CommonSwitchToDomain() {
  RAW_CHECK(shutdown_, "KickIdleThreads must be called before ~CommonSwitchToDomain");
}

Schedulable* CommonSwitchToDomain::CreateExecutableSchedulable(Scheduler* scheduler,
                                                               void (*fn)(void*), void* arg) {
  RAW_CHECK(scheduler->domain() == this, "scheduler from remote domain");
  Schedulable* s = scheduler->NewManagedSchedulable(Schedulable::kExecutable);
  internal::SetExecutable(s, fn, arg);
  return s;
}

bool CommonSwitchToDomain::DonateHostingThread(Schedulable* current, Schedulable* target,
                                               base::scheduling::DomainFunctor* functor) {
  if (!target->set_flag(kSchedulableManagedFlagBound)) return false;
  functor->function = internal::ExecutableFunction(target);
  functor->arg = internal::ExecutableArg(target);
  internal::SetBinding(target, DomainThreadFromSchedulable(current));
  return true;
}

bool CommonSwitchToDomain::IsBoundToThread(Schedulable* s) {
  return s->is_flag_set(kSchedulableManagedFlagBound);
}

CommonSwitchToDomainThread* CommonSwitchToDomain::DomainThreadFromSchedulable(
    Schedulable* schedulable) {
  RAW_CHECK(IsBoundToThread(schedulable), "schedulable must be bound");
  return internal::Binding<CommonSwitchToDomainThread>(schedulable);
}

void CommonSwitchToDomain::AddNewActiveThread(CommonSwitchToDomainThread* t) {
  internal::RunLocked(&lock_, [&] {
    ++thread_list_.num_active;
    thread_list_.active.push_front(t);
  });
}

void CommonSwitchToDomain::RemoveActiveThread(CommonSwitchToDomainThread* t) {
  internal::RunLocked(&lock_, [&] {
    RAW_CHECK(--thread_list_.num_active >= 0, "corrupt thread_list_");
    thread_list_.active.erase(t);
  });
}

bool CommonSwitchToDomain::TryAddIdleThread(CommonSwitchToDomainThread* t) {
  bool added = false;
  internal::RunLocked(&lock_, [&] {
    if (shutdown_) return;
    thread_list_.active.erase(t);
    RAW_CHECK(--thread_list_.num_active >= 0, "corrupt thread_list_");
    thread_list_.idle.push_front(t);
    ++thread_list_.num_idle;
    t->expiry_ = base::Now() + base::Milliseconds(FLAGS_switchto_domain_idle_thread_timeout_ms);
    added = true;
  });
  return added;
}

CommonSwitchToDomainThread* CommonSwitchToDomain::TryGetIdleThread() {
  CommonSwitchToDomainThread* t = nullptr;
  internal::RunLocked(&lock_, [&] {
    if (thread_list_.idle.empty()) return;
    t = &thread_list_.idle.front();
    thread_list_.idle.erase(t);
    RAW_CHECK(--thread_list_.num_idle >= 0, "corrupt thread_list_");
    thread_list_.active.push_back(t);
    ++thread_list_.num_active;
  });
  return t;
}

int CommonSwitchToDomain::num_idle_threads() {
  int n = 0;
  internal::RunLocked(&lock_, [&] { n = thread_list_.num_idle; });
  return n;
}

int CommonSwitchToDomain::num_active_threads() {
  int n = 0;
  internal::RunLocked(&lock_, [&] { n = thread_list_.num_active; });
  return n;
}

base::Duration CommonSwitchToDomain::ReleaseIdleThread() {
  base::Duration period = kIdleReleasePeriod;
  CommonSwitchToDomainThread* released = nullptr;
  internal::RunLocked(&lock_, [&] {
    if (thread_list_.num_idle <= FLAGS_switchto_domain_min_idle_threads) return;
    CommonSwitchToDomainThread* oldest = &thread_list_.idle.back();
    if (base::Now() < oldest->expiry_) return;
    thread_list_.idle.erase(oldest);
    --thread_list_.num_idle;
    thread_list_.active.push_back(oldest);
    ++thread_list_.num_active;
    released = oldest;
    period = base::Milliseconds(FLAGS_switchto_domain_idle_thread_death_interval_ms);
  });
  // It wakes without work and ends.
  if (released != nullptr) RawResume(released);
  return period;
}

void CommonSwitchToDomain::ReaperRun(void* arg) {
  auto* domain = static_cast<CommonSwitchToDomain*>(arg);
  const base::Duration period = domain->ReleaseIdleThread();
  domain->release_timer_.Set(base::ToWallTime(base::Now() + period), &ReaperRun, domain);
}

CommonSwitchToDomainThread* CommonSwitchToDomain::PickThreadForSchedulable(Schedulable* s) {
  if (eligible_local != nullptr) {
    CommonSwitchToDomainThread* self = eligible_local;
    eligible_local = nullptr;
    self->SetNextSchedulable(s);
    return nullptr;
  }
  if (CommonSwitchToDomainThread* t = TryGetIdleThread()) {
    t->SetNextSchedulable(s);
    return t;
  }
  StartNewThread(s);
  return nullptr;
}

CommonSwitchToDomainThread* CommonSwitchToDomain::RunSchedulableOnThread(Schedulable* s) {
  if (IsBoundToThread(s)) return DomainThreadFromSchedulable(s);
  return PickThreadForSchedulable(s);
}

void CommonSwitchToDomain::WaitForThreads() {
  internal::RunLocked(&lock_, [&] { shutdown_ = true; });
  while (CommonSwitchToDomainThread* t = TryGetIdleThread()) RawResume(t);
  release_timer_.Set(TimedCall::Stop, nullptr, nullptr);
  while (base::subtle::Acquire_Load(&internal_refs_) != 1) sched_yield();
}

void CommonSwitchToDomain::TmpInternalRef() {
  base::subtle::Barrier_AtomicIncrement(&internal_refs_, 1);
}

void CommonSwitchToDomain::TmpInternalUnref() {
  base::subtle::Barrier_AtomicIncrement(&internal_refs_, -1);
}

bool SwitchToDomainAvailable() { return SwitchTo::Available(); }

SwitchToDomain::SwitchToDomain(const std::string& name, int concurrency)
    : CommonSwitchToDomain(name, concurrency) {
  RAW_CHECK(SwitchToDomainAvailable(), "SwitchToDomainAvailable() == false");
  if (FLAGS_switchto_domain_use_tear) TavrelOnceInit(&tear_init_once, &TearInit);
  thread_options_.set_stack_size(FLAGS_fibers_default_thread_stack_size).set_guard_size(32768);
}

SwitchToDomain::~SwitchToDomain() { WaitForThreads(); }

SwitchToDomain* NewSwitchToDomain(const std::string& name, int concurrency) {
  return new SwitchToDomain(name, concurrency);
}

void SwitchToDomain::StartNewThread(Schedulable* s) {
  (new SwitchToDomainThread(this, thread_options_, s))->Start();
}

void SwitchToDomain::ResumeAdditionalSchedulable(Schedulable* s) {
  if (CommonSwitchToDomainThread* t = RunSchedulableOnThread(s)) RawResume(t);
}

bool SwitchToDomain::SwapCurrent(Schedulable* current, Schedulable* next, KernelTimeout timeout) {
  RAW_CHECK(current != next, "current == next");
  CommonSwitchToDomainThread* t = RunSchedulableOnThread(next);
  if (t == nullptr) return BlockCurrent(current, timeout);
  const bool resumed = RawSwap(DomainThreadFromSchedulable(current), t, timeout);
  if (!resumed) CoordinateBlockingTimeout(current);
  RAW_CHECK(ValidateUnblockingInvariants(current), "invariants not satisfied");
  return resumed;
}

bool SwitchToDomain::BlockCurrent(Schedulable* current, KernelTimeout timeout) {
  const bool resumed = RawBlock(DomainThreadFromSchedulable(current), timeout);
  if (!resumed) CoordinateBlockingTimeout(current);
  RAW_CHECK(ValidateUnblockingInvariants(current), "invariants not satisfied");
  return resumed;
}

void SwitchToDomain::CoordinateBlockingTimeout(Schedulable* s) {
  Schedulable* next = Downcalls::DomainObservedTimeout(s);
  SwapOrBlockCurrent(s, next, KernelTimeout::Never());
}

namespace {
// No wake-up is pending for the calling thread: a zero wait times out.
bool ValidateNoQueuedSwitchTo() {
  const timespec zero = {0, 0};
  return SwitchTo::WaitTimeout(&zero).is_timeout();
}
}  // namespace

bool SwitchToDomain::ValidateUnblockingInvariants(Schedulable* current) {
  RAW_CHECK(!current || current->runnable_count >= 0, "not runnable");
  RAW_CHECK(ValidateNoQueuedSwitchTo(), "had queued switchto operations");
  return true;
}

void SwitchToDomain::DomainStartPotentiallyBlockingRegion(Schedulable* current) {
  Schedulable* next = Downcalls::DomainObservedBlocking(current);
  if (next == nullptr) return;
  CommonSwitchToDomainThread* t = RunSchedulableOnThread(next);
  if (t == nullptr) return;
  if (!FLAGS_switchto_domain_offload_blocking) {
    RawResume(t);
    return;
  }
  auto* target = static_cast<SwitchToDomainThread*>(t);
  if (FLAGS_switchto_domain_use_tear) target->RawUntear();
  const SwitchTo::SourceTarget result =
      SwitchTo::SwitchEx(target->destination_target(), 8, nullptr, nullptr);
  if (!result.is_timeout() && !result.is_signalled()) {
    RAW_LOG(FATAL, "unexpected offload return: %lld", static_cast<long long>(result.AsToken()));
  }
}

void SwitchToDomain::RawResume(CommonSwitchToDomainThread* thread) {
  auto* next = static_cast<SwitchToDomainThread*>(thread);
  if (FLAGS_switchto_domain_use_tear) next->RawUntear();
  RAW_CHECK(SwitchTo::Resume(next->destination_target()) == 0,
            "unexpected error, possible self-resume");
}

namespace {
// The kernel wait's result as "resumed"; fatal on anything unexpected.
bool CheckWaitResult(const SwitchTo::SourceTarget& result, KernelTimeout actual) {
  if (result.is_error() && !result.is_timeout()) {
    RAW_LOG(FATAL, "unexpected error: %d", result.syscall_errno());
  }
  if (result.is_timeout()) RAW_CHECK(actual.has_timeout(), "resumed without timeout?");
  return !result.is_timeout();
}

KernelTimeout WithTearTimeout(KernelTimeout timeout) {
  if (!FLAGS_switchto_domain_use_tear || timeout.has_timeout()) return timeout;
  return KernelTimeout(base::Now() + base::Milliseconds(FLAGS_switchto_domain_tear_timeout_ms));
}
}  // namespace

bool SwitchToDomain::RawSwap(CommonSwitchToDomainThread* prev_thread,
                             CommonSwitchToDomainThread* next_thread, KernelTimeout timeout) {
  auto* prev = static_cast<SwitchToDomainThread*>(prev_thread);
  auto* next = static_cast<SwitchToDomainThread*>(next_thread);
  RAW_CHECK(prev != next, "prev == next");
  if (FLAGS_switchto_domain_use_tear) next->RawUntear();
  const KernelTimeout actual = WithTearTimeout(timeout);
  const bool resumed = CheckWaitResult(SwitchTo::SwitchUntil(next->destination_target(), actual),
                                       actual);
  if (!FLAGS_switchto_domain_use_tear) return resumed;
  return prev->RawTear(resumed, timeout.has_timeout());
}

bool SwitchToDomain::RawBlock(CommonSwitchToDomainThread* thread, KernelTimeout timeout) {
  auto* self = static_cast<SwitchToDomainThread*>(thread);
  const KernelTimeout actual = WithTearTimeout(timeout);
  const bool resumed = CheckWaitResult(SwitchTo::WaitUntil(actual), actual);
  if (!FLAGS_switchto_domain_use_tear) return resumed;
  return self->RawTear(resumed, timeout.has_timeout());
}

void SwitchToDomainThread::RawUntear() {
  const Atomic32 state = base::subtle::Barrier_AtomicIncrement(&tear_state_, 1);
  RAW_CHECK(state > -1 && state <= 2, "invalid tear state");
  if (state == 0) {
    const int r = Tear::UntearThread(destination_target_);
    if (r != 0) RAW_LOG(FATAL, "unexpected untear error: %d", r);
  }
}

bool SwitchToDomainThread::RawTear(bool resumed, bool caller_had_timeout) {
  if (caller_had_timeout && !resumed) return false;
  Atomic32 state = base::subtle::Barrier_AtomicIncrement(&tear_state_, -1);
  RAW_CHECK(state >= -1 && state < 2, "invalid tear state");
  if (!resumed) {
    while (state < 0) {
      const int r = Tear::TearCurrent(&tear_state_, -1);
      if (r != 0) RAW_LOG(FATAL, "unexpected tear error: %d", r);
      state = base::subtle::Acquire_Load(&tear_state_);
    }
    const SwitchTo::SourceTarget result = SwitchTo::WaitTimeout(nullptr);
    if (result.is_error()) RAW_LOG(FATAL, "unexpected error: %d", result.syscall_errno());
  }
  return true;
}

}  // namespace thread
