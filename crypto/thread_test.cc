#include "crypto/thread.h"

#include <stdio.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// Destructor calls of one child process, in order, as "slot=value".
std::string g_log;  // written by the exiting thread, read after join

template <int kSlot>
void LogDestructor(void* value) {
  char entry[32];
  snprintf(entry, sizeof(entry), "%d=%s ", kSlot,
           value == nullptr ? "null" : static_cast<const char*>(value));
  g_log += entry;
}

TEST_CASE("thread-exit destructors run in slot order, null values too") {
  // The destructor table is process-wide: the child's changes stay there.
  const testing::ChildResult r = testing::RunInChild([] {
    static char a[] = "a", b[] = "b", c[] = "c";
    // Another thread records slot 1's destructor.
    std::thread([] { CRYPTO_set_thread_local(TESSEL_THREAD_LOCAL_RAND, b, LogDestructor<1>); })
        .join();
    g_log.clear();
    std::thread([] {
      CRYPTO_set_thread_local(TESSEL_THREAD_LOCAL_URANDOM_BUF, c, LogDestructor<2>);
      CRYPTO_set_thread_local(TESSEL_THREAD_LOCAL_ERR, a, LogDestructor<0>);
    }).join();
    printf("%s|", g_log.c_str());
    g_log.clear();
    std::thread([] {}).join();  // stored nothing: no destructor runs
    printf("%s|", g_log.c_str());
    fflush(stdout);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_EQ(r.out, "0=a 1=null 2=c ||");
}

TEST_CASE("thread-local slots belong to their thread") {
  static char value[] = "v";
  void* seen_before = value;
  std::thread([&] {
    seen_before = CRYPTO_get_thread_local(TESSEL_THREAD_LOCAL_TEST);
    EXPECT_EQ(CRYPTO_set_thread_local(TESSEL_THREAD_LOCAL_TEST, value, [](void*) {}), 1);
    EXPECT_EQ(CRYPTO_get_thread_local(TESSEL_THREAD_LOCAL_TEST), value);
  }).join();
  EXPECT_EQ(seen_before, nullptr);
  void* seen_other = value;
  std::thread([&] { seen_other = CRYPTO_get_thread_local(TESSEL_THREAD_LOCAL_TEST); }).join();
  EXPECT_EQ(seen_other, nullptr);
}

TEST_CASE("CRYPTO_once runs its initialiser once across threads") {
  static CRYPTO_once_t once = CRYPTO_ONCE_INIT;
  static std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; i++) {
    threads.emplace_back([] { CRYPTO_once(&once, [] { runs++; }); });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(runs.load(), 1);
}

TEST_CASE("reader-writer locks: many readers, one writer") {
  static CRYPTO_STATIC_MUTEX lock = CRYPTO_STATIC_MUTEX_INIT;
  CRYPTO_STATIC_MUTEX_lock_read(&lock);
  CRYPTO_STATIC_MUTEX_lock_read(&lock);  // a second reader gets in
  CRYPTO_STATIC_MUTEX_unlock(&lock);
  CRYPTO_STATIC_MUTEX_unlock(&lock);

  CRYPTO_MUTEX mutex;
  CRYPTO_MUTEX_init(&mutex);
  int counter = 0;  // guarded by mutex
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; i++) {
    threads.emplace_back([&] {
      for (int j = 0; j < 10000; j++) {
        CRYPTO_MUTEX_lock_write(&mutex);
        counter++;
        CRYPTO_MUTEX_unlock(&mutex);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  CRYPTO_MUTEX_lock_read(&mutex);
  EXPECT_EQ(counter, 40000);
  CRYPTO_MUTEX_unlock(&mutex);
  CRYPTO_MUTEX_cleanup(&mutex);
}

TEST_CASE("the legacy locking interface reports its constants") {
  EXPECT_EQ(CRYPTO_num_locks(), 1);
  EXPECT_EQ(std::string(CRYPTO_get_lock_name(7)), "No old-style Tessel locks anymore");
  EXPECT_EQ(CRYPTO_THREADID_set_callback(nullptr), 1);
}

}  // namespace
