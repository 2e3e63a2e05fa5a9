#include "base/dynamic_annotations.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <charconv>

extern "C" {

void AnnotateRWLockCreate(const char*, int, const volatile void*) {}
void AnnotateRWLockDestroy(const char*, int, const volatile void*) {}
void AnnotateRWLockAcquired(const char*, int, const volatile void*, long) {}
void AnnotateRWLockReleased(const char*, int, const volatile void*, long) {}
void AnnotateBarrierInit(const char*, int, const volatile void*, long, long) {}
void AnnotateBarrierWaitBefore(const char*, int, const volatile void*) {}
void AnnotateBarrierWaitAfter(const char*, int, const volatile void*) {}
void AnnotateBarrierDestroy(const char*, int, const volatile void*) {}
void AnnotateExpectRace(const char*, int, const volatile void*, const char*) {}
void AnnotateBenignRace(const char*, int, const volatile void*, const char*) {}
void AnnotateBenignRaceSized(const char*, int, const volatile void*, long, const char*) {}
void AnnotateTraceMemory(const char*, int, const volatile void*) {}
void AnnotateThreadName(const char*, int, const char*) {}
void AnnotateIgnoreReadsBegin(const char*, int) {}
void AnnotateIgnoreReadsEnd(const char*, int) {}
void AnnotateIgnoreWritesBegin(const char*, int) {}
void AnnotateIgnoreWritesEnd(const char*, int) {}
void AnnotateEnableRaceDetection(const char*, int, int) {}
void AnnotateNoOp(const char*, int, const volatile void*) {}
void AnnotateMemoryIsInitialized(const char*, int, const volatile void*, long) {}
void AnnotateMemoryIsUninitialized(const char*, int, const volatile void*, long) {}

int RunningOnValgrind() {
  // -1 until computed. Two threads may compute it at once; both store the
  // same answer.
  static std::atomic<int> cached{-1};
  AnnotateBenignRaceSized(__FILE__, __LINE__, &cached, sizeof(cached), "safe hack");
  int value = cached.load(std::memory_order_relaxed);
  if (value == -1) {
    value = GetRunningOnValgrind();
    cached.store(value, std::memory_order_relaxed);
  }
  return value;
}

}  // extern "C"

int GetRunningOnValgrind() {
  // getenv neither allocates nor locks.
  const char* value = getenv("RUNNING_ON_VALGRIND");
  return value != nullptr && strcmp(value, "0") != 0 ? 1 : 0;
}

double ValgrindSlowdown() {
  if (RunningOnValgrind() == 0) return 1.0;
  // 0.0 until computed; concurrent first calls compute the same value.
  static std::atomic<double> slowdown{0.0};
  double value = slowdown.load(std::memory_order_relaxed);
  if (value == 0.0) {
    const char* text = getenv("VALGRIND_SLOWDOWN");
    if (text == nullptr) {
      value = 50.0;
    } else {
      // As atof reads it, but independent of the process's locale.
      while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
      if (*text == '+') ++text;
      value = 0.0;
      std::from_chars(text, text + strlen(text), value);
    }
    slowdown.store(value, std::memory_order_relaxed);
  }
  return value;
}
