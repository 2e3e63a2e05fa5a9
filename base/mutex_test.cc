#include "base/mutex.h"

#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "base/deadlock_detection.h"
#include "base/synchronization_internal.h"
#include "base/time/duration.h"
#include "testing/death.h"

namespace {

// Word bits, as the lock word lays them out.
const intptr_t kWait = 0x04, kWriter = 0x08, kWrWait = 0x20, kReader = 0x80;

// The lock word, read atomically as the lock code reads it.
intptr_t Word(const Mutex& mu) {
  return __atomic_load_n(reinterpret_cast<const intptr_t*>(&mu),
                         __ATOMIC_RELAXED);
}

// Polls until the word has all the given bits.
void AwaitBits(const Mutex& mu, intptr_t bits) {
  while ((Word(mu) & bits) != bits) std::this_thread::yield();
}

// A static Mutex used by a static initialiser that runs before the Mutex's
// own constructor (initialisers run in definition order within a file).
extern Mutex early_mu;
bool early_mu_worked = false;
struct EarlyUser {
  EarlyUser() {
    early_mu.Lock();
    early_mu_worked = Word(early_mu) == kWriter && !early_mu.TryLock();
    early_mu.Unlock();
    early_mu.ReaderLock();
    early_mu_worked = early_mu_worked && early_mu.ReaderTryLock();
    early_mu.ReaderUnlock();
    early_mu.ReaderUnlock();
    early_mu_worked = early_mu_worked && Word(early_mu) == 0;
  }
} early_user;
Mutex early_mu(base::LINKER_INITIALIZED);

TEST_CASE("a zero-filled static Mutex works before its constructor runs") {
  EXPECT(early_mu_worked);
  MutexLock l(&early_mu);
  EXPECT_EQ(Word(early_mu), kWriter);
}

TEST_CASE("the word counts readers in units of 0x100 while nobody waits") {
  Mutex mu;
  EXPECT_EQ(Word(mu), 0);
  mu.Lock();
  EXPECT_EQ(Word(mu), kWriter);
  mu.Unlock();
  EXPECT_EQ(Word(mu), 0);
  struct Case {
    int readers;
    intptr_t word;
  } cases[] = {{1, 0x180}, {2, 0x280}, {3, 0x380}, {17, 0x1180}};
  for (const Case& c : cases) {
    CAPTURE(c.readers);
    // Further holds by one thread are try-locks: a blocking ReaderLock of a
    // lock the thread holds is a potential deadlock to lock-order checking.
    mu.ReaderLock();
    for (int i = 1; i < c.readers; ++i) REQUIRE(mu.ReaderTryLock());
    EXPECT_EQ(Word(mu), c.word);
    for (int i = 0; i < c.readers; ++i) mu.ReaderUnlock();
    // The last reader's release clears the reader bit too.
    EXPECT_EQ(Word(mu), 0);
  }
}

TEST_CASE("TryLock fails without blocking while anyone holds the lock") {
  Mutex mu;
  mu.ReaderLock();
  EXPECT_FALSE(mu.TryLock());
  EXPECT(mu.ReaderTryLock());
  mu.ReaderUnlock();
  mu.ReaderUnlock();
  mu.Lock();
  EXPECT_FALSE(mu.TryLock());
  EXPECT_FALSE(mu.ReaderTryLock());
  mu.Unlock();
  EXPECT(mu.TryLock());
  mu.Unlock();
}

TEST_CASE("releasing a lock not held the right way is fatal") {
  struct Case {
    void (*run)();
    const char* text;
  } cases[] = {
      // With lock-order checking off the word's check speaks; with it on,
      // the held-lock list does first ("thread releasing lock it does not
      // hold", base/deadlock_detection_test.cc).
      {[] {
         FLAGS_synch_deadlock_detection = 0;
         Mutex mu;
         mu.Unlock();
       },
       "Mutex unlocked when destroyed or not locked: v=0x0"},
      {[] {
         Mutex mu;
         mu.ReaderLock();
         mu.Unlock();
       },
       "Mutex unlocked when destroyed or not locked: v=0x180"},
      {[] {
         FLAGS_synch_deadlock_detection = 0;
         Mutex mu;
         mu.ReaderUnlock();
       },
       "in void Mutex::ReaderUnlock(): (v & (kMuWriter|kMuReader)) == "
       "kMuReader"},
      {[] { Mutex mu; mu.AssertHeld(); },
       "thread should hold write lock on Mutex 0x"},
      {[] {
         Mutex mu;
         mu.ReaderLock();
         mu.AssertHeld();
       },
       "thread should hold write lock on Mutex 0x"},
      {[] { Mutex mu; mu.AssertReaderHeld(); },
       "thread should hold at least a read lock on Mutex 0x"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_DEATH(c.run(), c.text);
  }
  Mutex mu;
  mu.ReaderLock();
  mu.AssertReaderHeld();
  mu.ReaderUnlock();
  mu.Lock();
  mu.AssertHeld();
  mu.AssertReaderHeld();
  mu.AssertNotHeld();
  mu.Unlock();
}

TEST_CASE("a writer waiting behind readers holds back later readers") {
  Mutex mu;
  mu.ReaderLock();
  std::vector<const char*> order;  // guarded by mu
  std::thread writer([&] {
    mu.Lock();
    order.push_back("writer");
    mu.Unlock();
  });
  AwaitBits(mu, kWait | kWrWait | kReader);
  std::atomic<bool> late_reader_in{false};
  std::thread late_reader([&] {
    mu.ReaderLock();
    late_reader_in = true;
    order.push_back("reader");
    mu.ReaderUnlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(late_reader_in.load());
  mu.ReaderUnlock();
  writer.join();
  late_reader.join();
  REQUIRE_EQ(order.size(), 2u);
  EXPECT_EQ(std::string(order[0]), "writer");
  EXPECT_EQ(std::string(order[1]), "reader");
  EXPECT_EQ(Word(mu), 0);
}

TEST_CASE("readers move their count into the queue and the last one wakes") {
  Mutex mu;
  mu.ReaderLock();
  REQUIRE(mu.ReaderTryLock());  // a second hold; see the reader-count test
  std::atomic<bool> writer_in{false};
  std::thread writer([&] {
    mu.Lock();
    writer_in = true;
    mu.Unlock();
  });
  AwaitBits(mu, kWait | kWrWait | kReader);
  mu.ReaderUnlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(writer_in.load());  // one reader still holds it
  EXPECT_NE(Word(mu) & kReader, 0);
  mu.ReaderUnlock();
  writer.join();
  EXPECT(writer_in.load());
  EXPECT_EQ(Word(mu), 0);
}

TEST_CASE("the main thread is the default thread once recorded") {
  // Runs before the tests below record this process's main thread.
  testing::ChildResult r = testing::RunInChild([] {
    bool before_other = false;
    std::thread([&] { before_other = is_default_thread(); }).join();
    InitMainThreadID();
    bool after_other = true;
    std::thread([&] { after_other = is_default_thread(); }).join();
    _exit(before_other && is_default_thread() && !after_other ? 0 : 1);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

// Many threads mixing writers, readers and try-locks; the writers keep two
// counters equal, which a reader must never see apart.
void Stress(int threads, int iterations) {
  Mutex mu;
  int64_t a = 0, b = 0;  // guarded by mu
  std::atomic<int> torn{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::mt19937 rng(t);
      for (int i = 0; i < iterations; ++i) {
        switch (rng() % 4) {
          case 0:
          case 1: {
            MutexLock l(&mu);
            ++a;
            ++b;
            break;
          }
          case 2: {
            ReaderMutexLock l(&mu);
            if (a != b) torn++;
            break;
          }
          default:
            if (mu.TryLock()) {
              ++a;
              ++b;
              mu.Unlock();
            } else if (mu.ReaderTryLock()) {
              if (a != b) torn++;
              mu.ReaderUnlock();
            }
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Word(mu), 0);
}

TEST_CASE("writers and readers exclude each other under contention") {
  InitMainThreadID();  // the back-off for this machine
  Stress(8, 20000);
}

TEST_CASE("the lock works with one-CPU back-off: no spinning, yield, sleep") {
  base::synchronization_internal::SetDelayForNumCPUs(1);
  Stress(4, 2000);
  InitMainThreadID();
}

TEST_CASE("back-off spins up to its limit, yields once, then sleeps") {
  using base::synchronization_internal::Delay;
  using base::synchronization_internal::kSpinLong;
  using base::synchronization_internal::kSpinShort;
  struct Case {
    int num_cpus;
    int c;
    base::synchronization_internal::DelayMode mode;
    int next;
    bool sleeps;
  } cases[] = {
      {8, 0, kSpinShort, 1, false},    {8, 249, kSpinShort, 250, false},
      {8, 250, kSpinShort, 251, false},  // the yield
      {8, 251, kSpinShort, 0, true},   {8, 4999, kSpinLong, 5000, false},
      {8, 5001, kSpinLong, 0, true},   {1, 0, kSpinLong, 1, false},  // yield
      {1, 1, kSpinShort, 0, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.num_cpus);
    CAPTURE(c.c);
    base::synchronization_internal::SetDelayForNumCPUs(c.num_cpus);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Delay(c.c, c.mode), c.next);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (c.sleeps) EXPECT_GE(elapsed, std::chrono::nanoseconds(2000001));
  }
  InitMainThreadID();
}

TEST_CASE("the scoped guards lock for their scope") {
  Mutex mu;
  {
    MutexLock l(&mu);
    EXPECT_EQ(Word(mu), kWriter);
  }
  {
    WriterMutexLock l(&mu);
    EXPECT_EQ(Word(mu), kWriter);
  }
  {
    ReaderMutexLock l(&mu);
    EXPECT_EQ(Word(mu), 0x180);
  }
  {
    MutexLockMaybe l(&mu);
    EXPECT_EQ(Word(mu), kWriter);
    MutexLockMaybe none(nullptr);
  }
  {
    ReleasableMutexLock l(&mu);
    EXPECT_EQ(Word(mu), kWriter);
    l.Release();
    EXPECT_EQ(Word(mu), 0);
  }
  EXPECT_EQ(Word(mu), 0);
  EXPECT_DEATH(
      {
        ReleasableMutexLock l(&mu);
        l.Release();
        l.Release();
      },
      "Check failed: this->mu_ != 0 ReleasableMutexLock::Release may only be "
      "called once");
}

}  // namespace
