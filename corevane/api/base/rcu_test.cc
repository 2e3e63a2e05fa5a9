#include "corevane/api/base/rcu.h"

#include <sched.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "base/current_time.h"
#include "base/sysinfo.h"
#include "testing/death.h"
#include "testing/fresh_process.h"

namespace corevane {
namespace api {
namespace base {
namespace rcu {
namespace {

void Count(void* counter) {
  static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

// Runs TryRunCallbacks until it reports nothing outstanding.
void Drain(Domain* domain) {
  uint64_t advances;
  while (!domain->TryRunCallbacks(&advances)) sched_yield();
}

// Waits up to 30 s for the cleanup thread to bring counter to n.
bool WaitForCount(const std::atomic<int>& counter, int n) {
  for (int i = 0; i < 30000 && counter.load() < n; ++i) {
    ::base::SleepFor(::base::Milliseconds(1));
  }
  return counter.load() == n;
}

TEST_CASE("CallRaw before EnableCleanup is fatal") {
  const char kName[] = "CallRaw before EnableCleanup is fatal";
  if (!testing::InFreshProcess()) {
    const testing::ChildResult r = testing::RunTestCaseInFreshProcess(kName);
    EXPECT_MESSAGE(testing::DiedWith(r, "Check CleanupEnabled() failed: did not call "
                                        "Domain::EnableCleanup"),
                   r.Describe());
    return;
  }
  EXPECT_FALSE(Domain::CleanupEnabled());
  Domain domain;
  domain.CallRaw(&Count, nullptr);
}

TEST_CASE("a reader inside keeps its phase's callbacks from running") {
  Domain::EnableCleanup();
  EXPECT(Domain::CleanupEnabled());
  Domain domain;
  std::atomic<int> ran{0};
  const Domain::Token token = domain.ReaderLock();
  domain.CallRaw(&Count, &ran);
  uint64_t advances = 0;
  for (int i = 0; i < 100; ++i) {
    EXPECT_FALSE(domain.TryRunCallbacks(&advances));
    ::base::SleepFor(::base::Microseconds(100));
  }
  EXPECT_EQ(ran.load(), 0);
  domain.ReaderUnlock(token);
  Drain(&domain);
  EXPECT_EQ(ran.load(), 1);
}

TEST_CASE("Synchronize returns only after the readers of the time have left") {
  Domain domain;
  std::atomic<bool> inside{false}, left{false};
  std::thread reader([&] {
    const Domain::Token token = domain.ReaderLock();
    inside = true;
    ::base::SleepFor(::base::Milliseconds(30));
    left = true;
    domain.ReaderUnlock(token);
  });
  while (!inside.load()) sched_yield();
  domain.Synchronize();
  EXPECT(left.load());
  reader.join();
  // Readers that come later do not hold it up.
  const Domain::Token later = domain.ReaderLock();
  domain.ReaderUnlock(later);
  domain.Synchronize();
}

TEST_CASE("Synchronize's delay doubles from 1 us up to 2 ms") {
  ::base::Duration delay = ::base::Microseconds(1);
  std::vector<int64_t> delays;
  for (int i = 0; i < 13; ++i) {
    delay = Domain::NextSynchronizeDelay(delay);
    delays.push_back(::base::ToInt64Microseconds(delay));
  }
  EXPECT(delays ==
         (std::vector<int64_t>{2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2000, 2000, 2000}));
}

TEST_CASE("a callback queued while the other phase drains waits for the next advance") {
  Domain domain;
  Domain::EnableCleanup();
  std::atomic<int> first{0}, second{0};
  // A reader of phase 0 holds phase 0 after the advance.
  const Domain::Token old_reader = domain.ReaderLock();
  domain.CallRaw(&Count, &first);
  uint64_t advances = 0;
  // The cleanup thread may also be advancing; take the lock ourselves.
  while (domain.TryRunCallbacks(&advances)) {
  }
  // Now phase 1 is current and phase 0 drains. A reader of phase 1 queues
  // a callback there.
  const Domain::Token new_reader = domain.ReaderLock();
  EXPECT(new_reader.handle() != old_reader.handle());
  domain.CallRaw(&Count, &second);
  domain.ReaderUnlock(new_reader);
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(domain.TryRunCallbacks(&advances));
    EXPECT_EQ(advances, 0u);  // phase 0 still drains: no advance
  }
  EXPECT_EQ(first.load(), 0);
  EXPECT_EQ(second.load(), 0);
  domain.ReaderUnlock(old_reader);
  Drain(&domain);
  EXPECT_EQ(first.load(), 1);
  EXPECT_EQ(second.load(), 1);
}

TEST_CASE("the cleanup thread runs queued callbacks by itself") {
  Domain::EnableCleanup();
  Domain domain;
  std::atomic<int> ran{0};
  for (int i = 0; i < 100; ++i) domain.CallRaw(&Count, &ran);
  EXPECT(WaitForCount(ran, 100));
}

TEST_CASE("destroying a dynamic domain waits until the cleanup thread is done with it") {
  Domain::EnableCleanup();
  std::atomic<int> ran{0};
  for (int round = 0; round < 20; ++round) {
    auto domain = std::make_unique<Domain>();
    for (int i = 0; i < 10; ++i) domain->CallRaw(&Count, &ran);
    domain.reset();
    EXPECT_EQ(ran.load(), 10 * (round + 1));
  }
}

TEST_CASE("a linker-initialised domain sets itself up on first use") {
  // Zero storage whose constructor never ran, as before static
  // initialisation.
  alignas(Domain) static char storage[sizeof(Domain)];
  Domain* domain = reinterpret_cast<Domain*>(storage);
  const Domain::Token token = domain->ReaderLock();
  domain->ReaderUnlock(token);
  Domain::EnableCleanup();
  std::atomic<int> ran{0};
  domain->CallRaw(&Count, &ran);
  domain->Synchronize();
  EXPECT_EQ(ran.load(), 1);
  // The cleanup thread may set up another one too.
  alignas(Domain) static char storage2[sizeof(Domain)];
  Domain* other = reinterpret_cast<Domain*>(storage2);
  uint64_t advances;
  EXPECT(other->TryRunCallbacks(&advances));
  EXPECT_EQ(advances, 0u);
}

TEST_CASE("TryRunCallbacks gives up at once when the domain is busy") {
  Domain domain;
  std::atomic<bool> holding{false}, release{false};
  // A callback that holds the domain's lock while the test looks.
  struct Blocker {
    std::atomic<bool>* holding;
    std::atomic<bool>* release;
    static void Run(void* self) {
      Blocker* b = static_cast<Blocker*>(self);
      b->holding->store(true);
      while (!b->release->load()) sched_yield();
    }
  } blocker{&holding, &release};
  Domain::EnableCleanup();
  domain.CallRaw(&Blocker::Run, &blocker);
  std::thread runner([&] { Drain(&domain); });
  while (!holding.load()) sched_yield();
  uint64_t advances = 99;
  EXPECT_FALSE(domain.TryRunCallbacks(&advances));
  EXPECT_EQ(advances, 0u);
  release = true;
  runner.join();
}

TEST_CASE("readers never see data freed under them") {
  Domain::EnableCleanup();
  Domain domain;
  struct Data {
    std::atomic<int64_t> magic{0x5AFE};
    int64_t value = 0;
  };
  std::atomic<Data*> current{new Data};
  std::atomic<bool> stop{false};
  std::atomic<long> bad{0}, reads{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        const Domain::Token token = domain.ReaderLock();
        Data* d = current.load(std::memory_order_acquire);
        if (d->magic.load(std::memory_order_relaxed) != 0x5AFE) bad.fetch_add(1);
        domain.ReaderUnlock(token);
        reads.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  struct Retire {
    static void Free(void* p) {
      Data* d = static_cast<Data*>(p);
      d->magic.store(0xDEAD);  // a reader that still held it would see this
      delete d;
    }
  };
  // Retire only once readers are inside, even on a loaded machine.
  while (reads.load() == 0) std::this_thread::yield();
  for (int i = 0; i < 2000; ++i) {
    Data* fresh = new Data;
    fresh->value = i;
    Data* old = current.exchange(fresh, std::memory_order_acq_rel);
    if (i % 100 == 99) {
      domain.Synchronize();
      Retire::Free(old);
    } else {
      domain.CallRaw(&Retire::Free, old);
    }
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  domain.Synchronize();
  delete current.load();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(reads.load(), 0);
}

::base::Time fake_now;
std::vector<int64_t> slept_us;
::base::Time FakeNow() { return fake_now; }
void FakeSleep(::base::Duration d) {
  slept_us.push_back(::base::ToInt64Microseconds(d));
  fake_now += d;
}

TEST_CASE("the leaky bucket refills by whole intervals up to its capacity") {
  fake_now = ::base::FromTimeT(1000000);
  slept_us.clear();
  LeakyBucket bucket(10, ::base::Milliseconds(5), &FakeNow, &FakeSleep);
  EXPECT_EQ(bucket.tokens(), 10);
  bucket.Wait();  // tokens left: no sleep
  EXPECT(slept_us.empty());
  bucket.Report(25);
  EXPECT_EQ(bucket.tokens(), -10);  // not below -capacity
  fake_now += ::base::Milliseconds(2);
  bucket.Wait();
  // Slept out the rest of the first interval (3 ms), refilled 1 token; the
  // deficit needs more intervals.
  EXPECT_GT(bucket.tokens(), 0);
  EXPECT_EQ(slept_us.front(), 3000);
  for (int64_t us : slept_us) EXPECT_LE(us, 5000);
  bucket.Report(1);
  fake_now += ::base::Seconds(10);  // long idle: capped at capacity
  bucket.Report(bucket.tokens());
  bucket.Wait();
  EXPECT_EQ(bucket.tokens(), 10);
}

}  // namespace
}  // namespace rcu
}  // namespace base
}  // namespace api
}  // namespace corevane
