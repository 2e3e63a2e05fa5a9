#include "util/callback/blocking_closure.h"

#include <atomic>
#include <thread>
#include <vector>

#include "base/callback_factories.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

void Increment(std::atomic<int>* n) { ++*n; }

TEST_CASE("Wait returns once the closure has run, at once when it already has") {
  BlockingClosure done;
  EXPECT(done.IsRepeatable());
  std::thread worker([&done] { done.Run(); });
  done.Wait();
  worker.join();
  done.Wait();  // already run
  EXPECT_EQ(done.num_called(), 1);
}

TEST_CASE("A timed wait is false before the run and true after it") {
  BlockingClosure done;
  EXPECT_FALSE(done.WaitWithTimeout(base::ZeroDuration()));
  EXPECT_FALSE(done.WaitWithTimeout(0LL));
  EXPECT_FALSE(done.WaitWithTimeout(base::Milliseconds(1)));
  done.Run();
  EXPECT(done.WaitWithTimeout(base::ZeroDuration()));
  EXPECT(done.WaitWithTimeout(0LL));
}

TEST_CASE("WaitForNum returns only after the n-th run") {
  BlockingClosure done;
  std::atomic<bool> waited{false};
  std::thread waiter([&] {
    done.WaitForNum(3);
    waited = true;
  });
  done.Run();
  done.Run();
  EXPECT_FALSE(done.WaitForNumCalled(3, base::ZeroDuration()));
  EXPECT_FALSE(done.WaitForNumCalled(3, 0));
  EXPECT_FALSE(waited);
  done.Run();
  waiter.join();
  EXPECT(waited);
  EXPECT_EQ(done.num_called(), 3);
  EXPECT(done.WaitForNumCalled(3, base::ZeroDuration()));
  EXPECT(done.NumCalledCondition(3));
  EXPECT_FALSE(done.NumCalledCondition(4));
}

TEST_CASE("The inner closure runs first, on the running thread") {
  std::atomic<int> inner_runs{0};
  Closure* inner = NewPermanentCallback(&Increment, &inner_runs);
  BlockingClosure done(inner);
  EXPECT(done.IsRepeatable());
  int seen_by_waiter = -1;
  std::thread waiter([&] {
    done.Wait();
    seen_by_waiter = inner_runs;  // the inner work is complete
  });
  std::thread([&done] { done.Run(); }).join();
  waiter.join();
  EXPECT_EQ(seen_by_waiter, 1);
  done.Run();
  EXPECT_EQ(inner_runs, 2);
  delete inner;  // not the blocking closure's
}

TEST_CASE("Reset makes a repeatable blocking closure wait for the next run") {
  BlockingClosure done;
  done.Run();
  done.Reset();
  EXPECT_EQ(done.num_called(), 0);
  EXPECT_FALSE(done.WaitWithTimeout(base::ZeroDuration()));
  std::thread([&done] { done.Run(); }).join();
  done.Wait();
  done.CheckIsRepeatable();  // returns
}

TEST_CASE("A blocking closure around a one-shot closure is not repeatable") {
  std::atomic<int> inner_runs{0};
  BlockingClosure done(NewCallback(&Increment, &inner_runs));
  EXPECT_FALSE(done.IsRepeatable());
  EXPECT_DEATH(done.Reset(), "Check failed: IsRepeatable() ");
  EXPECT_DEATH(done.CheckIsRepeatable(), "Check failed: IsRepeatable() ");
  done.Run();
  EXPECT_EQ(inner_runs, 1);
  EXPECT_EQ(done.num_called(), 1);
}

TEST_CASE("Several threads may wait on one blocking closure") {
  BlockingClosure done;
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      done.Wait();
      ++woken;
    });
  }
  done.Run();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(woken, 4);
}

}  // namespace
