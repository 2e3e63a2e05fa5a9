#include "thread/fiber_scheduler.h"

#include <string>
#include <vector>

#include "base/scheduling/scheduling_test_domain.h"
#include "testing/death.h"

namespace thread {
namespace {

using base::scheduling::DeleteSchedulable;
using base::scheduling::Schedulable;
using base::scheduling::Scheduler;
using base::scheduling::Slot;
using base::scheduling::testing::ScriptDomain;

// Plays the framework's part for one slot of a scheduler: wakes named
// schedulables, runs them one after another and records the order.
struct Driver {
  explicit Driver(Scheduler* s) : scheduler(s) {}

  Schedulable* Make(ScriptDomain* domain, const std::string& name) {
    Schedulable* s = domain->Create(scheduler, name);
    names.push_back({s, name});
    return s;
  }
  std::string Name(Schedulable* s) const {
    for (const auto& n : names) {
      if (n.first == s) return n.second;
    }
    return s == nullptr ? "-" : "?";
  }
  // Wakes s; remembers the slot handed out, if any.
  void Wake(Schedulable* s) {
    Schedulable* woken = scheduler->Wake(s);
    if (woken != nullptr) slot = Slot::FromSchedulable(woken);
  }
  // Runs the slot until it goes idle, each schedulable finishing at once;
  // the names in run order.
  std::string RunAll(bool delete_finished = false) {
    std::string order;
    Schedulable* s = scheduler->ScheduleManaged(slot, nullptr, false);
    while (s != nullptr) {
      order += Name(s);
      Schedulable* next = scheduler->ScheduleManaged(slot, s, false);
      if (delete_finished) DeleteSchedulable(s);
      s = next;
    }
    return order;
  }

