// The CPU profiler's per-tick sample recording beside a plain copy of the
// same 32 words, and the bump arena's small allocations beside the C
// library's malloc.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/arena.h"
#include "base/profiledata.h"
#include "bench/harness.h"

namespace {

void AddSample() {
  const std::string path = "/tmp/profiler_bench_" + std::to_string(getpid());
  ProfileData data;
  ProfileData::Options options;
  options.set_frequency(100);
  if (!data.Start(path.c_str(), options)) return;
  // 256 distinct stacks of 32 frames, so samples hit existing entries and
  // evict, as a profile of a busy program does.
  static const void* stacks[256][32];
  for (int s = 0; s < 256; s++) {
    for (int f = 0; f < 32; f++) {
      stacks[s][f] = reinterpret_cast<const void*>(uintptr_t(0x400000 + s * 977 + f * 64));
    }
  }
  void* copy[32];
  bench::Compare(
      "ProfileData::Add of a 32-frame sample", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) data.Add(32, stacks[i & 255]);
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::ClobberMemory();
          memcpy(copy, stacks[i & 255], sizeof(copy));
          bench::DoNotOptimize(copy);
          bench::ClobberMemory();
        }
      });
  data.Reset();
  unlink(path.c_str());
}

void ArenaAlloc() {
  UnsafeArena arena(8192);
  int64_t since_reset = 0;
  bench::Compare(
      "UnsafeArena::Alloc of 8..64 bytes", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(arena.Alloc(8 + (i & 7) * 8));
          if (++since_reset == 100000) {
            arena.Reset();
            since_reset = 0;
          }
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = malloc(8 + (i & 7) * 8);
          bench::DoNotOptimize(p);
          free(p);
        }
      });
}

}  // namespace

int main() {
  AddSample();
  ArenaAlloc();
  return 0;
}
