// The lock primitives beside the C library's and the standard library's:
// uncontended and contended Mutex, reader locks, condition-variable
// ping-pong, the spin lock and the once fast path.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/condvar.h"
#include "base/deadlock_detection.h"
#include "base/mutex.h"
#include "base/once.h"
#include "base/spinlock.h"
#include "bench/crew.h"
#include "bench/harness.h"

namespace {

using bench::Compare;
using bench::Crew;
using bench::DoNotOptimize;

void Uncontended() {
  Mutex mu;
  pthread_mutex_t pmu = PTHREAD_MUTEX_INITIALIZER;
  int64_t counter = 0;
  Compare(
      "Mutex Lock/Unlock, uncontended, deadlock detection level " +
          std::to_string(FLAGS_synch_deadlock_detection),
      0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          mu.Lock();
          ++counter;
          mu.Unlock();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          pthread_mutex_lock(&pmu);
          ++counter;
          pthread_mutex_unlock(&pmu);
        }
      });
  pthread_rwlock_t rw = PTHREAD_RWLOCK_INITIALIZER;
  Compare(
      "Mutex ReaderLock/ReaderUnlock, uncontended", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          mu.ReaderLock();
          DoNotOptimize(counter);
          mu.ReaderUnlock();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          pthread_rwlock_rdlock(&rw);
          DoNotOptimize(counter);
          pthread_rwlock_unlock(&rw);
        }
      });
  DoNotOptimize(counter);
}

void Contended() {
  for (int threads : {2, 4, 8}) {
    Mutex mu;
    pthread_mutex_t pmu = PTHREAD_MUTEX_INITIALIZER;
    int64_t counter = 0;
    const std::function<void()> ours = [&] {
      mu.Lock();
      ++counter;
      mu.Unlock();
    };
    const std::function<void()> theirs = [&] {
      pthread_mutex_lock(&pmu);
      ++counter;
      pthread_mutex_unlock(&pmu);
    };
    Crew ours_crew(threads), their_crew(threads);
    Compare("Mutex Lock/Unlock, " + std::to_string(threads) + " threads", 0,
            [&](int64_t n) { ours_crew.Run(n, ours); },
            [&](int64_t n) { their_crew.Run(n, theirs); });
    DoNotOptimize(counter);
  }
}

// Two threads take turns: each waits for its turn, flips it and signals.
// The partner is a crew of one, kept across rounds.
void PingPong() {
  Mutex mu;
  CondVar cv;
  int turn = 0;  // guarded by mu
  const std::function<void()> ours_partner = [&] {
    MutexLock l(&mu);
    while (turn != 1) cv.Wait(&mu);
    turn = 0;
    cv.Signal();
  };
  std::mutex std_mu;
  std::condition_variable std_cv;
  int std_turn = 0;  // guarded by std_mu
  const std::function<void()> their_partner = [&] {
    std::unique_lock<std::mutex> l(std_mu);
    while (std_turn != 1) std_cv.wait(l);
    std_turn = 0;
    std_cv.notify_one();
  };
  Crew ours_crew(1), their_crew(1);
  Compare(
      "CondVar ping-pong, one round trip", 0,
      [&](int64_t n) {
        ours_crew.Start(n, ours_partner);
        for (int64_t i = 0; i < n; ++i) {
          MutexLock l(&mu);
          turn = 1;
          cv.Signal();
          while (turn != 0) cv.Wait(&mu);
        }
        ours_crew.Finish();
      },
      [&](int64_t n) {
        their_crew.Start(n, their_partner);
        for (int64_t i = 0; i < n; ++i) {
          std::unique_lock<std::mutex> l(std_mu);
          std_turn = 1;
          std_cv.notify_one();
          while (std_turn != 0) std_cv.wait(l);
        }
        their_crew.Finish();
      });
}

void SpinAndOnce() {
  pthread_spinlock_t plock;
  pthread_spin_init(&plock, PTHREAD_PROCESS_PRIVATE);
  int64_t counter = 0;
  // A cooperative lock (the default), and a kernel-only one (the linker-
  // initialised globals), which also disables the holder's cooperative
  // rescheduling.
  SpinLock cooperative;
  static SpinLock kernel_only(base::LINKER_INITIALIZED);
  for (SpinLock* lock : {&cooperative, &kernel_only}) {
    Compare(
        lock == &cooperative ? "SpinLock Lock/Unlock, uncontended"
                             : "SpinLock kernel-only Lock/Unlock, uncontended",
        0,
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            lock->Lock();
            ++counter;
            lock->Unlock();
          }
        },
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            pthread_spin_lock(&plock);
            ++counter;
            pthread_spin_unlock(&plock);
          }
        });
  }
  pthread_spin_destroy(&plock);
  DoNotOptimize(counter);

  static TavrelOnceType once = TAVREL_ONCE_INIT;
  static std::once_flag flag;
  static int value = 0;
  TavrelOnceInit(&once, [] { value = 1; });
  std::call_once(flag, [] { value = 1; });
  Compare(
      "once, completed", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          TavrelOnceInit(&once, [] { value = 2; });
          DoNotOptimize(value);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          std::call_once(flag, [] { value = 2; });
          DoNotOptimize(value);
        }
      });
}

}  // namespace

int main() {
  // A JVM process always has threads; the C library's locks skip their
  // atomic instructions while a process has only one.
  std::thread([] {}).join();
  // What the init entry does: the back-off for this machine's CPU count.
  InitMainThreadID();
  Uncontended();
  Contended();
  PingPong();
  SpinAndOnce();
  return 0;
}
