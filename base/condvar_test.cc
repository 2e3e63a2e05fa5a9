#include "base/condvar.h"

#include <string.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "base/spinlock.h"
#include "base/time/duration.h"
#include "testing/test.h"

namespace {

// The one-word state of a Mutex or CondVar, read atomically.
intptr_t Word(const void* object) {
  return __atomic_load_n(static_cast<const intptr_t*>(object),
                         __ATOMIC_RELAXED);
}

TEST_CASE("Signal and SignalAll without waiters leave the word alone") {
  CondVar cv;
  cv.Signal();
  cv.SignalAll();
  EXPECT_EQ(Word(&cv), 0);
}

// Starts n threads that wait on cv one after another (in index order) and
// append their index to order when they return.
struct Waiters {
  Mutex mu;
  CondVar cv;
  int queued = 0;           // guarded by mu
  std::vector<int> order;   // guarded by mu
  std::vector<std::thread> threads;

  void Start(int n) {
    for (int i = 0; i < n; ++i) {
      threads.emplace_back([this, i] {
        MutexLock l(&mu);
        ++queued;
        cv.Wait(&mu);
        order.push_back(i);
      });
      // The waiter is on the list before it releases the mutex.
      for (;;) {
        MutexLock l(&mu);
        if (queued == i + 1) break;
      }
    }
  }
  void Join() {
    for (auto& t : threads) t.join();
  }
};

TEST_CASE("SignalAll wakes the waiters in arrival order") {
  Waiters w;
  w.Start(6);
  {
    MutexLock l(&w.mu);
    w.cv.SignalAll();
    EXPECT_EQ(Word(&w.cv), 0);
  }
  w.Join();
  EXPECT_EQ(w.order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_CASE("Signal wakes one waiter, the oldest") {
  Waiters w;
  w.Start(3);
  w.cv.Signal();
  for (;;) {
    MutexLock l(&w.mu);
    if (!w.order.empty()) break;
  }
  {
    MutexLock l(&w.mu);
    EXPECT_EQ(w.order, std::vector<int>{0});
  }
  for (size_t woken = 2; woken <= 3; ++woken) {
    w.cv.Signal();
    for (;;) {
      MutexLock l(&w.mu);
      if (w.order.size() == woken) break;
    }
  }
  w.Join();
  EXPECT_EQ(w.order, (std::vector<int>{0, 1, 2}));
}

TEST_CASE("an untimed waiter is moved onto the mutex queue, still asleep") {
  Waiters w;
  w.Start(1);
  w.mu.Lock();
  w.cv.Signal();
  // Transferred: the mutex now has a waiter, and the thread cannot run.
  EXPECT_NE(Word(&w.mu) & 0x04, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT(w.order.empty());
  w.mu.Unlock();
  w.Join();
  EXPECT_EQ(w.order, std::vector<int>{0});
}

TEST_CASE("a timed wait that nobody signals times out holding the mutex") {
  Mutex mu;
  CondVar cv;
  mu.Lock();
  EXPECT(cv.WaitWithTimeout(&mu, base::Milliseconds(10)));
  mu.AssertHeld();
  EXPECT(cv.WaitWithTimeout(&mu, int64_t{5}));
  timeval now;
  gettimeofday(&now, nullptr);
  EXPECT(cv.WaitWithDeadline(&mu, base::TimeFromTimeval(now)));
  mu.Unlock();
  EXPECT_EQ(Word(&cv), 0);

  // A reader's wait ends with the mutex held shared again.
  mu.ReaderLock();
  EXPECT(cv.WaitWithTimeout(&mu, base::Milliseconds(5)));
  EXPECT_EQ(Word(&mu), 0x180);
  mu.ReaderUnlock();
}

TEST_CASE("a signalled timed waiter reports no timeout") {
  Mutex mu;
  CondVar cv;
  bool ready = false;  // guarded by mu
  std::atomic<bool> timed_out{true};
  std::thread waiter([&] {
    MutexLock l(&mu);
    bool t = false;
    while (!ready) t = cv.WaitWithTimeout(&mu, base::Milliseconds(60000));
    timed_out = t;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    MutexLock l(&mu);
    ready = true;
    cv.Signal();
  }
  waiter.join();
  EXPECT_FALSE(timed_out.load());
}

TEST_CASE("a shared waiter reacquires shared mode") {
  Mutex mu;
  CondVar cv;
  bool ready = false;  // guarded by mu
  std::atomic<intptr_t> word_after{0};
  std::thread waiter([&] {
    ReaderMutexLock l(&mu);
    while (!ready) cv.Wait(&mu);
    word_after = Word(&mu) & 0x88;
  });
  for (;;) {
    std::this_thread::yield();
    if (Word(&cv) != 0) break;
  }
  {
    MutexLock l(&mu);
    ready = true;
  }
  cv.SignalAll();
  waiter.join();
  EXPECT_EQ(word_after.load(), 0x80);
}

TEST_CASE("a shared waiter moved while readers hold the lock is woken later") {
  // Readers hold the mutex and a conditional reader is queued, no writer
  // waits: the transferred shared waiter queues behind it and is woken by
  // the last reader's release, while the conditional reader sleeps on.
  Mutex mu;
  CondVar cv;
  bool never = false;
  std::atomic<bool> transferred_back{false};
  std::thread cv_waiter([&] {
    ReaderMutexLock l(&mu);
    cv.Wait(&mu);
    transferred_back = true;
  });
  while (Word(&cv) == 0) std::this_thread::yield();
  mu.ReaderLock();
  std::atomic<bool> conditional_in{false};
  std::thread conditional([&] {
    if (mu.ReaderLockWhenWithTimeout(Condition(&never), base::Milliseconds(200))) {
      conditional_in = true;
    }
    mu.ReaderUnlock();
  });
  while ((Word(&mu) & 0x04) == 0) std::this_thread::yield();
  cv.Signal();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(transferred_back.load());
  mu.ReaderUnlock();
  cv_waiter.join();
  EXPECT(transferred_back.load());
  conditional.join();
  EXPECT_FALSE(conditional_in.load());
}

SpinLock generic_lock(base::LINKER_INITIALIZED);
std::atomic<int> generic_locks{0}, generic_unlocks{0};
void GenericLock(void* lock) {
  generic_locks++;
  static_cast<SpinLock*>(lock)->Lock();
}
void GenericUnlock(void* lock) {
  generic_unlocks++;
  static_cast<SpinLock*>(lock)->Unlock();
}

TEST_CASE("WaitGeneric uses the given lock functions once each") {
  CondVar cv;
  std::atomic<bool> timed_out{true};
  std::thread waiter([&] {
    generic_lock.Lock();
    timed_out = cv.WaitGeneric(&generic_lock, nullptr, GenericLock, GenericUnlock);
    generic_lock.Unlock();
  });
  while (Word(&cv) == 0) std::this_thread::yield();
  cv.Signal();
  waiter.join();
  EXPECT_FALSE(timed_out.load());
  EXPECT_EQ(generic_locks.load(), 1);
  EXPECT_EQ(generic_unlocks.load(), 1);

  // With a deadline already passed.
  timespec past = {1, 0};
  generic_lock.Lock();
  EXPECT(cv.WaitGeneric(&generic_lock, &past, GenericLock, GenericUnlock));
  generic_lock.Unlock();
}

TEST_CASE("producers and consumers hand over every item") {
  Mutex mu;
  CondVar not_empty, not_full;
  std::deque<int> queue;  // guarded by mu
  const int kItems = 20000, kProducers = 4, kConsumers = 4;
  std::atomic<int64_t> sum{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&] {
      for (int i = 1; i <= kItems; ++i) {
        MutexLock l(&mu);
        while (queue.size() >= 16) not_full.Wait(&mu);
        queue.push_back(i);
        not_empty.Signal();
      }
    });
  }
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&, c] {
      for (int i = 0; i < kItems; ++i) {
        int item;
        {
          MutexLock l(&mu);
          while (queue.empty()) {
            // Mix timed and untimed waits: both hand-over paths.
            if (c % 2 == 0) {
              not_empty.Wait(&mu);
            } else {
              not_empty.WaitWithTimeout(&mu, base::Milliseconds(1));
            }
          }
          item = queue.front();
          queue.pop_front();
          not_full.SignalAll();
        }
        sum += item;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(sum.load(), int64_t{kProducers} * kItems * (kItems + 1) / 2);
  EXPECT_EQ(Word(&mu), 0);
}

}  // namespace
