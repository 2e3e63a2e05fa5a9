// The lock primitives beside the C library's and the standard library's:
// uncontended and contended Mutex, reader locks, condition-variable
// ping-pong, the spin lock and the once fast path.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/condvar.h"
#include "base/mutex.h"
#include "base/once.h"
#include "base/spinlock.h"
#include "bench/harness.h"

namespace {

using bench::Compare;
using bench::DoNotOptimize;

// Runs iterations of op split across threads, all started together.
template <typename Op>
void OnThreads(int threads, int64_t iterations, Op op) {
  std::vector<std::thread> workers;
  std::atomic<bool> go{false};
  for (int t = 0; t < threads; ++t) {
    const int64_t share =
        iterations / threads + (t < iterations % threads ? 1 : 0);
    workers.emplace_back([&go, &op, share] {
      while (!go.load(std::memory_order_acquire)) {
      }
      for (int64_t i = 0; i < share; ++i) op();
    });
  }
  go.store(true, std::memory_order_release);
  for (auto& w : workers) w.join();
}

void Uncontended() {
  Mutex mu;
  pthread_mutex_t pmu = PTHREAD_MUTEX_INITIALIZER;
  int64_t counter = 0;
  Compare(
      "Mutex Lock/Unlock, uncontended", 0,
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
    const std::string name =
        "Mutex Lock/Unlock, " + std::to_string(threads) + " threads";
    Compare(
        name, 0,
        [&](int64_t n) {
          OnThreads(threads, n, [&] {
            mu.Lock();
            ++counter;
            mu.Unlock();
          });
        },
        [&](int64_t n) {
          OnThreads(threads, n, [&] {
            pthread_mutex_lock(&pmu);
            ++counter;
            pthread_mutex_unlock(&pmu);
          });
        });
    DoNotOptimize(counter);
  }
}

// Two threads take turns: each waits for its turn, flips it and signals.
void PingPong() {
  Compare(
      "CondVar ping-pong, one round trip", 0,
      [](int64_t n) {
        Mutex mu;
        CondVar cv;
        int turn = 0;  // guarded by mu
        std::thread other([&] {
          for (int64_t i = 0; i < n; ++i) {
            MutexLock l(&mu);
            while (turn != 1) cv.Wait(&mu);
            turn = 0;
            cv.Signal();
          }
        });
        for (int64_t i = 0; i < n; ++i) {
          MutexLock l(&mu);
          turn = 1;
          cv.Signal();
          while (turn != 0) cv.Wait(&mu);
        }
        other.join();
      },
      [](int64_t n) {
        std::mutex mu;
        std::condition_variable cv;
        int turn = 0;
        std::thread other([&] {
          for (int64_t i = 0; i < n; ++i) {
            std::unique_lock<std::mutex> l(mu);
            while (turn != 1) cv.wait(l);
            turn = 0;
            cv.notify_one();
          }
        });
        for (int64_t i = 0; i < n; ++i) {
          std::unique_lock<std::mutex> l(mu);
          turn = 1;
          cv.notify_one();
          while (turn != 0) cv.wait(l);
        }
        other.join();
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
