#include "util/task/sync_task.h"

#include <atomic>
#include <thread>

#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"
#include "thread/fiber.h"
#include "util/task/canonical_errors.h"

namespace util {
namespace {

TEST_CASE("a sync task is waited for with and without a time-out") {
  SyncTask sync;
  EXPECT_FALSE(sync.IsDone());
  EXPECT_FALSE(sync.WaitIgnoresCancelWithTimeout(0));
  EXPECT_FALSE(sync.WaitWithTimeout(1));
  std::thread worker([&] { sync.task()->Return(InternalError("done here")); });
  sync.WaitIgnoresCancel();
  worker.join();
  EXPECT(sync.IsDone());
  EXPECT(sync.WaitIgnoresCancelWithTimeout(0));
  EXPECT_EQ(sync.status().ToString(), "generic::internal: done here");
  EXPECT_EQ(sync.WaitCanCancel().ToString(), "generic::internal: done here");

  sync.Reset();
  EXPECT_FALSE(sync.IsDone());
  sync.task()->Return();
  EXPECT(sync.IsDone());  // notified in the completing thread
  EXPECT(sync.status().ok());
}

TEST_CASE("a timed-out wait leaves the task running and uncancelled") {
  SyncTask sync;
  EXPECT_FALSE(sync.WaitCanCancelWithTimeout(base::Milliseconds(5)));
  EXPECT_FALSE(sync.task()->CancelRequested());
  EXPECT(sync.task()->IsActive());
  sync.task()->Return();
  EXPECT(sync.WaitCanCancelWithTimeout(base::Milliseconds(5)));
}

TEST_CASE("a cancelled waiting fiber cancels the task and waits for its end") {
  SyncTask sync;
  sync.task()->WhenCancelled([&sync] { sync.task()->Return(Status::CANCELLED); });
  std::atomic<bool> waiting(false);
  Status result;
  std::unique_ptr<thread::Fiber> root =
      thread::NewTree(thread::TreeOptions(), [&] {
        waiting = true;
        result = sync.WaitCanCancel();
      });
  while (!waiting) std::this_thread::yield();
  root->Cancel();
  root->Join();
  EXPECT(sync.task()->CancelRequested());
  EXPECT(IsCancelled(result));
  EXPECT(sync.IsDone());
}

TEST_CASE("destroying a sync task whose task is not done is fatal") {
  EXPECT_DEATH({ SyncTask sync; }, "Check failed: state_ == DONE");
}

}  // namespace
}  // namespace util
