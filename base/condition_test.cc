#include "base/condition.h"

#include <string.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/callback.h"
#include "base/mutex.h"
#include "base/time/duration.h"
#include "testing/death.h"

namespace {

bool IsPositive(int* x) { return *x > 0; }
bool IsNegative(int* x) { return *x < 0; }
bool VoidTrue(void*) { return true; }

struct Counter {
  int value = 0;
  bool Reached() const { return value >= 3; }
  bool Odd() { return value % 2 == 1; }
};

TEST_CASE("conditions evaluate their predicate in every form") {
  int x = 1;
  bool flag = false;
  Counter counter;
  int calls = 0;
  auto lambda = [&calls] { return ++calls > 1; };
  EXPECT(Condition().Eval());
  EXPECT(Condition::kTrue.Eval());
  EXPECT(Condition(IsPositive, &x).Eval());
  EXPECT_FALSE(Condition(IsNegative, &x).Eval());
  EXPECT(Condition(VoidTrue, nullptr).Eval());
  EXPECT_FALSE(Condition(&flag).Eval());
  flag = true;
  EXPECT(Condition(&flag).Eval());
  EXPECT_FALSE(Condition(&counter, &Counter::Reached).Eval());
  counter.value = 3;
  EXPECT(Condition(&counter, &Counter::Reached).Eval());
  EXPECT(Condition(&counter, &Counter::Odd).Eval());
  EXPECT_FALSE(Condition(&lambda).Eval());
  EXPECT(Condition(&lambda).Eval());
}

TEST_CASE("only certainly identical predicates are guaranteed equal") {
  int x = 1, y = 1;
  Counter counter;
  auto lambda = [&x] { return x > 0; };
  const Condition positive_x(IsPositive, &x);
  struct Case {
    Condition a, b;
    bool equal;
  } cases[] = {
      {Condition(IsPositive, &x), Condition(IsPositive, &x), true},
      {Condition(IsPositive, &x), Condition(IsPositive, &y), false},
      {Condition(IsPositive, &x), Condition(IsNegative, &x), false},
      {Condition(&lambda), Condition(&lambda), true},
      {Condition(&counter, &Counter::Reached),
       Condition(&counter, &Counter::Reached), true},
      {Condition(&counter, &Counter::Reached), Condition(&counter, &Counter::Odd),
       false},
      {Condition(), Condition::kTrue, true},
      {Condition(), Condition(IsPositive, &x), false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.equal);
    EXPECT_EQ(Condition::GuaranteedEqual(&c.a, &c.b), c.equal);
    EXPECT_EQ(Condition::GuaranteedEqual(&c.b, &c.a), c.equal);
  }
  EXPECT(Condition::GuaranteedEqual(nullptr, nullptr));
  EXPECT(Condition::GuaranteedEqual(nullptr, &Condition::kTrue));
  EXPECT(Condition::GuaranteedEqual(&Condition::kTrue, nullptr));
  EXPECT_FALSE(Condition::GuaranteedEqual(nullptr, &positive_x));
}

// A permanent callback over a flag.
class FlagIsSet : public ResultCallback<bool> {
 public:
  explicit FlagIsSet(const bool* flag) : flag_(flag) {}
  bool IsRepeatable() const override { return true; }
  bool Run() override { return *flag_; }

