#include "thread/switchto_domain.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/scheduling/downcalls.h"
#include "base/scheduling/scheduler.h"
#include "corevane/api/base/tavrel_syscalls.h"
#include "corevane/api/base/testing/fake_kernel.h"
#include "thread/fiber_flags.h"
#include "thread/fiber_scheduler.h"
#include "testing/death.h"

namespace thread {
namespace {

using base::scheduling::Downcalls;
using base::scheduling::Schedulable;
using base::scheduling::Scheduler;
using corevane::api::base::TavrelSyscalls;
using corevane::api::base::testing::FakeKernel;

// A kernel with switch-to, roomy stacks, and blocking regions that resume
// rather than switch.
struct FakeSwitchTo {
  FakeSwitchTo() {
    FLAGS_fibers_default_thread_stack_size = 1 << 20;
    FLAGS_switchto_domain_offload_blocking = false;
  }
  ~FakeSwitchTo() {
    FLAGS_switchto_domain_offload_blocking = true;
    FLAGS_switchto_domain_idle_thread_timeout_ms = 5000;
  }
  FakeKernel kernel;
};

void WaitFor(const std::function<bool()>& done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct Item {
  std::mutex* mu;
  std::string* order;
  std::vector<pthread_t>* threads;
  std::atomic<int>* finished;
  char name;
};
void Record(void* arg) {
  Item* item = static_cast<Item*>(arg);
  {
    std::lock_guard<std::mutex> l(*item->mu);
    *item->order += item->name;
    item->threads->push_back(pthread_self());
  }
  ++*item->finished;
}

TEST_CASE("a switch-to domain runs unbound successors on the finishing thread, in order") {
  FakeSwitchTo fake;
  REQUIRE(SwitchToDomainAvailable());
  SwitchToDomain* domain = NewSwitchToDomain("st", 1);
  Scheduler* root = NewRootFIFOScheduler(domain);
  std::mutex mu;
  std::string order;
  std::vector<pthread_t> threads;
  std::atomic<int> finished{0};
  std::vector<Item> items;
  for (char c : std::string("ABCDE")) items.push_back({&mu, &order, &threads, &finished, c});
  std::vector<Schedulable*> all;
  for (Item& item : items) all.push_back(domain->CreateExecutableSchedulable(root, &Record, &item));
  for (Schedulable* s : all) Downcalls::Post(s);
  WaitFor([&] { return finished.load() == 5; });
  WaitFor([&] { return domain->num_idle_threads() == 1; });
  EXPECT_EQ(order, "ABCDE");
  int same = 0;
  for (pthread_t t : threads) same += pthread_equal(t, threads[0]) != 0;
  EXPECT_EQ(same, 5);
  EXPECT_EQ(domain->num_active_threads(), 0);
  root->Orphan();
  delete domain;  // resumes the idle thread, which ends
}

TEST_CASE("work posted while a thread deletes its finished schedulable runs on that thread") {
  FakeSwitchTo fake;
  SwitchToDomain* domain = NewSwitchToDomain("st", 2);
  // With one admission, deleting A admits B and posts it from A's thread.
  Scheduler* root =
      NewRootArrivalOrderScheduler(domain, ArrivalOrderSchedulerOptions().set_admission_limit(1));
  std::mutex mu;
  std::string order;
  std::vector<pthread_t> threads;
  std::atomic<int> finished{0};
  Item a{&mu, &order, &threads, &finished, 'A'};
  Item b{&mu, &order, &threads, &finished, 'B'};
  Downcalls::Post(domain->CreateExecutableSchedulable(root, &Record, &a));
  Downcalls::Post(domain->CreateExecutableSchedulable(root, &Record, &b));
  WaitFor([&] { return finished.load() == 2; });
  WaitFor([&] { return domain->num_idle_threads() == 1; });
  EXPECT_EQ(order, "AB");
  EXPECT(pthread_equal(threads[0], threads[1]));
  EXPECT_EQ(domain->num_active_threads(), 0);
  root->Orphan();
  delete domain;
}

struct Waiter {
  std::atomic<Schedulable*> self{nullptr};
  pthread_t before{};
  pthread_t after{};
  std::atomic<int> resumed{-1};
};
void WaitToBeResumed(void* arg) {
  Waiter* w = static_cast<Waiter*>(arg);
  w->before = pthread_self();
  w->self.store(base::scheduling::Domain::CurrentThreadSchedulable());
  const bool resumed = Downcalls::Wait(Downcalls::KernelTimeout::Never());
  w->after = pthread_self();
  w->resumed.store(resumed);
}

TEST_CASE("a blocked schedulable of a switch-to domain is resumed on its own thread") {
  FakeSwitchTo fake;
  SwitchToDomain* domain = NewSwitchToDomain("st", 2);
  Scheduler* root = NewRootFIFOScheduler(domain);
  Waiter w;
  Downcalls::Post(domain->CreateExecutableSchedulable(root, &WaitToBeResumed, &w));
  WaitFor([&] { return w.self.load() != nullptr; });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Downcalls::Post(w.self.load());
  WaitFor([&] { return w.resumed.load() != -1; });
  EXPECT_EQ(w.resumed.load(), 1);
  EXPECT(pthread_equal(w.before, w.after));
  WaitFor([&] { return domain->num_idle_threads() == 1; });
  root->Orphan();
  delete domain;
}

struct Gate {
  std::atomic<int>* started;
  int n;
};
void SpinUntilAllStarted(void* arg) {
  Gate* g = static_cast<Gate*>(arg);
  ++*g->started;
  while (g->started->load() < g->n) sched_yield();
}

TEST_CASE("the reaper releases one aged-out idle thread per run and keeps 10") {
  FakeSwitchTo fake;
  FLAGS_switchto_domain_idle_thread_timeout_ms = 0;
  SwitchToDomain* domain = NewSwitchToDomain("st", 12);
  Scheduler* root = NewRootFIFOScheduler(domain);
  std::atomic<int> started{0};
  Gate gate{&started, 12};
  for (int i = 0; i < 12; ++i) {
    Downcalls::Post(domain->CreateExecutableSchedulable(root, &SpinUntilAllStarted, &gate));
  }
  WaitFor([&] { return domain->num_idle_threads() == 12; });
  struct Run {
    int64_t pause_ms;
    int idle_after;
  };
  const Run runs[] = {{100, 11}, {100, 10}, {1000, 10}};
  for (const Run& r : runs) {
    CAPTURE(r.idle_after);
    EXPECT_EQ(base::ToInt64Milliseconds(domain->ReleaseIdleThread()), r.pause_ms);
    EXPECT_EQ(domain->num_idle_threads(), r.idle_after);
  }
  root->Orphan();
  delete domain;
}

TEST_CASE("switch-to domains need the kernel's switch-to; tearing needs its tear") {
  testing::ChildResult no_switch = testing::RunInChild([] {
    TavrelSyscalls::ClearInit();
    NewSwitchToDomain("st", 1);
  });
  EXPECT(testing::DiedWith(no_switch, "Check SwitchToDomainAvailable() failed: "
                                      "SwitchToDomainAvailable() == false"));

  testing::ChildResult no_tear = testing::RunInChild([] {
    FakeKernel::Options options;
    options.versions[TavrelSyscalls::TSYSCALL_TEAR] = -1;
    FakeKernel kernel(options);
    FLAGS_switchto_domain_use_tear = true;
    delete NewSwitchToDomain("st", 1);
    delete NewSwitchToDomain("st", 1);
    fprintf(stderr, "use_tear=%d\n", FLAGS_switchto_domain_use_tear ? 1 : 0);
  });
  CAPTURE(no_tear.Describe());
  EXPECT(no_tear.exited);
  const std::string warning = "Tear usage requested, but not supported by the kernel";
  const size_t first = no_tear.err.find(warning);
  EXPECT(first != std::string::npos);
  EXPECT(no_tear.err.find(warning, first + 1) == std::string::npos);
  EXPECT(no_tear.err.find("use_tear=0") != std::string::npos);
}

}  // namespace
}  // namespace thread
