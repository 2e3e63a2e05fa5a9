#include "base/scheduling/scheduler.h"

#include <functional>
#include <string>
#include <thread>

#include "base/scheduling/domain.h"
#include "base/scheduling/scheduling_guard.h"
#include "base/scheduling/scheduling_test_domain.h"
#include "testing/death.h"

namespace base {
namespace scheduling {
namespace {

using testing::FifoScheduler;
using testing::ScriptDomain;

TEST_CASE("set_flag sets a bit once, modulo 32") {
  ScriptDomain domain;
  FifoScheduler* root = new FifoScheduler(&domain);
  Schedulable* s = domain.Create(root, "S");
  EXPECT_EQ(reinterpret_cast<intptr_t>(s) % 64, 0);
  EXPECT_EQ(s->type, Schedulable::kExecutable);
  EXPECT(s->manager == root);
  EXPECT_EQ(s->runnable_count, -1);
  struct Case {
    int bit;
    bool sets;
  };
  const Case cases[] = {{1, true}, {1, false}, {33, false}, {0, true}, {31, true}, {63, false}};
  for (const Case& c : cases) {
    CAPTURE(c.bit);
    EXPECT_EQ(s->set_flag(c.bit), c.sets);
    EXPECT(s->is_flag_set(c.bit));
  }
  EXPECT_FALSE(s->is_flag_set(2));
  DeleteSchedulable(s);
  root->Orphan();
}

TEST_CASE("slots hold only slot entities; a child's slot lives in its parent") {
  ScriptDomain domain(4);
  FifoScheduler* root = new FifoScheduler(&domain);
  EXPECT_EQ(root->num_slots(), 4);
  EXPECT_EQ(root->depth(), 0);
  EXPECT(domain.root_scheduler() == root);
  FifoScheduler* child = new FifoScheduler(root, 2);
  EXPECT_EQ(child->depth(), 1);
  EXPECT(child->domain() == &domain);

  const Slot root_slot = root->NewManagingSlot();
  EXPECT(root_slot.get()->manager == nullptr);
  EXPECT(root_slot.managed_scheduler() == root);
  const Slot child_slot = child->NewManagingSlot();
  EXPECT(child_slot.get()->manager == root);
  EXPECT(child_slot.managed_scheduler() == child);
  EXPECT(Slot::FromWord(child_slot.AsWord()) == child_slot);
  EXPECT(Slot::NullSlot() != child_slot);
  EXPECT(Slot::FromSchedulable(nullptr) == Slot::NullSlot());

  Schedulable* s = domain.Create(child, "S");
  EXPECT_DEATH(Slot::FromSchedulable(s), "Check schedulable == __null || schedulable->type == "
                                         "Schedulable::kChildSlot failed: not a slot");
  EXPECT_DEATH(root->DeleteManagingSlot(child_slot),
               "Check slot.managed_scheduler() == this failed: deleting non-managing slot");
  EXPECT_DEATH(root->ScheduleAdditionalSlot(child_slot),
               "Check slot.managed_scheduler() == this failed: slot does not manage *this");

  // The root outlives its orphaning while the child holds a reference.
  DeleteSchedulable(s);
  child->DeleteManagingSlot(child_slot);
  root->DeleteManagingSlot(root_slot);
  root->Orphan();
  EXPECT(domain.root_scheduler() == root);
  child->Orphan();
}

int deleted = 0;
struct Counted : FifoScheduler {
  using FifoScheduler::FifoScheduler;
  ~Counted() override { ++deleted; }
};

TEST_CASE("a scheduler is deleted when its owner and its entities have let go") {
  ScriptDomain domain;
  deleted = 0;
  Counted* root = new Counted(&domain);
  Counted* child = new Counted(root, 1);
  Schedulable* s = domain.Create(child, "S");
  child->Orphan();
  EXPECT_EQ(deleted, 0);  // s holds it
  DeleteSchedulable(s);
  EXPECT_EQ(deleted, 1);
  root->Orphan();
  EXPECT_EQ(deleted, 2);
}

TEST_CASE("scheduler misuse is fatal") {
  struct Case {
    const char* name;
    std::function<void()> body;
    const char* text;
  };
  const Case cases[] = {
      {"second root",
       [] {
         ScriptDomain domain;
         new FifoScheduler(&domain);
         new FifoScheduler(&domain);
       },
       "Check !root_scheduler_ failed: domain already has a root scheduler"},
      {"double orphan",
       [] {
         ScriptDomain domain;
         FifoScheduler* root = new FifoScheduler(&domain);
         root->Ref();
         root->Orphan();
         root->Orphan();
       },
       "Check base::subtle::NoBarrier_Load(&orphaned_) == 0 failed: double orphan"},
      {"never orphaned",
       [] {
         ScriptDomain domain;
         FifoScheduler* root = new FifoScheduler(&domain);
         root->Unref();
       },
       "Check base::subtle::NoBarrier_Load(&orphaned_) == 1 failed: unmatched Unref()"},
      {"child wider than parent",
       [] {
         ScriptDomain domain(2);
         new FifoScheduler(new FifoScheduler(&domain), 3);
       },
       "Check failed: parent->num_slots() >= num_slots_ (2 vs. 3)"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    EXPECT_DEATH(c.body(), c.text);
  }
}

TEST_CASE("root requests are consumed one per decision depth query") {
  ScriptDomain domain;
  EXPECT_EQ(domain.NextSchedulingStartingDepth(), 2147483647);
  domain.ScheduleNextFromRoot();
  domain.ScheduleNextFromRoot();
  EXPECT_EQ(domain.NextSchedulingStartingDepth(), 0);
  EXPECT_EQ(domain.NextSchedulingStartingDepth(), 0);
  EXPECT_EQ(domain.NextSchedulingStartingDepth(), 2147483647);
}

TEST_CASE("SwapOrBlockCurrent blocks on null, switches to another, does nothing for itself") {
  ScriptDomain domain;
  FifoScheduler* root = new FifoScheduler(&domain);
  Schedulable* a = domain.Create(root, "A");
  Schedulable* b = domain.Create(root, "B");
  EXPECT(domain.SwapOrBlockCurrent(a, a, Domain::KernelTimeout::Never()));
  EXPECT_EQ(domain.TakeLog(), "");
  domain.while_away = [](Schedulable*) { return false; };
  EXPECT_FALSE(domain.SwapOrBlockCurrent(a, nullptr, Domain::KernelTimeout::Never()));
  EXPECT_FALSE(domain.SwapOrBlockCurrent(a, b, Domain::KernelTimeout::Never()));
  EXPECT_EQ(domain.TakeLog(), "block A; swap A to B");
  DeleteSchedulable(a);
  DeleteSchedulable(b);
  root->Orphan();
}

// Logs the region hooks instead of scheduling.
struct RegionDomain : ScriptDomain {
  void DomainStartPotentiallyBlockingRegion(Schedulable*) override { Log("start"); }
  void DomainFinishPotentiallyBlockingRegion(Schedulable*) override { Log("finish"); }
};

TEST_CASE("nested blocking regions reach the domain only at the outermost") {
  RegionDomain domain;
  FifoScheduler* root = new FifoScheduler(&domain);
  Schedulable* a = domain.Create(root, "A");
  // Unbound: nothing happens.
  Domain::StartPotentiallyBlockingRegion();
  Domain::FinishPotentiallyBlockingRegion();
  EXPECT_EQ(domain.TakeLog(), "");

  Domain::SetCurrentThreadSchedulable(a);
  EXPECT(Domain::CurrentDomain() == &domain);
  {
    ConditionalPotentiallyBlockingRegion outer(true);
    EXPECT_EQ(domain.TakeLog(), "start");
    EXPECT_EQ(subtle::CurrentThreadIdentity(false)->scheduler_state.rescheduling_disable_count,
              1);
    ConditionalPotentiallyBlockingRegion inner(true);
    ConditionalPotentiallyBlockingRegion skipped(false);
    __tavrel_potentially_blocking_region_begin();
    __tavrel_potentially_blocking_region_end();
    EXPECT_EQ(domain.TakeLog(), "");
  }
  EXPECT_EQ(domain.TakeLog(), "finish");
  EXPECT_EQ(subtle::CurrentThreadIdentity(false)->scheduler_state.rescheduling_disable_count, 0);
  Domain::SetCurrentThreadSchedulable(nullptr);
  EXPECT(Domain::CurrentDomain() == nullptr);
  DeleteSchedulable(a);
  root->Orphan();
}

TEST_CASE("a thread without an identity has nothing to disable and no binding") {
  std::thread t([] {
    EXPECT(subtle::CurrentThreadIdentity(false) == nullptr);
    EXPECT_FALSE(__tavrel_disable_rescheduling());
    __tavrel_enable_rescheduling(false);
    EXPECT(Domain::CurrentThreadSchedulable() == nullptr);
    Domain::StartPotentiallyBlockingRegion();
    Domain::FinishPotentiallyBlockingRegion();
    EXPECT(subtle::CurrentThreadIdentity(false) == nullptr);
  });
  t.join();
}

}  // namespace
}  // namespace scheduling
}  // namespace base
