#include "thread/threadpool.h"

#include <atomic>
#include <string>
#include <vector>

#include "base/callback_factories.h"
#include "base/current_time.h"
#include "base/mutex.h"
#include "base/notification.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/test.h"
#include "thread/default_executor.h"
#include "thread/inline_executor.h"
#include "thread/livethread.h"
#include "thread/watchdog.h"
#include "util/functional/to_callback.h"

namespace {

std::vector<std::string> LiveNamePrefixes() {
  std::vector<std::string> names;
  LiveThreadList* list = LiveThreadList::Get();
  list->Lock();
  for (auto it = list->begin(); it != list->end(); ++it) names.push_back(LiveThread_NamePrefix(*it));
  list->Unlock();
  return names;
}

}  // namespace

TEST_CASE("workers run closures as the pool's threads, with the pool as current executor") {
  ThreadPool pool("worker", 3);
  EXPECT_EQ(pool.num_threads(), 3);
  EXPECT_EQ(pool.thread_name_prefix(), "worker");
  pool.StartWorkers();
  Mutex mu;
  int done = 0;                            // guarded by mu
  std::vector<std::string> names;          // guarded by mu
  std::vector<thread::Executor*> current;  // guarded by mu
  for (int i = 0; i < 20; ++i) {
    pool.Schedule([&] {
      MutexLock l(&mu);
      names.push_back(LiveThread_NamePrefix(Thread_GetMyLiveThread()));
      current.push_back(thread::Executor::CurrentExecutor());
      ++done;
    });
  }
  mu.LockWhen(Condition(+[](int* n) { return *n == 20; }, &done));
  for (const std::string& n : names) EXPECT_EQ(n, "worker");
  for (thread::Executor* e : current) EXPECT_EQ(e, &pool);
  mu.Unlock();
}

