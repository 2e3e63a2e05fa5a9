#include "thread/cancellable.h"

#include <memory>
#include <thread>
#include <vector>

#include "base/callback.h"
#include "base/current_time.h"
#include "base/notification.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"
#include "thread/executor.h"
#include "thread/inline_executor.h"
#include "util/functional/to_callback.h"

namespace {

// Runs delayed closures only when told to.
class ManualExecutor : public thread::Executor {
 public:
  ~ManualExecutor() override { DropAll(); }
  void Add(Closure* closure) override { closure->Run(); }
  bool TryAdd(Closure* closure) override {
    Add(closure);
    return true;
  }
  bool AddIfReadyToRun(Closure* closure) override { return TryAdd(closure); }
  void AddAfter(int, Closure* closure) override { delayed_.push_back(closure); }
  int num_pending_closures() const override { return static_cast<int>(delayed_.size()); }

  void RunAll() {
    std::vector<Closure*> d;
    d.swap(delayed_);
    for (Closure* c : d) c->Run();
  }
  // Discards the work unrun, as an executor being destroyed does.
  void DropAll() {
    for (Closure* c : delayed_) delete c;
    delayed_.clear();
  }

 private:
  std::vector<Closure*> delayed_;
};

}  // namespace

TEST_CASE("Cancel of the zero handle succeeds with nothing handed back") {
  Closure* out = reinterpret_cast<Closure*>(0x8);
  EXPECT(thread::Cancel(thread::ExecutorHandle(), 0, &out));
  EXPECT(out == nullptr);
  EXPECT_FALSE(thread::internal::IsActiveExecutorHandle(thread::ExecutorHandle()));
}

TEST_CASE("Cancel before the delay hands the closure back; the wrapper later does nothing") {
  ManualExecutor e;
  int runs = 0;
  Closure* closure = util::functional::ToCallback([&runs] { ++runs; });
  thread::ExecutorHandle h;
  thread::AddCancellable(&e, 1000, closure, &h);
  EXPECT_NE(h.word(), 0u);
  EXPECT(thread::internal::IsActiveExecutorHandle(h));

  Closure* out = nullptr;
  EXPECT(thread::Cancel(h, 0, &out));
  EXPECT(out == closure);
  EXPECT(thread::internal::IsActiveExecutorHandle(h));
  // Cancelled again: nothing more to hand back.
  Closure* again = closure;
  EXPECT(thread::Cancel(h, 100, &again));
  EXPECT(again == nullptr);

  e.RunAll();
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(thread::internal::IsActiveExecutorHandle(h));
  out->Run();  // the caller's now
  EXPECT_EQ(runs, 1);
}

TEST_CASE("Cancel after the run finds nothing to take") {
  ManualExecutor e;
  int runs = 0;
  thread::ExecutorHandle h;
  thread::AddCancellable(&e, 0, util::functional::ToCallback([&runs] { ++runs; }), &h);
  e.RunAll();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(thread::internal::IsActiveExecutorHandle(h));
  Closure* out = reinterpret_cast<Closure*>(0x8);
  EXPECT(thread::Cancel(h, 0, &out));
  EXPECT(out == nullptr);
}

TEST_CASE("Cancel while the closure runs: false at once, or true once it finishes in time") {
  Notification started, release;
  thread::ExecutorHandle h;
  thread::AddCancellable(thread::SingletonInlineExecutor(), 0,
                         util::functional::ToCallback([&] {
                           started.Notify();
                           release.WaitForNotification();
                         }),
                         &h);
  started.WaitForNotification();
  Closure* out = nullptr;
  EXPECT_FALSE(thread::Cancel(h, 0, &out));
  EXPECT_FALSE(thread::Cancel(h, -1, &out));
  EXPECT_FALSE(thread::Cancel(h, 20, &out));
  EXPECT(out == nullptr);
  std::thread releaser([&] {
    base::SleepFor(base::Milliseconds(20));
    release.Notify();
  });
  EXPECT(thread::Cancel(h, 10000, &out));
  EXPECT(out == nullptr);
  releaser.join();
}

TEST_CASE("a closure that cancels its own handle waits the full time and gets false") {
  ManualExecutor e;
  thread::ExecutorHandle h;
  bool result = true;
  base::Duration waited;
  thread::AddCancellable(&e, 0, util::functional::ToCallback([&] {
                           Closure* out;
                           const base::Time start = base::Now();
                           result = thread::Cancel(h, 30, &out);
                           waited = base::Now() - start;
                         }),
                         &h);
  e.RunAll();
  EXPECT_FALSE(result);
  EXPECT_GE(waited, base::Milliseconds(30));
}

TEST_CASE("an executor that drops the wrapper deletes the wrapped one-shot closure") {
  ManualExecutor e;
  auto token = std::make_shared<int>(0);
  thread::ExecutorHandle h;
  thread::AddCancellable(&e, 0, util::functional::ToCallback([token] {}), &h);
  EXPECT_EQ(token.use_count(), 2);
  e.DropAll();
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_FALSE(thread::internal::IsActiveExecutorHandle(h));

  // A repeatable closure stays with its creator.
  std::unique_ptr<Closure> permanent(util::functional::ToPermanentCallback([] {}));
  thread::AddCancellable(&e, 0, permanent.get(), &h);
  e.DropAll();
}

TEST_CASE("a key its shard never issued is fatal") {
  EXPECT_DEATH(
      {
        thread::ExecutorHandle h;
        thread::ExecutorInternal::Encode(3, uint64_t{1} << 40, &h);
        Closure* out;
        thread::Cancel(h, 0, &out);
      },
      "Check failed: shard_key < shard->next_key");
}