 private:
  const bool* flag_;
};

// A one-shot callback: it would delete itself on its first run.
class OneShot : public ResultCallback<bool> {
 public:
  void CheckIsRepeatable() const override {
    CallbackUtils_::FailIsRepeatable("ResultCallback<bool>");
  }
  bool Run() override {
    delete this;
    return true;
  }
};

TEST_CASE("a condition over a permanent callback runs it; a one-shot is refused") {
  bool flag = false;
  FlagIsSet callback(&flag);
  const Condition a(&callback), b(&callback);
  EXPECT_FALSE(a.Eval());
  flag = true;
  EXPECT(a.Eval());
  EXPECT(Condition::GuaranteedEqual(&a, &b));
  FlagIsSet other(&flag);
  const Condition c(&other);
  EXPECT_FALSE(Condition::GuaranteedEqual(&a, &c));

  Mutex mu;
  mu.LockWhen(Condition(&callback));
  mu.Unlock();

  EXPECT_DEATH(Condition(static_cast<ResultCallback<bool>*>(new OneShot)),
               "is not a repeatable callback!");
}

TEST_CASE("LockWhen acquires once another thread makes the condition true") {
  Mutex mu;
  int value = 0;  // guarded by mu
  std::thread setter([&] {
    for (int i = 1; i <= 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      MutexLock l(&mu);
      value = i;
    }
  });
  auto is_five = [&value] { return value == 5; };
  mu.LockWhen(Condition(&is_five));
  EXPECT_EQ(value, 5);
  mu.Unlock();
  setter.join();
}

TEST_CASE("a sleeping waiter's condition is evaluated by the unlocking thread") {
  Mutex mu;
  int value = 0;  // guarded by mu
  std::atomic<int> evaluations_elsewhere{0};
  std::atomic<bool> returned{false};
  std::thread::id waiter_id;
  std::thread waiter([&] {
    waiter_id = std::this_thread::get_id();
    auto is_three = [&] {
      if (std::this_thread::get_id() != waiter_id) evaluations_elsewhere++;
      return value == 3;
    };
    mu.LockWhen(Condition(&is_three));
    returned = true;
    mu.Unlock();
  });
  // Wait until it sleeps on the queue.
  for (;;) {
    if (__atomic_load_n(reinterpret_cast<const intptr_t*>(&mu),
                        __ATOMIC_RELAXED) &
        0x04) {
      break;
    }
    std::this_thread::yield();
  }
  for (int i = 1; i <= 2; ++i) {
    MutexLock l(&mu);
    value = i;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // False after each release: the waiter slept on.
  EXPECT_FALSE(returned.load());
  EXPECT_GE(evaluations_elsewhere.load(), 2);
  {
    MutexLock l(&mu);
    value = 3;
  }
  waiter.join();
  EXPECT(returned.load());
}

TEST_CASE("a timed LockWhen whose condition stays false returns false, locked") {
  Mutex mu;
  bool never = false;
  struct Case {
    base::Duration timeout;
  } cases[] = {{base::Milliseconds(20)}, {base::Milliseconds(0)},
               {base::Milliseconds(-5)}};
  for (const Case& c : cases) {
    CAPTURE(base::ToInt64Milliseconds(c.timeout));
    EXPECT_FALSE(mu.LockWhenWithTimeout(Condition(&never), c.timeout));
    mu.AssertHeld();
    mu.Unlock();
    EXPECT_FALSE(mu.ReaderLockWhenWithTimeout(Condition(&never), c.timeout));
    mu.AssertReaderHeld();
    mu.ReaderUnlock();
  }
  // Also while another thread holds the lock when the deadline passes.
  mu.Lock();
  std::atomic<bool> result{true};
  std::thread waiter([&] {
    result = mu.LockWhenWithTimeout(Condition(&never), base::Milliseconds(10));
    mu.AssertHeld();
    mu.Unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  mu.Unlock();
  waiter.join();
  EXPECT_FALSE(result.load());

  bool always = true;
  EXPECT(mu.LockWhenWithTimeout(Condition(&always), base::Milliseconds(-1)));
  mu.Unlock();
}

TEST_CASE("Await releases until the condition holds, in the mode it held") {
  Mutex mu;
  int value = 0;  // guarded by mu
  mu.Lock();
  std::thread setter([&] {
    MutexLock l(&mu);
    value = 1;
  });
  mu.Await(Condition(IsPositive, &value));
  mu.AssertHeld();
  mu.Unlock();
  setter.join();

  value = 0;
  mu.ReaderLock();
  std::thread setter2([&] {
    MutexLock l(&mu);
    value = 1;
  });
  mu.Await(Condition(IsPositive, &value));
  EXPECT_EQ(__atomic_load_n(reinterpret_cast<const intptr_t*>(&mu),
                            __ATOMIC_RELAXED) &
                0x88,
            0x80);  // shared again
  mu.ReaderUnlock();
  setter2.join();
}

TEST_CASE("Await with a true condition keeps the lock") {
  Mutex mu;
  int value = 1;
  mu.Lock();
  std::atomic<bool> other_got_in{false};
  std::thread other([&] {
    MutexLock l(&mu);
    other_got_in = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  mu.Await(Condition(IsPositive, &value));
  EXPECT(mu.AwaitWithTimeout(Condition(IsPositive, &value), base::Milliseconds(1)));
  EXPECT_FALSE(other_got_in.load());
  mu.Unlock();
  other.join();
}

TEST_CASE("AwaitWithTimeout returns false with the lock held again") {
  Mutex mu;
  int value = 0;
  mu.Lock();
  EXPECT_FALSE(mu.AwaitWithTimeout(Condition(IsPositive, &value),
                                   base::Milliseconds(10)));
  mu.AssertHeld();
  mu.Unlock();
}

TEST_CASE("many waiters with different conditions each wake when theirs holds") {
  Mutex mu;
  int value = 0;  // guarded by mu
  const int kWaiters = 12;
  std::vector<std::thread> waiters;
  std::atomic<int> done{0};
  std::vector<int> targets(kWaiters);
  for (int i = 0; i < kWaiters; ++i) {
    targets[i] = i % 4;  // some waiters share a condition
    waiters.emplace_back([&, i] {
      auto reached = [&value, &targets, i] { return value >= targets[i]; };
      if (i % 2 == 0) {
        mu.LockWhen(Condition(&reached));
        EXPECT_GE(value, targets[i]);
        mu.Unlock();
      } else {
        mu.ReaderLockWhen(Condition(&reached));
        EXPECT_GE(value, targets[i]);
        mu.ReaderUnlock();
      }
      done++;
    });
  }
  for (int step = 1; step <= 3; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    MutexLock l(&mu);
    value = step;
  }
  for (auto& w : waiters) w.join();
  EXPECT_EQ(done.load(), kWaiters);
}

}  // namespace