TEST_CASE("pool sizes: 0 means one worker, negative is fatal, the older form warns") {
  ThreadPool one(0);
  EXPECT_EQ(one.num_threads(), 1);
  EXPECT_EQ(one.queue_capacity(), ThreadPool::kUnlimited);
  EXPECT_DEATH(ThreadPool bad(-1), "Check failed: num_threads > 0 ");
  const testing::ChildResult r = testing::RunInChild([] {
    ThreadPool old(5, 3, 2, 0);
    _exit(old.num_threads() == 3 && old.queue_capacity() == 5 ? 0 : 3);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT(r.err.find("Obsolete ThreadPool constructor usage: num_threads=3 and normal_threads=2 "
                    "do not match") != std::string::npos);
}

TEST_CASE("at capacity TryAdd refuses while AddAfter still queues") {
  ThreadPool pool("full", 1);
  pool.SetQueueCapacity(1);
  pool.StartWorkers();
  Notification started, release;
  pool.Schedule([&] {
    started.Notify();
    release.WaitForNotification();
  });
  started.WaitForNotification();
  std::atomic<int> runs{0};
  EXPECT(pool.TrySchedule([&runs] { ++runs; }));   // fills the queue
  EXPECT_FALSE(pool.TrySchedule([&runs] { ++runs; }));
  Notification delayed;
  pool.AddAfter(0, util::functional::ToCallback([&delayed] { delayed.Notify(); }));
  while (pool.queue_count() < 2) base::SleepFor(base::Milliseconds(1));
  EXPECT_EQ(pool.queue_count(), 2);
  release.Notify();
  delayed.WaitForNotification();
}

TEST_CASE("destroying a started pool runs everything queued, delayed adds included") {
  std::atomic<int> runs{0};
  {
    ThreadPool pool("drain", 2);
    pool.StartWorkers();
    Notification release;
    pool.Schedule([&release] { release.WaitForNotification(); });
    pool.Schedule([&release] { release.WaitForNotification(); });
    for (int i = 0; i < 100; ++i) pool.Schedule([&runs] { ++runs; });
    pool.AddAfter(3600 * 1000, util::functional::ToCallback([&runs] { runs += 1000; }));
    release.Notify();
  }
  EXPECT_EQ(runs.load(), 1100);
}

TEST_CASE("a closure that outlives the pool's watchdog timeout fires the watchdog") {
  std::atomic<int> fired{0};
  ThreadPool pool("watched", 1);
  pool.SetWatchdogTimeout(1);
  EXPECT_EQ(pool.watchdog_timeout(), 1);
  pool.SetWatchdogCallback(util::functional::ToPermanentCallback([&fired] { ++fired; }));
  pool.StartWorkers();
  // Idle workers never fire.
  for (int i = 0; i < 30; ++i) {
    WatchDog::CheckAlive();
    base::SleepFor(base::Milliseconds(50));
  }
  EXPECT_EQ(fired.load(), 0);
  Notification done;
  pool.Schedule([&] {
    const base::Time start = base::Now();
    while (fired.load() == 0 && base::Now() - start < base::Seconds(5)) {
      base::SleepFor(base::Milliseconds(20));
    }
    done.Notify();
  });
  while (!done.HasBeenNotified()) {
    WatchDog::CheckAlive();
    base::SleepFor(base::Milliseconds(20));
  }
  EXPECT_GE(fired.load(), 1);
}

TEST_CASE("without a callback, a closure running past the pool's watchdog stops the process") {
  // A 3 s closure under a 2 s watchdog; this thread finds the expiry.
  const testing::ChildResult r = testing::RunInChild([] {
    ThreadPool pool("hung", 1);
    pool.SetWatchdogTimeout(2);
    pool.StartWorkers();
    Notification done;
    pool.Schedule([&done] {
      base::SleepFor(base::Seconds(3));
      done.Notify();
    });
    while (!done.HasBeenNotified()) {
      WatchDog::CheckAlive();
      base::SleepFor(base::Milliseconds(20));
    }
  });
  EXPECT(r.died());
  EXPECT(r.err.find("Watchdog: ThreadPool worker hung") != std::string::npos);
  EXPECT(r.err.find(" (pthread id: ") != std::string::npos);
  EXPECT(r.err.find("expired; Thread id ") != std::string::npos);
}

TEST_CASE("misuse of a pool is fatal") {
  EXPECT_DEATH(
      {
        ThreadPool pool(1);
        pool.Schedule([] {});
      },
      "started_");
  EXPECT_DEATH(
      {
        ThreadPool pool(1);
        pool.StartWorkers();
        pool.StartWorkers();
      },
      "Check failed: !started_ ");
  EXPECT_DEATH(
      {
        ThreadPool pool(1);
        pool.StartWorkers();
        pool.SetQueueCapacity(5);
      },
      "Check failed: !started_ ");
  EXPECT_DEATH(
      {
        ThreadPool pool(1);
        pool.SetWatchdogCallback(util::functional::ToCallback([] {}));
      },
      "Check failed: callback == NULL || callback->IsRepeatable() ");
  ThreadPool pool(1);
  pool.SetWatchdogCallback(static_cast<Closure*>(nullptr));
}

TEST_CASE("the default executor's size follows the flag, else the CPUs between 2 and 32") {
  struct Row {
    int flag;
    int cpus;
    int threads;
  } rows[] = {{0, 1, 2}, {0, 64, 32}, {0, 16, 16}, {5, 64, 5}};
  for (const Row& row : rows) {
    CAPTURE(row.cpus);
    FLAGS_default_executor_threads = row.flag;
    EXPECT_EQ(thread::DefaultExecutorThreads(row.cpus), row.threads);
  }
  FLAGS_default_executor_threads = 0;
}

TEST_CASE("the default executor is a started pool named DefaultExecutor") {
  if (!testing::RunningInFreshProcess("the default executor is a started pool named DefaultExecutor")) {
    return;
  }
  thread::Executor* e = thread::Executor::DefaultExecutor();
  EXPECT_EQ(e, thread::Executor::DefaultExecutor());
  Notification ran;
  std::string name;
  e->Schedule([&] {
    name = LiveThread_NamePrefix(Thread_GetMyLiveThread());
    ran.Notify();
  });
  ran.WaitForNotification();
  EXPECT_EQ(name, "DefaultExecutor");
}

TEST_CASE("an executor installed first means no default pool is ever made") {
  if (!testing::RunningInFreshProcess("an executor installed first means no default pool is ever made")) {
    return;
  }
  thread::Executor* installed = thread::SingletonInlineExecutor();
  thread::Executor::SetDefaultExecutor(installed);
  EXPECT_EQ(thread::Executor::DefaultExecutor(), installed);
  for (const std::string& n : LiveNamePrefixes()) EXPECT_NE(n, "DefaultExecutor");
}
