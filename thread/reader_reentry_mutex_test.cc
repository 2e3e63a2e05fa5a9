#include "thread/reader_reentry_mutex.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace thread {
namespace {

TEST_CASE("nested reader locks hold the mutex from the first lock to the last unlock") {
  ReaderReentryMutex mu;
  mu.ReaderLock();
  mu.ReaderLock();
  mu.ReaderLock();
  mu.ReaderUnlock();
  mu.ReaderUnlock();
  // Still held shared: a writer waits until the last unlock.
  std::atomic<bool> written{false};
  std::thread writer([&] {
    mu.WriterLock();
    written = true;
    mu.WriterUnlock();
  });
  usleep(50000);
  EXPECT_FALSE(written.load());
  mu.ReaderUnlock();
  writer.join();
  EXPECT(written.load());
}

TEST_CASE("a reader takes its lock again while a writer waits") {
  ReaderReentryMutex mu;
  mu.ReaderLock();
  std::atomic<bool> written{false};
  std::thread writer([&] {
    ReaderReentryWriteLock l(&mu);
    written = true;
  });
  usleep(50000);  // the writer is waiting for the reader
  {
    ReaderReentryReadLock again(&mu);  // must not queue behind the writer
    EXPECT(mu.ReaderTryLock());        // nor must a try
    mu.ReaderUnlock();
  }
  EXPECT_FALSE(written.load());
  mu.ReaderUnlock();
  writer.join();
  EXPECT(written.load());
}

TEST_CASE("a first ReaderTryLock fails while a writer holds the mutex and leaves no count") {
  ReaderReentryMutex mu;
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread writer([&] {
    mu.WriterLock();
    held = true;
    while (!release) usleep(1000);
    mu.WriterUnlock();
  });
  while (!held) usleep(1000);
  EXPECT_FALSE(mu.ReaderTryLock());
  release = true;
  writer.join();
  // No count was left: the next reader lock is a first one again.
  EXPECT(mu.ReaderTryLock());
  mu.ReaderUnlock();
  EXPECT_DEATH(mu.ReaderUnlock(), "ReaderUnlock on lock not held by caller");
}

TEST_CASE("unlocking a reader lock not held is fatal") {
  ReaderReentryMutex mu;
  EXPECT_DEATH(mu.ReaderUnlock(), "Check failed: new_count >= 0");
}

TEST_CASE("forty distinct reader locks at once, not forty-one") {
  std::vector<std::unique_ptr<ReaderReentryMutex>> mus;
  for (int i = 0; i < 41; ++i) mus.emplace_back(new ReaderReentryMutex);
  for (int i = 0; i < 40; ++i) mus[i]->ReaderLock();
  EXPECT_DEATH(mus[40]->ReaderLock(),
               "thread acquired too many distinct re-entrant read locks simultaneously");
  // Releasing one makes room again.
  mus[0]->ReaderUnlock();
  mus[40]->ReaderLock();
  mus[40]->ReaderUnlock();
  for (int i = 1; i < 40; ++i) mus[i]->ReaderUnlock();
}

TEST_CASE("destroying a mutex drops the destroying thread's entry") {
  std::vector<std::unique_ptr<ReaderReentryMutex>> held;
  std::vector<std::unique_ptr<ReaderReentryMutex>> fresh;
  for (int i = 0; i < 40; ++i) {
    held.emplace_back(new ReaderReentryMutex);
    fresh.emplace_back(new ReaderReentryMutex);
    held.back()->ReaderLock();
    held.back()->ReaderLock();
  }
  held.clear();  // destroyed while this thread holds them
  // Forty other mutexes fit again, each locked for real.
  for (auto& m : fresh) m->ReaderLock();
  for (auto& m : fresh) EXPECT(m->ReaderTryLock());
  for (auto& m : fresh) {
    m->ReaderUnlock();
    m->ReaderUnlock();
  }
  EXPECT_DEATH(fresh[0]->ReaderUnlock(), "ReaderUnlock on lock not held by caller");
}

}  // namespace
}  // namespace thread
