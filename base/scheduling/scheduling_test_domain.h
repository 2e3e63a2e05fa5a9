// Test code only: a scripted scheduling domain and a first-in first-out
// scheduler, for driving the downcalls on one thread. The domain logs
// what it is asked to do; what the other entities do while the calling
// one is away (blocked or swapped out) is a function the test supplies,
// whose result is that of BlockCurrent or SwapCurrent.
#ifndef BASE_SCHEDULING_SCHEDULING_TEST_DOMAIN_H_
#define BASE_SCHEDULING_SCHEDULING_TEST_DOMAIN_H_

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/scheduling/domain.h"
#include "base/scheduling/downcalls.h"
#include "base/scheduling/scheduler.h"

namespace base {
namespace scheduling {
namespace testing {

class ScriptDomain : public Domain {
 public:
  explicit ScriptDomain(int max_concurrency = 1) : Domain("script", max_concurrency) {}

  Schedulable* CreateExecutableSchedulable(Scheduler* scheduler, void (*fn)(void*),
                                           void* arg) override {
    Schedulable* s = scheduler->NewManagedSchedulable(Schedulable::kExecutable);
    functions_[s] = {fn, arg};
    return s;
  }
  // An executable entity named name (for the log) that runs nothing.
  Schedulable* Create(Scheduler* scheduler, const std::string& name) {
    Schedulable* s = CreateExecutableSchedulable(scheduler, &Nothing, nullptr);
    names_[s] = name;
    return s;
  }
  void Name(Schedulable* s, const std::string& name) { names_[s] = name; }

  void ResumeAdditionalSchedulable(Schedulable* s) override { Log("resume " + NameOf(s)); }
  bool BlockCurrent(Schedulable* current, KernelTimeout) override {
    Log("block " + NameOf(current));
    return Away(current);
  }
  bool SwapCurrent(Schedulable* current, Schedulable* next, KernelTimeout) override {
    Log("swap " + NameOf(current) + " to " + NameOf(next));
    return Away(current);
  }
  bool DonateHostingThread(Schedulable*, Schedulable* target, DomainFunctor* functor) override {
    Log("donate " + NameOf(target) + (accept_donations ? "" : " refused"));
    if (!accept_donations) return false;
    functor->function = functions_[target].first;
    functor->arg = functions_[target].second;
    return true;
  }

  // The log so far, joined with "; ", then cleared.
  std::string TakeLog() {
    std::string out;
    for (const std::string& line : log_) out += (out.empty() ? "" : "; ") + line;
    log_.clear();
    return out;
  }
  void Log(const std::string& line) { log_.push_back(line); }
  std::string NameOf(Schedulable* s) {
    auto it = names_.find(s);
    return it == names_.end() ? "?" : it->second;
  }

  // What happens while the current entity is away; true: it was resumed.
  std::function<bool(Schedulable* current)> while_away = [](Schedulable*) { return true; };
  bool accept_donations = true;

 private:
  static void Nothing(void*) {}
  bool Away(Schedulable* current) { return while_away(current); }

  std::map<Schedulable*, std::pair<void (*)(void*), void*>> functions_;
  std::map<Schedulable*, std::string> names_;
  std::vector<std::string> log_;
};

// Runs its entities first in, first out; a slot with nothing to run is
// idle until a wake-up hands it out again.
class FifoScheduler : public Scheduler {
 public:
  explicit FifoScheduler(Domain* domain) : Scheduler(domain) {}
  FifoScheduler(Scheduler* parent, int num_slots) : Scheduler(parent, num_slots) {}

  // A managing slot that starts idle.
  Slot AddSlot() {
    Slot slot = NewManagingSlot();
    idle_.push_back(slot.get());
    return slot;
  }

  Schedulable* Wake(Schedulable* s) override {
    queue_.push_back(s);
    if (idle_.empty()) return nullptr;
    Schedulable* slot = idle_.front();
    idle_.pop_front();
    return slot;
  }
  Schedulable* ScheduleManaged(Slot slot, Schedulable* prev, bool prev_runnable) override {
    if (on_schedule) on_schedule();
    if (prev != nullptr && prev_runnable) queue_.push_back(prev);
    if (queue_.empty()) {
      idle_.push_back(slot.get());
      return nullptr;
    }
    Schedulable* next = queue_.front();
    queue_.pop_front();
    return next;
  }
  bool StopRunning(Slot slot, Schedulable* prev, bool prev_runnable) override {
    if (prev_runnable) queue_.push_back(prev);
    if (!queue_.empty()) return true;
    idle_.push_back(slot.get());
    return false;
  }

  // Called at the start of every ScheduleManaged.
  std::function<void()> on_schedule;

 private:
  std::deque<Schedulable*> queue_;
  std::deque<Schedulable*> idle_;
};

}  // namespace testing
}  // namespace scheduling
}  // namespace base

#endif  // BASE_SCHEDULING_SCHEDULING_TEST_DOMAIN_H_