  Scheduler* scheduler;
  Slot slot;
  std::vector<std::pair<Schedulable*, std::string>> names;
};

TEST_CASE("ordered schedulers run woken schedulables in FIFO or LIFO order; a yield goes to "
          "the back") {
  struct Case {
    bool lifo;
    const char* order;
    const char* after_yield;  // the first runs and yields, then all run
  };
  const Case cases[] = {{false, "ABC", "A|BCA"}, {true, "CBA", "C|BAC"}};
  for (const Case& c : cases) {
    CAPTURE(c.lifo);
    ScriptDomain domain(1);
    Scheduler* root = NewRootFIFOScheduler(&domain);
    Scheduler* tree = c.lifo ? NewChildLIFOScheduler(root, 1) : NewChildFIFOScheduler(root, 1);
    Driver d(tree);
    Schedulable* a = d.Make(&domain, "A");
    Schedulable* b = d.Make(&domain, "B");
    Schedulable* cc = d.Make(&domain, "C");
    for (Schedulable* s : {a, b, cc}) d.Wake(s);
    EXPECT(d.slot != Slot::NullSlot());
    EXPECT_EQ(d.RunAll(), c.order);

    // Only the first wake of an idle scheduler hands out its slot.
    d.slot = Slot::NullSlot();
    d.Wake(a);
    EXPECT(d.slot != Slot::NullSlot());
    const Slot slot = d.slot;
    d.slot = Slot::NullSlot();
    d.Wake(b);
    d.Wake(cc);
    EXPECT(d.slot == Slot::NullSlot());
    d.slot = slot;
    Schedulable* first = tree->ScheduleManaged(d.slot, nullptr, false);
    Schedulable* next = tree->ScheduleManaged(d.slot, first, true);
    std::string order = d.Name(next);
    Schedulable* s = tree->ScheduleManaged(d.slot, next, false);
    while (s != nullptr) {
      order += d.Name(s);
      s = tree->ScheduleManaged(d.slot, s, false);
    }
    EXPECT_EQ(d.Name(first) + "|" + order, c.after_yield);
    for (Schedulable* x : {a, b, cc}) DeleteSchedulable(x);
    tree->Orphan();
    root->Orphan();
  }
}

TEST_CASE("a yield with an empty queue keeps running; StopRunning keeps the slot while work "
          "remains") {
  ScriptDomain domain(1);
  Scheduler* root = NewRootFIFOScheduler(&domain);
  Driver d(root);
  Schedulable* a = d.Make(&domain, "A");
  Schedulable* b = d.Make(&domain, "B");
  d.Wake(a);
  Schedulable* running = root->ScheduleManaged(d.slot, nullptr, false);
  EXPECT(running == a);
  EXPECT(root->ScheduleManaged(d.slot, a, true) == a);
  d.Wake(b);
  EXPECT(root->StopRunning(d.slot, a, true));  // A requeued behind B
  EXPECT_EQ(d.RunAll(), "BA");
  d.Wake(a);
  EXPECT(root->ScheduleManaged(d.slot, nullptr, false) == a);
  EXPECT_FALSE(root->StopRunning(d.slot, a, false));
  DeleteSchedulable(a);
  DeleteSchedulable(b);
  root->Orphan();
}

TEST_CASE("admission limit 2 holds back 3 of 5, admitted in arrival order as others go") {
  ScriptDomain domain(1);
  Scheduler* root =
      NewRootArrivalOrderScheduler(&domain, ArrivalOrderSchedulerOptions().set_admission_limit(2));
  Driver d(root);
  std::vector<Schedulable*> all;
  for (const char* name : {"A", "B", "C", "D", "E"}) all.push_back(d.Make(&domain, name));
  for (Schedulable* s : all) d.Wake(s);
  // Only A and B are admitted while neither is deleted.
  EXPECT_EQ(d.RunAll(), "AB");
  // Deleting an admitted one admits the next held one and schedules the
  // idle slot for it.
  DeleteSchedulable(all[1]);
  EXPECT_EQ(domain.TakeLog(), "resume C");
  // D is admitted next but waits for the slot, which C holds.
  DeleteSchedulable(all[0]);
  EXPECT_EQ(domain.TakeLog(), "");
  EXPECT(root->ScheduleManaged(d.slot, all[2], false) == all[3]);
  EXPECT(root->ScheduleManaged(d.slot, all[3], false) == nullptr);
  // Deleting C admits E, and the idle slot runs it.
  DeleteSchedulable(all[2]);
  domain.TakeLog();
  EXPECT(root->ScheduleManaged(d.slot, nullptr, false) == all[4]);
  EXPECT(root->ScheduleManaged(d.slot, all[4], false) == nullptr);
  DeleteSchedulable(all[3]);
  DeleteSchedulable(all[4]);
  EXPECT_EQ(domain.TakeLog(), "");
  root->Orphan();
}

TEST_CASE("among admitted schedulables the oldest admission runs first") {
  ScriptDomain domain(1);
  Scheduler* root = NewRootArrivalOrderScheduler(&domain, ArrivalOrderSchedulerOptions());
  Driver d(root);
  Schedulable* a = d.Make(&domain, "A");
  Schedulable* b = d.Make(&domain, "B");
  Schedulable* c = d.Make(&domain, "C");
  for (Schedulable* s : {a, b, c}) d.Wake(s);
  EXPECT_EQ(d.RunAll(), "ABC");
  // Woken again in reverse order, they still run by admission.
  for (Schedulable* s : {c, b, a}) d.Wake(s);
  EXPECT_EQ(d.RunAll(), "ABC");
  for (Schedulable* s : {a, b, c}) DeleteSchedulable(s);
  root->Orphan();
}

TEST_CASE("the slots of one child scheduler share one admission") {
  ScriptDomain domain(2);
  Scheduler* root =
      NewRootArrivalOrderScheduler(&domain, ArrivalOrderSchedulerOptions().set_admission_limit(1));
  Driver d(root);
  Scheduler* child = new base::scheduling::testing::FifoScheduler(root, 2);
  const Slot s1 = child->NewManagingSlot();
  const Slot s2 = child->NewManagingSlot();
  d.names = {{s1.get(), "1"}, {s2.get(), "2"}};
  Schedulable* x = d.Make(&domain, "X");
  const Slot a = Slot::FromSchedulable(root->Wake(s1.get()));
  const Slot b = Slot::FromSchedulable(root->Wake(s2.get()));
  EXPECT(root->Wake(x) == nullptr);  // held: the child has the only admission
  // Both child slots run, one on each root slot; X does not.
  Schedulable* first = root->ScheduleManaged(a, nullptr, false);
  Schedulable* second = root->ScheduleManaged(b, nullptr, false);
  EXPECT_EQ(d.Name(first) + d.Name(second), "12");
  EXPECT(root->ScheduleManaged(a, first, false) == nullptr);
  EXPECT(root->ScheduleManaged(b, second, false) == nullptr);
  child->DeleteManagingSlot(s1);
  EXPECT_EQ(domain.TakeLog(), "");
  child->DeleteManagingSlot(s2);
  EXPECT_EQ(domain.TakeLog(), "resume X");
  EXPECT(root->ScheduleManaged(x->managing_slot, x, false) == nullptr);
  DeleteSchedulable(x);
  child->Orphan();
  root->Orphan();
}

TEST_CASE("destroying a busy scheduler is fatal") {
  struct Case {
    const char* name;
    std::function<void()> body;
    const char* text;
  };
  const Case cases[] = {
      {"ordered, running",
       [] {
         ScriptDomain domain(1);
         Scheduler* root = NewRootFIFOScheduler(&domain);
         root->Wake(domain.Create(root, "A"));
         delete root;
       },
       "Check active_slots_ == 0 failed: scheduler not idle"},
      {"arrival order, held",
       [] {
         ScriptDomain domain(1);
         Scheduler* root = NewRootArrivalOrderScheduler(
             &domain, ArrivalOrderSchedulerOptions().set_admission_limit(1));
         Schedulable* a = domain.Create(root, "A");
         Schedulable* slot = root->Wake(a);
         const Slot s = Slot::FromSchedulable(slot);
         root->ScheduleManaged(s, nullptr, false);
         root->ScheduleManaged(s, a, false);  // A blocks, keeping its admission
         root->Wake(domain.Create(root, "B"));
         delete root;
       },
       "Check held_.empty() failed: remaining held elements"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_DEATH(c.body(), c.text);
  }
}

}  // namespace
}  // namespace thread
