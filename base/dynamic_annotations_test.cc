#include "base/dynamic_annotations.h"

#include <stdio.h>
#include <stdlib.h>

#include "testing/death.h"

namespace {

TEST_CASE("annotations accept null files and addresses") {
  AnnotateRWLockCreate(nullptr, 0, nullptr);
  AnnotateRWLockAcquired(nullptr, 0, nullptr, 1);
  AnnotateRWLockReleased(nullptr, 0, nullptr, 1);
  AnnotateRWLockDestroy(nullptr, 0, nullptr);
  AnnotateBarrierInit(nullptr, 0, nullptr, 2, 0);
  AnnotateBarrierWaitBefore(nullptr, 0, nullptr);
  AnnotateBarrierWaitAfter(nullptr, 0, nullptr);
  AnnotateBarrierDestroy(nullptr, 0, nullptr);
  AnnotateExpectRace(nullptr, 0, nullptr, nullptr);
  AnnotateBenignRace(nullptr, 0, nullptr, nullptr);
  AnnotateBenignRaceSized(nullptr, 0, nullptr, 0, nullptr);
  AnnotateTraceMemory(nullptr, 0, nullptr);
  AnnotateThreadName(nullptr, 0, nullptr);
  AnnotateIgnoreReadsBegin(nullptr, 0);
  AnnotateIgnoreReadsEnd(nullptr, 0);
  AnnotateIgnoreWritesBegin(nullptr, 0);
  AnnotateIgnoreWritesEnd(nullptr, 0);
  AnnotateEnableRaceDetection(nullptr, 0, 1);
  AnnotateNoOp(nullptr, 0, nullptr);
  AnnotateMemoryIsInitialized(nullptr, 0, nullptr, 0);
  AnnotateMemoryIsUninitialized(nullptr, 0, nullptr, 0);
  const volatile int shared = 7;
  EXPECT_EQ(ANNOTATE_UNPROTECTED_READ(shared), 7);
}

TEST_CASE("the Valgrind slowdown is 1 outside it, else VALGRIND_SLOWDOWN or 50") {
  struct Row {
    const char* running;
    const char* slowdown;
    const char* expected;
  };
  const Row rows[] = {
      {nullptr, "20", "1.0"}, {"0", "20", "1.0"}, {"1", "20", "20.0"},
      {"yes", nullptr, "50.0"}, {"1", " 2.5", "2.5"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.expected);
    testing::ChildResult r = testing::RunInChild([&] {
      if (row.running != nullptr) {
        setenv("RUNNING_ON_VALGRIND", row.running, 1);
      } else {
        unsetenv("RUNNING_ON_VALGRIND");
      }
      if (row.slowdown != nullptr) {
        setenv("VALGRIND_SLOWDOWN", row.slowdown, 1);
      } else {
        unsetenv("VALGRIND_SLOWDOWN");
      }
      printf("%.1f", ValgrindSlowdown());
      setenv("VALGRIND_SLOWDOWN", "99", 1);  // kept from the first call
      printf("|%.1f", ValgrindSlowdown());
    });
    EXPECT_EQ(r.out, std::string(row.expected) + "|" + row.expected);
  }
}

}  // namespace
