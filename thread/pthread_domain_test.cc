#include "thread/pthread_domain.h"

#include <pthread.h>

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
