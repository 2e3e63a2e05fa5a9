#include "base/scheduling/downcalls.h"

#include <string>
#include <thread>

#include "base/per_thread_sem.h"
#include "base/scheduling/scheduling_guard.h"
#include "base/scheduling/scheduling_test_domain.h"
#include "base/thread_identity.h"
#include "testing/death.h"

namespace base {
namespace scheduling {
namespace {

using base::internal::PerThreadSem;
using corevane::api::base::KernelTimeout;
using testing::FifoScheduler;
using testing::ScriptDomain;

// A domain of one slot under a FIFO root scheduler, with entities A and B;
// the test thread plays A once Start() has scheduled and bound it.
struct World {
  World() {
    root = new FifoScheduler(&domain);
    slot = root->AddSlot();
    a = domain.Create(root, "A");
    b = domain.Create(root, "B");
  }
  ~World() {
    Domain::SetCurrentThreadSchedulable(nullptr);
    DeleteSchedulable(a);
    DeleteSchedulable(b);
    root->DeleteManagingSlot(slot);
    root->Orphan();
  }
  // A runs in the slot on this thread.
  void Start() {
    Downcalls::Post(a);
    REQUIRE_EQ(domain.TakeLog(), "resume A");
    Domain::SetCurrentThreadSchedulable(a);
  }
  int Count(Schedulable* s) { return base::subtle::NoBarrier_Load(&s->runnable_count); }

