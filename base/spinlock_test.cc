#include "base/spinlock.h"

#include <errno.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "base/cycleclock.h"
#include "base/spinlock_wait.h"
#include "testing/test.h"

namespace {

using base::subtle::SpinLockWaitTransition;

// The lock word, read atomically as the lock code reads it.
uint32_t Word(const SpinLock& lock) {
  return __atomic_load_n(reinterpret_cast<const uint32_t*>(&lock),
                         __ATOMIC_RELAXED);
}

// A global taken by a static initialiser that runs before its own
// constructor (initialisers run in definition order within a file).
extern SpinLock early_lock;
bool early_lock_worked = false;
struct EarlyUser {
  EarlyUser() {
    early_lock.Lock();
    early_lock_worked = early_lock.IsHeld() && !early_lock.TryLock();
    early_lock.Unlock();
    early_lock_worked = early_lock_worked && !early_lock.IsHeld();
  }
} early_user;
SpinLock early_lock(base::LINKER_INITIALIZED);

TEST_CASE("a linker-initialised spin lock works before its constructor runs") {
  EXPECT(early_lock_worked);
  EXPECT_EQ(Word(early_lock), 0u);  // not cooperative
  SpinLockHolder h(&early_lock);
  EXPECT(early_lock.IsHeld());
}

TEST_CASE("constructors choose the cooperative bit") {
  SpinLock plain;
  EXPECT_EQ(Word(plain), SpinLock::kLockCooperativeBit);
  SpinLock kernel_only(base::scheduling::kSchedKernelOnly);
  EXPECT_EQ(Word(kernel_only), 0u);
  SpinLock coop(base::scheduling::kSchedCoopAndKernel);
  EXPECT_EQ(Word(coop), SpinLock::kLockCooperativeBit);

  alignas(SpinLock) unsigned char storage[sizeof(SpinLock)] = {};
  SpinLock* linker_coop = new (storage)
      SpinLock(base::LINKER_INITIALIZED, base::scheduling::kSchedCoopAndKernel);
  EXPECT_EQ(Word(*linker_coop), SpinLock::kLockCooperativeBit);
  linker_coop->Lock();
  EXPECT_EQ(Word(*linker_coop),
            SpinLock::kLockCooperativeBit | SpinLock::kLockHeldBit);
  linker_coop->Unlock();
  EXPECT_EQ(Word(*linker_coop), SpinLock::kLockCooperativeBit);
}

TEST_CASE("TryLock on a held lock fails and leaves the word alone") {
  SpinLock lock;
  EXPECT(lock.TryLock());
  const uint32_t held = Word(lock);
  EXPECT_FALSE(lock.TryLock());
  EXPECT_EQ(Word(lock), held);
  lock.Unlock();
  EXPECT_FALSE(lock.IsHeld());
}

TEST_CASE("a contended acquirer sleeps, is woken and records its wait") {
  SpinLock lock(base::scheduling::kSchedKernelOnly);
  lock.Lock();
  std::atomic<bool> started{false};
  std::atomic<uint32_t> word_while_held{0};
  std::thread waiter([&] {
    started = true;
    lock.Lock();
    word_while_held = Word(lock);
    lock.Unlock();
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The waiter has given up spinning and marked itself as a sleeper.
  EXPECT_EQ(Word(lock) & SpinLock::kLockWaitField, SpinLock::kSpinLockSleeper);
  lock.Unlock();
  waiter.join();
  // Its wait of 30 ms or more is carried in the word while it holds it.
  EXPECT_GT(word_while_held.load() & SpinLock::kLockWaitField,
            SpinLock::kSpinLockSleeper);
  EXPECT_EQ(Word(lock), 0u);
}

TEST_CASE("the spin lock excludes under contention") {
  SpinLock lock;
  int64_t counter = 0;  // guarded by lock
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        SpinLockHolder h(&lock);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 160000);
  EXPECT_FALSE(lock.IsHeld());
}

TEST_CASE("waits are encoded in units of 128 cycles and saturate") {
  const int64_t now = CycleClock::Now();
  EXPECT_EQ(SpinLock::CalculateWaitCycles(now + 1000000), 0u);  // negative
  const uint32_t thousand_units =
      SpinLock::CalculateWaitCycles(CycleClock::Now() - 128 * 1000);
  EXPECT_GE(thousand_units, 1000u * 8);
  EXPECT_LT(thousand_units, 1100u * 8);
  EXPECT_EQ(SpinLock::CalculateWaitCycles(CycleClock::Now() -
                                          (int64_t{0x20000000} << 7)),
            0xFFFFFFF8u);
  EXPECT_EQ(SpinLock::DecodeWaitCycles(0xFFFFFFF8u), uint64_t{0xFFFFFFF8} * 16);
  EXPECT_EQ(SpinLock::DecodeWaitCycles(8000), 16000u * 8);
}

TEST_CASE("suggested delays grow with the loop count and stay bounded") {
  struct Case {
    int loop;
    int64_t bound;
  } cases[] = {{0, 1 << 20},  {7, 1 << 20},  {8, 1 << 21},  {31, 1 << 23},
               {32, 1 << 24}, {500, 1 << 24}, {-3, 1 << 24}};
  for (const Case& c : cases) {
    CAPTURE(c.loop);
    for (int i = 0; i < 100; ++i) {
      const int32_t ns = base::subtle::SuggestedDelayNS(c.loop);
      EXPECT_GE(ns, 0);
      EXPECT_LT(ns, c.bound);
    }
  }
}

TEST_CASE("SpinLockDelay returns at once for loop 0 and keeps errno") {
  Atomic32 word = 7;
  errno = EDOM;
  const auto start = std::chrono::steady_clock::now();
  base::subtle::SpinLockDelay(&word, 7, 0, base::scheduling::kSchedKernelOnly);
  // A word that no longer holds the value returns from the kernel at once.
  base::subtle::SpinLockDelay(&word, 8, 40, base::scheduling::kSchedKernelOnly);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(50));
  EXPECT_EQ(errno, EDOM);
}

TEST_CASE("SpinLockWait follows the transition table until a finishing row") {
  const SpinLockWaitTransition table[] = {
      {5, 6, false},
      {6, 7, true},
  };
  Atomic32 word = 5;
  EXPECT_EQ(base::subtle::SpinLockWait(&word, 2, table,
                                       base::scheduling::kSchedKernelOnly),
            6);
  EXPECT_EQ(word, 7);

  // A word with no matching row sleeps until another thread moves it.
  word = 1;
  std::thread mover([&word] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    base::subtle::Release_Store(&word, 6);
    base::subtle::SpinLockWake(&word, true);
  });
  EXPECT_EQ(base::subtle::SpinLockWait(&word, 2, table,
                                       base::scheduling::kSchedKernelOnly),
            6);
  mover.join();
}

TEST_CASE("sys_futex reports kernel errors through errno") {
  Atomic32 word = 1;
  errno = 0;
  EXPECT_EQ(base::subtle::sys_futex(&word, 0 /* FUTEX_WAIT */, 2, nullptr), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(base::subtle::sys_futex(&word, 1 /* FUTEX_WAKE */, 1, nullptr), 0);
  EXPECT_EQ(base::subtle::FutexPrivateFlag(), 128);
}

}  // namespace
