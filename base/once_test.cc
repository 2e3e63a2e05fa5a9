#include "base/once.h"

#include <string.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "base/thread_identity.h"
#include "testing/death.h"

namespace {

std::atomic<int> runs{0};
std::atomic<bool> finished{false};

void CountRun() {
  // Slow enough that the other callers arrive while it runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  runs++;
  finished = true;
}

TEST_CASE("many threads on an idle word run the function once, then return") {
  static TavrelOnceType once = TAVREL_ONCE_INIT;
  runs = 0;
  finished = false;
  std::atomic<int> returned_early{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      TavrelOnceInit(&once, CountRun);
      if (!finished) returned_early++;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(returned_early.load(), 0);
  EXPECT_EQ(once.state, kOnceComplete);
  TavrelOnceInit(&once, CountRun);  // fast path
  EXPECT_EQ(runs.load(), 1);
}

TEST_CASE("a word already complete never runs the function") {
  TavrelOnceType once = {kOnceComplete};
  runs = 0;
  TavrelOnceInit(&once, CountRun);
  EXPECT_EQ(runs.load(), 0);
}

TavrelOnceType announced_once = TAVREL_ONCE_INIT;
void WaitForASecondCaller() {
  // The second caller moves the word from in-progress to has-waiters.
  while (base::subtle::Acquire_Load(&announced_once.state) != kOnceHasWaiters) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_CASE("a caller arriving during the run announces itself and is woken") {
  std::thread runner([] { TavrelOnceInit(&announced_once, WaitForASecondCaller); });
  while (base::subtle::Acquire_Load(&announced_once.state) == kOnceIdle) {
    std::this_thread::yield();
  }
  TavrelOnceInit(&announced_once, WaitForASecondCaller);
  EXPECT_EQ(announced_once.state, kOnceComplete);
  runner.join();
}

void AddTo(int* value) { *value += 5; }

TEST_CASE("the argument forms pass their argument") {
  static TavrelOnceType once = TAVREL_ONCE_INIT;
  int value = 1;
  TavrelOnceInitArg(&once, AddTo, &value);
  TavrelOnceInitArg(&once, AddTo, &value);
  EXPECT_EQ(value, 6);

  // The slow path with no plain function calls the argument function.
  Atomic32 word = kOnceIdle;
  int seen = 0;
  TavrelOnceInternalInit(
      &word, nullptr, [](void* arg) { *static_cast<int*>(arg) = 42; }, &seen,
      base::scheduling::kSchedCoopAndKernel);
  EXPECT_EQ(seen, 42);
  EXPECT_EQ(word, kOnceComplete);
}

TEST_CASE("a dynamic once works in memory that held garbage") {
  struct Lazy {
    TavrelOnceDynamic once;
    int value = 0;
  };
  alignas(Lazy) unsigned char storage[sizeof(Lazy)];
  memset(storage, 0xAB, sizeof storage);
  Lazy* lazy = new (storage) Lazy;
  lazy->once.Init(+[](Lazy* l) { l->value++; }, lazy);
  lazy->once.Init(+[](Lazy* l) { l->value++; }, lazy);
  EXPECT_EQ(lazy->value, 1);
  lazy->~Lazy();
}

int disable_count_inside = -1;
void RecordDisableCount() {
  disable_count_inside = base::subtle::CurrentThreadIdentity(false)
                             ->scheduler_state.rescheduling_disable_count;
}

TEST_CASE("kernel-only mode keeps rescheduling disabled while the function runs") {
  base::subtle::ThreadIdentity* identity =
      base::subtle::CurrentThreadIdentity(true);
  const int before = identity->scheduler_state.rescheduling_disable_count;
  static TavrelOnceType once = TAVREL_ONCE_INIT;
  TavrelOnceInitLowLevel(&once, RecordDisableCount,
                         base::scheduling::kSchedKernelOnly);
  EXPECT_EQ(disable_count_inside, before + 1);
  EXPECT_EQ(identity->scheduler_state.rescheduling_disable_count, before);
}

TEST_CASE("a corrupt control word is fatal and names its value") {
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {
      {12345, "Unexpected value for control word: 12345. Either the control "
              "word has non-static storage duration (where TavrelOnceDynamic "
              "might be appropriate), or there's been a memory corruption."},
      {-1, "Unexpected value for control word: -1. "},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    TavrelOnceType once = {c.value};
    EXPECT_DEATH(TavrelOnceInit(&once, CountRun), c.text);
  }
}

}  // namespace
