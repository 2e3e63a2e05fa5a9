// The heap leak checker's hot paths beside their baselines: the live-object
// scan of a check (beside memcpy of the bytes it scans) and one allocation
// and free through the hooks into the heap profile table (beside the C
// library's malloc and free).
//
// The checker must be tracking from the process's first allocation, and
// operator new must report to the hooks (the test allocator): the bench
// re-runs itself with HEAPCHECK and the test allocator's switch set.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "base/heap_checker.h"
#include "bench/harness.h"

namespace {

using bench::Compare;
using bench::DoNotOptimize;

// A chain of objects, each pointing to the next, reachable from one root
// word; the rest of each object is words that point nowhere.
const size_t kObjectBytes = 4096;
const int kObjects = 4096;  // 16 MiB
__attribute__((used)) void* g_chain_root = nullptr;

void BuildChain() {
  void* next = nullptr;
  for (int i = 0; i < kObjects; ++i) {
    uint64_t* object = reinterpret_cast<uint64_t*>(new char[kObjectBytes]);
    for (size_t w = 0; w < kObjectBytes / 8; ++w) object[w] = 0x123456789ULL * (w + i + 1);
    object[7] = reinterpret_cast<uint64_t>(next);
    next = object;
  }
  g_chain_root = next;
}

void BenchScan() {
  BuildChain();
  std::vector<char> from(static_cast<size_t>(kObjects) * kObjectBytes, 'x');
  std::vector<char> to(from.size());
  Compare(
      "heap check scan of 16 MiB of live objects vs memcpy",
      static_cast<int64_t>(from.size()),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          HeapLeakChecker checker("bench");
          DoNotOptimize(checker.DoNoLeaks());
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          memcpy(to.data(), from.data(), from.size());
          DoNotOptimize(to[i % to.size()]);
        }
      },
      bench::Options{5, 25});
}

void BenchAllocation() {
  Compare(
      "new/delete of 32 bytes through the hooks and profile table vs malloc/free", 0,
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          char* p = new char[32];
          DoNotOptimize(p);
          delete[] p;
        }
      },
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = malloc(32);
          DoNotOptimize(p);
          free(p);
        }
      });
}

}  // namespace

int main(int, char** argv) {
  if (getenv("QUARROW_TEST_HOOKED_NEW") == nullptr) {
    setenv("QUARROW_TEST_HOOKED_NEW", "1", 1);
    setenv("HEAPCHECK", "local", 1);
    execv("/proc/self/exe", argv);
    return 127;
  }
  setenv("TAVREL_LOG_DIR", "/tmp", 0);
  HeapLeakChecker::InternalInitStart();
  if (!HeapLeakChecker::IsActive()) return 1;
  BenchAllocation();
  BenchScan();
  return 0;
}
