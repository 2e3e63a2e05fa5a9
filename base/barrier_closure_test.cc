#include "base/barrier_closure.h"

#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/callback_factories.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// Records the runs of done and the thread that made the last one.
struct DoneRecorder {
  void Done() {
    ++runs;
    thread = pthread_self();
  }
  std::atomic<int> runs{0};
  pthread_t thread{};
};

TEST_CASE("A barrier runs done on its n-th run, on the thread of that run") {
  DoneRecorder recorder;
  Closure* barrier =
      NewBarrierClosure(3, NewCallback(&recorder, &DoneRecorder::Done));
  barrier->Run();
  barrier->Run();
  EXPECT_EQ(recorder.runs, 0);
  pthread_t third{};
  std::thread([&] {
    third = pthread_self();
    barrier->Run();
  }).join();
  EXPECT_EQ(recorder.runs, 1);
  EXPECT(pthread_equal(recorder.thread, third));
}

TEST_CASE("NewBarrierClosure(0, done) runs done at once and returns null") {
  DoneRecorder recorder;
  EXPECT(NewBarrierClosure(0, NewCallback(&recorder, &DoneRecorder::Done)) ==
         nullptr);
  EXPECT_EQ(recorder.runs, 1);
}

TEST_CASE("Concurrent runs of a barrier run done exactly once") {
  constexpr int kThreads = 8;
  constexpr int kRunsPerThread = 500;
  DoneRecorder recorder;
  Closure* barrier = NewBarrierClosure(
      kThreads * kRunsPerThread, NewCallback(&recorder, &DoneRecorder::Done));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRunsPerThread; ++i) barrier->Run();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(recorder.runs, 1);
}

TEST_CASE("A barrier's misuse is fatal") {
  DoneRecorder recorder;
  EXPECT_DEATH(NewBarrierClosure(-1, NewCallback(&recorder, &DoneRecorder::Done)),
               "N >= 0");
  EXPECT_DEATH(NewBarrierClosure(2, NewCallback(&recorder, &DoneRecorder::Done))
                   ->CheckIsRepeatable(),
               "BarrierClosure is not a repeatable callback!");
  Closure* barrier = new BarrierClosure(1, NewCallback(&recorder, &DoneRecorder::Done));
  EXPECT_FALSE(barrier->IsRepeatable());
  barrier->Run();
  EXPECT_EQ(recorder.runs, 1);
}

}  // namespace