  ScriptDomain domain;
  FifoScheduler* root;
  Slot slot;
  Schedulable* a;
  Schedulable* b;
};

TEST_CASE("a post makes an idle slot run the entity; a second post only counts") {
  World w;
  EXPECT_EQ(w.Count(w.a), -1);
  Downcalls::Post(w.a);
  EXPECT_EQ(w.domain.TakeLog(), "resume A");
  EXPECT(w.a->managing_slot == w.slot);
  EXPECT_EQ(w.Count(w.a), 0);
  Downcalls::Post(w.a);
  EXPECT_EQ(w.domain.TakeLog(), "");
  EXPECT_EQ(w.Count(w.a), 1);
  // With the only slot taken, B waits its turn.
  Downcalls::Post(w.b);
  EXPECT_EQ(w.domain.TakeLog(), "");
  EXPECT(w.b->managing_slot == Slot::NullSlot());
}

TEST_CASE("Reschedule yields to the next runnable entity and returns when run again") {
  World w;
  w.Start();
  // Alone, the entity is chosen again without a switch.
  EXPECT(Downcalls::Reschedule());
  EXPECT_EQ(w.domain.TakeLog(), "");
  Downcalls::Post(w.b);
  w.domain.while_away = [&](Schedulable* current) {
    // B runs, then yields back.
    EXPECT(Downcalls::ScheduleNext(w.b, true) == current);
    return true;
  };
  EXPECT(Downcalls::Reschedule());
  EXPECT_EQ(w.domain.TakeLog(), "swap A to B");
  EXPECT(w.a->managing_slot == w.slot);
  EXPECT_EQ(w.Count(w.a), 0);
}

TEST_CASE("Wait blocks until a post, or returns false after its timeout runnable again") {
  World w;
  w.Start();
  w.domain.while_away = [&](Schedulable* current) {
    Downcalls::Post(current);
    return true;
  };
  EXPECT(Downcalls::Wait(KernelTimeout::Never()));
  EXPECT_EQ(w.domain.TakeLog(), "block A; resume A");

  w.domain.while_away = [&](Schedulable* current) {
    EXPECT(Downcalls::DomainObservedTimeout(current) == current);
    return false;
  };
  EXPECT_FALSE(Downcalls::Wait(KernelTimeout::Never()));
  EXPECT_EQ(w.domain.TakeLog(), "block A");
  EXPECT(w.a->managing_slot == w.slot);
  EXPECT_EQ(w.Count(w.a), 0);
}

TEST_CASE("a bound thread's semaphore waits and posts through the downcalls") {
  World w;
  w.Start();
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(true);
  w.domain.while_away = [&](Schedulable*) {
    PerThreadSem::Post(identity);
    return true;
  };
  EXPECT(PerThreadSem::Wait(KernelTimeout::Never()));
  EXPECT_EQ(w.domain.TakeLog(), "block A; resume A");
  EXPECT_EQ(base::subtle::NoBarrier_Load(&identity->per_thread_sem_data.count), 0);

  // Unbound, the same thread uses its futex semaphore again.
  Domain::SetCurrentThreadSchedulable(nullptr);
  PerThreadSem::Post(identity);
  EXPECT(PerThreadSem::Wait(KernelTimeout::Never()));
  EXPECT_EQ(w.domain.TakeLog(), "");
}

TEST_CASE("after ScheduleNextFromRoot a Reschedule unwinds to the root before choosing") {
  ScriptDomain domain;
  FifoScheduler* root = new FifoScheduler(&domain);
  Slot root_slot = root->AddSlot();
  FifoScheduler* child = new FifoScheduler(root, 1);
  Slot child_slot = child->AddSlot();
  Schedulable* a = domain.Create(child, "A");
  Schedulable* b = domain.Create(root, "B");
  Downcalls::Post(a);
  REQUIRE_EQ(domain.TakeLog(), "resume A");
  EXPECT(a->managing_slot == child_slot);
  EXPECT(child_slot.get()->managing_slot == root_slot);
  Domain::SetCurrentThreadSchedulable(a);
  Downcalls::Post(b);

  // The child alone keeps choosing A.
  EXPECT(Downcalls::Reschedule());
  EXPECT_EQ(domain.TakeLog(), "");
  // From the root, B (queued there first) runs before the child's slot.
  domain.ScheduleNextFromRoot();
  domain.while_away = [&](Schedulable* current) {
    EXPECT(Downcalls::ScheduleNext(b, true) == current);
    return true;
  };
  EXPECT(Downcalls::Reschedule());
  EXPECT_EQ(domain.TakeLog(), "swap A to B");
  EXPECT_EQ(domain.NextSchedulingStartingDepth(), 2147483647);

  Domain::SetCurrentThreadSchedulable(nullptr);
  DeleteSchedulable(a);
  DeleteSchedulable(b);
  child->DeleteManagingSlot(child_slot);
  child->Orphan();
  root->DeleteManagingSlot(root_slot);
  root->Orphan();
}

std::string* order;
void Append(void* text) { *order += static_cast<const char*>(text); }

// Counts destructions, to see when a released scheduler goes.
struct CountedScheduler : FifoScheduler {
  explicit CountedScheduler(Scheduler* parent) : FifoScheduler(parent, 1) {}
  ~CountedScheduler() override { *order += "deleted "; }
};

TEST_CASE("work deferred inside a decision runs at its end, last queued first") {
  World w;
  std::string text;
  order = &text;
  Downcalls::RunWhenSchedulingAllowed(&Append, const_cast<char*>("now "));
  EXPECT_EQ(text, "now ");

  CountedScheduler* scratch = new CountedScheduler(w.root);
  w.root->on_schedule = [&] {
    if (scratch == nullptr) return;
    Downcalls::RunWhenSchedulingAllowed(&Append, const_cast<char*>("1 "));
    Downcalls::RunWhenSchedulingAllowed(&Append, const_cast<char*>("2 "));
    scratch->Orphan();  // its last reference
    scratch = nullptr;
    Downcalls::RunWhenSchedulingAllowed(&Append, const_cast<char*>("3 "));
    text += "decided ";
  };
  Downcalls::Post(w.a);
  EXPECT_EQ(text, "now decided 3 deleted 2 1 ");
  EXPECT_EQ(subtle::CurrentThreadIdentity(false)->scheduler_state.schedule_next_state, 0);
  w.root->on_schedule = nullptr;
}

TEST_CASE("the default blocking-region hooks run another entity while the bound one blocks") {
  World w;
  w.Start();
  Downcalls::Post(w.b);
  w.domain.while_away = [&](Schedulable* current) {
    // B finishes and the slot goes back to A.
    EXPECT(Downcalls::ScheduleNext(w.b, false) == current);
    return true;
  };
  Domain::StartPotentiallyBlockingRegion();
  Domain::StartPotentiallyBlockingRegion();
  EXPECT_EQ(w.domain.TakeLog(), "resume B");
  EXPECT(w.Count(w.a) < Schedulable::kSynchronizeBlockMinCount);
  Domain::FinishPotentiallyBlockingRegion();
  EXPECT_EQ(w.domain.TakeLog(), "");
  Domain::FinishPotentiallyBlockingRegion();
  EXPECT_EQ(w.domain.TakeLog(), "block A");
  EXPECT_EQ(w.Count(w.a), 0);
  EXPECT(w.a->managing_slot == w.slot);
  EXPECT(Downcalls::CurrentThreadIsCooperative());
}

Schedulable* ran_as = nullptr;
void RecordBinding(void*) { ran_as = Domain::CurrentThreadSchedulable(); }

TEST_CASE("a donation runs the woken entity on the waking thread") {
  World w;
  w.Start();
  Schedulable* t = w.domain.CreateExecutableSchedulable(w.root, &RecordBinding, nullptr);
  w.domain.Name(t, "T");
  EXPECT_FALSE(DomainThreadDonator::ConsiderDonatingTo(t));  // no region
  DomainThreadDonator::StartRegion();
  EXPECT_FALSE(DomainThreadDonator::HaveCandidate());
  EXPECT(DomainThreadDonator::ConsiderDonatingTo(t));
  EXPECT(DomainThreadDonator::HaveCandidate());
  EXPECT_FALSE(DomainThreadDonator::ConsiderDonatingTo(w.b));  // one candidate
  DomainThreadDonator::FinishRegion();
  EXPECT(ran_as == t);
  EXPECT_EQ(w.domain.TakeLog(), "donate T");
  EXPECT(Domain::CurrentThreadSchedulable() == w.a);
  EXPECT(w.a->managing_slot == w.slot);
  EXPECT_EQ(w.Count(w.a), 0);
}

TEST_CASE("a refused donation swaps to the woken entity the ordinary way") {
  World w;
  w.Start();
  Schedulable* t = w.domain.CreateExecutableSchedulable(w.root, &RecordBinding, nullptr);
  w.domain.Name(t, "T");
  w.domain.accept_donations = false;
  w.domain.while_away = [&](Schedulable* current) {
    EXPECT(Downcalls::ScheduleNext(t, false) == current);
    return true;
  };
  ran_as = nullptr;
  DomainThreadDonator::StartRegion();
  DomainThreadDonator::ConsiderDonatingTo(t);
  DomainThreadDonator::FinishRegion();
  EXPECT(ran_as == nullptr);
  EXPECT_EQ(w.domain.TakeLog(), "donate T refused; swap A to T");
  DeleteSchedulable(t);
}

TEST_CASE("a pending donation is posted normally when the thread waits first") {
  World w;
  w.Start();
  w.domain.while_away = [&](Schedulable* current) {
    EXPECT(Downcalls::ScheduleNext(w.b, false) == current);
    return true;
  };
  DomainThreadDonator::StartRegion();
  DomainThreadDonator::ConsiderDonatingTo(w.b);
  EXPECT(Downcalls::Reschedule());
  EXPECT_FALSE(DomainThreadDonator::HaveCandidate());
  EXPECT_EQ(w.domain.TakeLog(), "swap A to B");
  DomainThreadDonator::FinishRegion();
  EXPECT_EQ(w.domain.TakeLog(), "");
}

TEST_CASE("misused downcalls are fatal with their checks") {
  World w;
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* text;
  };
  const Case cases[] = {
      {"no prev", [] { Downcalls::ScheduleNext(nullptr, false); },
       "Check prev != __null failed: no prev"},
      {"runnable slot", [&] { Downcalls::ScheduleNext(w.slot.get(), true); },
       "Check !runnable failed: re-scheduling scheduler entity with runnable==true"},
      {"unscheduled", [&] { Downcalls::HierarchicalStopRunning(w.a, false, 0); },
       "Check current->managing_slot != Slot::NullSlot() failed: passed unscheduled current"},
      {"unmatched wake-up", [&] { Downcalls::DomainObservedWakeup(w.a); },
       "Check base::subtle::NoBarrier_Load(&woken->runnable_count) < "
       "kSynchronizeBlockMinCount failed: unmatched DomainObservedWakeup()"},
      {"blocking while not runnable", [&] { Downcalls::DomainObservedBlocking(w.a); },
       "Check IsRunnable(blocked) failed: schedulable not previously runnable"},
      {"two regions",
       [] {
         DomainThreadDonator::StartRegion();
         DomainThreadDonator::StartRegion();
       },
       "Check failed: donation_candidate.get() == NULL "},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    EXPECT_DEATH(c.call(), c.text);
  }
}

}  // namespace
}  // namespace scheduling
}  // namespace base
