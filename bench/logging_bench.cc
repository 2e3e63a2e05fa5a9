// What a log line costs when minloglevel drops it: the message's buffer,
// the encoding of its values, nothing else. The baseline is the allocation
// of a buffer of the same size, which every message makes.
#include <stdlib.h>

#include <string>

#include "base/commandlineflags_declare.h"
#include "base/current_time.h"
#include "base/logging.h"
#include "bench/harness.h"

DECLARE_int32(minloglevel);

int main() {
  FLAGS_minloglevel = base_logging::ERROR;
  const std::string name = "queue";

  // The clock calibrates itself over its first calls; measure after that.
  const int64 start = base::GetCurrentTimeNanos();
  while (base::GetCurrentTimeNanos() - start < 500000000) {
    LOG(INFO) << "warming up";
  }

  bench::Compare(
      "LOG(INFO) dropped, literal and 2 ints", 0,
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          LOG(INFO) << "item " << i << " of " << n;
        }
      },
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = malloc(30 * 1024);
          bench::DoNotOptimize(p);
          free(p);
        }
      });

  bench::Compare(
      "LOG(INFO) dropped, with a std::string", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          LOG(INFO) << "item " << i << " in " << name << " at " << 0.5;
        }
      },
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = malloc(30 * 1024);
          bench::DoNotOptimize(p);
          free(p);
        }
      });
  return 0;
}
