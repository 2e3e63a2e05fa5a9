// Callbacks and the timer ring beside what code would write without them:
// a heap std::function for a one-shot completion, a plain virtual call for
// a permanent callback, and an ordered multimap for a timer queue.
#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

#include "base/callback_factories.h"
#include "bench/harness.h"
#include "util/time/timer_ring.h"

namespace {

class Counter {
 public:
  __attribute__((noinline)) void Add(int x) { total_ += x; }
  int64_t total() const { return total_; }

 private:
  int64_t total_ = 0;
};

// The baseline of a permanent callback: an interface whose Run calls the
// method directly.
class AddInterface {
 public:
  virtual ~AddInterface() = default;
  virtual void Run() = 0;
};
class DirectAdd : public AddInterface {
 public:
  DirectAdd(Counter* counter, int x) : counter_(counter), x_(x) {}
  void Run() override { counter_->Add(x_); }

 private:
  Counter* const counter_;
  const int x_;
};

void OneShot() {
  Counter counter;
  bench::Compare(
      "NewCallback(obj, &C::M, x) + Run", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          Closure* c = NewCallback(&counter, &Counter::Add, static_cast<int>(i));
          bench::ClobberMemory();
          c->Run();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          const int x = static_cast<int>(i);
          auto* f = new std::function<void()>([&counter, x] { counter.Add(x); });
          bench::ClobberMemory();
          (*f)();
          delete f;
        }
      });
  bench::DoNotOptimize(counter.total());
}

void Permanent() {
  Counter counter;
  Closure* ours = NewPermanentCallback(&counter, &Counter::Add, 1);
  AddInterface* theirs = new DirectAdd(&counter, 1);
  bench::Compare(
      "permanent Run vs virtual call", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(ours);
          ours->Run();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(theirs);
          theirs->Run();
        }
      });
  delete ours;
  delete theirs;
  bench::DoNotOptimize(counter.total());
}

// A sliding window of 10000 timers: each step adds one timer a random
// delay ahead of now and takes out the earliest one, which becomes now.
void TimerWindow() {
  constexpr int kWindow = 10000;
  constexpr int kDelays = 1 << 20;  // a million steps before they repeat
  std::vector<int64_t> delays(kDelays);
  std::mt19937_64 random(42);
  for (int64_t& d : delays) d = static_cast<int64_t>(random() % 4096);

  TypedTimerRing<int*> ring;
  int64_t ring_now = 0;
  size_t ring_next = 0;
  std::multimap<int64_t, int*> timers;
  int64_t map_now = 0;
  size_t map_next = 0;
  for (int i = 0; i < kWindow; ++i) {
    ring.Add(delays[i], nullptr);
    timers.emplace(delays[i], nullptr);
  }
  ring_next = map_next = kWindow;
  bench::Compare(
      "timer Add + RemoveEarliestUpTo, 10k window (vs multimap)", 0,
      [&](int64_t n) {
        int64 time = 0;
        int* value;
        for (int64_t i = 0; i < n; ++i) {
          ring.Add(ring_now + delays[ring_next++ & (kDelays - 1)], nullptr);
          ring.RemoveEarliestUpTo(kint64max, &time, &value);
          ring_now = time;
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          timers.emplace(map_now + delays[map_next++ & (kDelays - 1)], nullptr);
          map_now = timers.begin()->first;
          timers.erase(timers.begin());
        }
      });
  bench::DoNotOptimize(ring_now);
  bench::DoNotOptimize(map_now);
}

}  // namespace

int main() {
  OneShot();
  Permanent();
  TimerWindow();
  return 0;
}
