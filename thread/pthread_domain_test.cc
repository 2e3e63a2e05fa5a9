#include "thread/pthread_domain.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/scheduling/downcalls.h"
#include "base/time/time.h"
#include "base/time/duration.h"
#include "thread/fiber_flags.h"
#include "thread/fiber_scheduler.h"
#include "testing/death.h"

namespace thread {
namespace {

using base::scheduling::Downcalls;
using base::scheduling::Schedulable;
using base::scheduling::Scheduler;

// Roomy stacks for the test bodies, which run doctest assertions (and
// sanitizers) on domain threads.
struct BigStacks {
  BigStacks() { FLAGS_fibers_default_thread_stack_size = 1 << 20; }
  ~BigStacks() { FLAGS_fibers_default_thread_stack_size = 65536; }
};

void WaitFor(const std::function<bool()>& done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct Recorder {
  std::mutex mu;
  std::string order;  // guarded by mu
  std::atomic<int> finished{0};
};
struct Item {
  Recorder* recorder;
  char name;
};
void Record(void* arg) {
  Item* item = static_cast<Item*>(arg);
  {
    std::lock_guard<std::mutex> l(item->recorder->mu);
    item->recorder->order += item->name;
  }
  ++item->recorder->finished;
}

TEST_CASE("a pthread domain runs posted schedulables on threads, in its scheduler's order") {
  BigStacks stacks;
  PthreadDomain* domain = NewPthreadDomain("pdt", 1);
  Scheduler* root = NewRootFIFOScheduler(domain);
  Recorder recorder;
  std::vector<Item> items;
  for (char c : std::string("ABCDE")) items.push_back({&recorder, c});
  // Made first and posted together: with one slot they run one at a time
  // in wake order.
  std::vector<Schedulable*> all;
  for (Item& item : items) all.push_back(domain->CreateExecutableSchedulable(root, &Record, &item));
  for (Schedulable* s : all) Downcalls::Post(s);
  WaitFor([&] { return recorder.finished.load() == 5; });
  EXPECT_EQ(recorder.order, "ABCDE");
  root->Orphan();
  delete domain;  // waits for its threads
}

struct Blocker {
  std::atomic<Schedulable*> self{nullptr};
  pthread_t before{};
  pthread_t after{};
  bool timed_out_result = true;
  bool resumed_result = false;
  std::atomic<bool> done{false};
};
void BlockTwice(void* arg) {
  Blocker* b = static_cast<Blocker*>(arg);
  b->before = pthread_self();
  // Nothing resumes it: the wait times out and the slot comes back.
  b->timed_out_result =
      Downcalls::Wait(Downcalls::KernelTimeout(base::Now() + base::Milliseconds(30)));
  b->self.store(base::scheduling::Domain::CurrentThreadSchedulable());
  b->resumed_result = Downcalls::Wait(Downcalls::KernelTimeout::Never());
  b->after = pthread_self();
  b->done.store(true);
}

TEST_CASE("a blocked schedulable times out, and a resumed one continues on its own thread") {
  BigStacks stacks;
  PthreadDomain* domain = NewPthreadDomain("pdt", 2);
  Scheduler* root = NewRootFIFOScheduler(domain);
  Blocker b;
  Downcalls::Post(domain->CreateExecutableSchedulable(root, &BlockTwice, &b));
  WaitFor([&] { return b.self.load() != nullptr; });
  EXPECT_FALSE(b.timed_out_result);
  // Give it time to block, then resume it: the post reaches its semaphore.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(domain->num_threads(), 1);
  Downcalls::Post(b.self.load());
  WaitFor([&] { return b.done.load(); });
  EXPECT(b.resumed_result);
  EXPECT(pthread_equal(b.before, b.after));
  root->Orphan();
  delete domain;
}

struct Admitted {
  Recorder* recorder;
  char name;
  std::atomic<bool> release{false};
};
void RunUntilReleased(void* arg) {
  Admitted* a = static_cast<Admitted*>(arg);
  {
    std::lock_guard<std::mutex> l(a->recorder->mu);
    a->recorder->order += a->name;
  }
  while (!a->release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_CASE("with admission limit 2, five posted schedulables run two at a time in arrival order") {
  BigStacks stacks;
  PthreadDomain* domain = NewPthreadDomain("pdt", 5);
  Scheduler* root =
      NewRootArrivalOrderScheduler(domain, ArrivalOrderSchedulerOptions().set_admission_limit(2));
  Recorder recorder;
  Admitted items[5];
  for (int i = 0; i < 5; ++i) {
    items[i].recorder = &recorder;
    items[i].name = static_cast<char>('A' + i);
  }
  for (Admitted& item : items) {
    Downcalls::Post(domain->CreateExecutableSchedulable(root, &RunUntilReleased, &item));
  }
  auto started = [&] {
    std::lock_guard<std::mutex> l(recorder.mu);
    return recorder.order;
  };
  WaitFor([&] { return started().size() == 2; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(started().size(), 2u);  // three held back
  for (int i = 0; i < 3; ++i) {
    items[i].release = true;
    WaitFor([&] { return started().size() == static_cast<size_t>(3 + i); });
  }
  items[3].release = true;
  items[4].release = true;
  std::string first_two = started().substr(0, 2);
  std::sort(first_two.begin(), first_two.end());
  EXPECT_EQ(first_two, "AB");
  EXPECT_EQ(started().substr(2), "CDE");
  root->Orphan();
  delete domain;
}

TEST_CASE("a pthread domain refuses schedulers of another domain") {
  EXPECT_DEATH(
      {
        PthreadDomain* a = NewPthreadDomain("a", 1);
        PthreadDomain* b = NewPthreadDomain("b", 1);
        Scheduler* root = NewRootFIFOScheduler(a);
        b->CreateExecutableSchedulable(root, &Record, nullptr);
      },
      "Check scheduler->domain() == this failed: scheduler from remote domain");
}

}  // namespace
}  // namespace thread
