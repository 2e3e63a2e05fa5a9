#include "base/dynamic_annotations.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

extern "C" {

void AnnotateBenignRaceSized(const char*, int, const volatile void*, long,
                             const char*) {}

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
