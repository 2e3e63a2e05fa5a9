#include "util/callback/cancellable_closure.h"

#include <pthread.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/callback_factories.h"
#include "base/notification.h"
#include "base/time/time.h"
#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

namespace util {
namespace callback {
namespace {

void Count(std::atomic<int>* runs) { ++*runs; }

TEST_CASE("Cancel before the run hands the closure back; the later release deletes") {
  struct Case {
    const char* name;
    bool runner_first;  // whether the runner releases before the owner
  };
  const Case cases[] = {{"runner, then owner", true}, {"owner, then runner", false}};
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    std::atomic<int> runs{0};
    Closure* work = NewCallback(&Count, &runs);
    CancellableClosure* cc = CancellableClosure::New(work);
    Closure* inner = nullptr;
    EXPECT_EQ(cc->Cancel(&inner), 1);
    EXPECT(inner == work);
    EXPECT_EQ(cc->Cancel(&inner), 2);  // already cancelled
    EXPECT(inner == nullptr);

    int64_t before = testing::DeallocationCount();
    if (c.runner_first) {
      cc->Run();  // runs nothing
    } else {
      cc->Unref();
    }
    EXPECT_EQ(testing::DeallocationCount() - before, 0);
    before = testing::DeallocationCount();
    if (c.runner_first) {
      cc->Unref();
    } else {
      cc->Run();
    }
    EXPECT_EQ(testing::DeallocationCount() - before, 1);  // the object
    EXPECT_EQ(runs, 0);
    work->Run();  // the caller owns the closure it got back
    EXPECT_EQ(runs, 1);
  }
}

TEST_CASE("Cancel while the closure runs returns 0; WaitUntil waits for the end") {
  Notification started, release;
  std::atomic<bool> finished{false};
  struct Work {
    static void Run(Notification* started, Notification* release,
                    std::atomic<bool>* finished) {
      started->Notify();
      release->WaitForNotification();
      *finished = true;
    }
  };
  CancellableClosure* cc =
      CancellableClosure::New(NewCallback(&Work::Run, &started, &release, &finished));
  std::thread runner([cc] { cc->Run(); });
  started.WaitForNotification();
  Closure* inner = reinterpret_cast<Closure*>(1);
  EXPECT_EQ(cc->Cancel(&inner), 0);
  EXPECT(inner == nullptr);
  std::thread releaser([&release] { release.Notify(); });
  EXPECT(cc->WaitUntil(CancellableClosure::kForever, 0));
  EXPECT(finished);
  EXPECT_EQ(cc->Cancel(&inner), 3);
  EXPECT(inner == nullptr);
  releaser.join();
  runner.join();
  cc->Unref();
}

TEST_CASE("Cancel after the run reports 3") {
  std::atomic<int> runs{0};
  CancellableClosure* cc = CancellableClosure::New(NewCallback(&Count, &runs));
  cc->Run();
  EXPECT_EQ(runs, 1);
  Closure* inner;
  EXPECT_EQ(cc->Cancel(&inner), 3);
  EXPECT(inner == nullptr);
  EXPECT(cc->WaitUntil(CancellableClosure::kForever, 0));
  cc->Ref();  // a third party
  int64_t before = testing::DeallocationCount();
  cc->Unref();
  EXPECT_EQ(testing::DeallocationCount() - before, 0);
  before = testing::DeallocationCount();
  cc->Unref();
  EXPECT_EQ(testing::DeallocationCount() - before, 1);
}

TEST_CASE("WaitUntil with kRunInCaller runs a closure that has not started in the caller") {
  pthread_t ran_on{};
  struct Work {
    static void Run(pthread_t* ran_on) { *ran_on = pthread_self(); }
  };
  CancellableClosure* cc = CancellableClosure::New(NewCallback(&Work::Run, &ran_on));
  EXPECT(cc->WaitUntil(CancellableClosure::kForever, CancellableClosure::kRunInCaller));
  EXPECT(pthread_equal(ran_on, pthread_self()));
  Closure* inner;
  EXPECT_EQ(cc->Cancel(&inner), 3);
  ran_on = pthread_t{};
  std::thread([cc] { cc->Run(); }).join();  // only releases its reference
  EXPECT(pthread_equal(ran_on, pthread_t{}));
  cc->Unref();
}

TEST_CASE("WaitUntil with a passed deadline on a closure that has not started returns false") {
  std::atomic<int> runs{0};
  CancellableClosure* cc = CancellableClosure::New(NewCallback(&Count, &runs));
  const int64 passed = base::ToUnixMillis(base::Now()) - 1000;
  const int64 deadlines[] = {passed, 0, kint64min};
  for (int64 deadline : deadlines) {
    CAPTURE(deadline);
    EXPECT_FALSE(cc->WaitUntil(deadline, 0));
  }
  EXPECT_EQ(runs, 0);
  cc->Run();
  EXPECT(cc->WaitUntil(passed, 0));  // finished: no waiting needed
  cc->Unref();
}

TEST_CASE("A cancellable closure is not repeatable") {
  std::atomic<int> runs{0};
  CancellableClosure* cc = CancellableClosure::New(NewCallback(&Count, &runs));
  EXPECT_FALSE(cc->IsRepeatable());
  EXPECT_DEATH(cc->CheckIsRepeatable(), "cancellable_closure.cc");
  cc->Run();
  cc->Unref();
}

}  // namespace
}  // namespace callback
}  // namespace util
