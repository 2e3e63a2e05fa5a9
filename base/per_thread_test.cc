#include "base/per_thread.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testing/death.h"

namespace {

TEST_CASE("keys are slot offsets, and the 64th key is fatal") {
  testing::ChildResult r = testing::RunInChild([] {
    // Keys already taken in this process come first; count on from there.
    for (;;) {
      int* key = new int(0);
      PerThread::Allocate(key, nullptr);
      printf("%d\n", *key);
      fflush(stdout);
    }
  });
  EXPECT(testing::DiedWith(r, "per_thread:114] RAW: Check next_free_key < "
                              "kPerThreadSlots failed: too many PerThread "
                              "keys in use"));
  // The last key handed out is slot 63's (the test framework's crash report
  // may follow the keys on stdout).
  const size_t last = r.out.find("504\n");
  EXPECT_NE(last, std::string::npos);
  EXPECT_EQ(r.out.find("512\n"), std::string::npos);
}

TEST_CASE("two threads allocating one key variable get one key") {
  static int key = 0;
  std::vector<std::thread> threads;
  std::vector<int> seen(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &seen] {
      PerThread::Allocate(&key, nullptr);
      seen[t] = key;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_GE(key, 8);
  EXPECT_LE(key, 504);
  EXPECT_EQ(key % 8, 0);
  for (int k : seen) EXPECT_EQ(k, key);
}

TEST_CASE("slots are per thread and start null") {
  static int key = 0;
  PerThread::Allocate(&key, nullptr);
  int mine = 1;
  *PerThread::Data(key) = &mine;
  std::thread other([] {
    EXPECT_EQ(*PerThread::Data(key), nullptr);
    int theirs = 2;
    *PerThread::Data(key) = &theirs;
    EXPECT_EQ(PerThread::GetData(key), &theirs);
  });
  other.join();
  EXPECT_EQ(PerThread::GetData(key), &mine);
}

TEST_CASE("GetData in a fresh thread reads null without setting anything up") {
  static int key = 0;
  PerThread::Allocate(&key, nullptr);
  std::thread fresh([] {
    EXPECT_EQ(PerThread::GetData(key), nullptr);
    EXPECT_EQ(PerThread::per_thread_data[0], nullptr);
  });
  fresh.join();
}

// Destructor bookkeeping of the exit test below.
int key_a = 0, key_b = 0, key_plain = 0, key_forever = 0;
std::atomic<int> a_calls{0}, b_calls{0}, forever_calls{0};

void DestroyA(void*) {
  a_calls++;
  *PerThread::Data(key_b) = &b_calls;  // destroyed in the next pass
}
void DestroyB(void*) { b_calls++; }
void DestroyForever(void* value) {
  forever_calls++;
  *PerThread::Data(key_forever) = value;  // stored again every pass
}

TEST_CASE("exit runs destructors in passes, at most four") {
  PerThread::Allocate(&key_a, DestroyA);
  PerThread::Allocate(&key_b, DestroyB);
  PerThread::Allocate(&key_plain, nullptr);
  PerThread::Allocate(&key_forever, DestroyForever);
  static int plain_value = 0;
  std::thread worker([] {
    *PerThread::Data(key_a) = &a_calls;
    *PerThread::Data(key_plain) = &plain_value;
    *PerThread::Data(key_forever) = &forever_calls;
  });
  worker.join();
  EXPECT_EQ(a_calls.load(), 1);
  EXPECT_EQ(b_calls.load(), 1);
  EXPECT_EQ(forever_calls.load(), 4);
}

TEST_CASE("Data before Allocate is fatal") {
  EXPECT_DEATH(PerThread::Data(PerThread::kInvalid),
               "per_thread:147] RAW: Check data_key != kInvalid failed: "
               "Allocate() must be called before Data()");
}

TEST_CASE("the stack-page cache finds the array without thread-locals") {
  std::thread fresh([] {
    PerThread::CacheEntry cache[4] = {};
    const long frame = 0x7f0000;
    EXPECT_EQ(PerThread::DataSlowPathNonTLS(false, 0, frame, cache), nullptr);
    EXPECT_EQ(cache[0].frame, 0);
    void* array = PerThread::DataSlowPathNonTLS(true, 0, frame, cache);
    EXPECT_NE(array, nullptr);
    EXPECT_EQ(cache[0].frame, frame);
    EXPECT_EQ(cache[0].data, array);
    // A hit, and a second page of the same thread finding the same array.
    EXPECT_EQ(PerThread::DataSlowPathNonTLS(false, 0, frame, cache), array);
    EXPECT_EQ(PerThread::DataSlowPathNonTLS(false, 0, frame + 1, cache), array);
    EXPECT_EQ(cache[1].frame, frame + 1);
    // Starting the search past an entry misses it.
    EXPECT_EQ(PerThread::DataSlowPathNonTLS(false, 1, frame, cache), array);
  });
  fresh.join();
  PerThread::CacheEntry cache[4] = {};
  EXPECT_DEATH(PerThread::DataSlowPathNonTLS(true, 0, 1, cache),
               "Check sp != 1 failed: PerThread can't tolerate using page "
               "frame 1 in a stack");
}

}  // namespace
